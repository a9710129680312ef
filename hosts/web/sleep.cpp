// Sleeping in a page must give control back to the browser instead of spinning: every sleep of
// the program (the pace of the fake format) becomes a wait that lets the page run meanwhile.
#include <emscripten.h>

#include <cerrno>
#include <ctime>

extern "C" int nanosleep(const struct timespec* request, struct timespec* remaining) {
    if (request->tv_nsec < 0 || request->tv_nsec >= 1000000000L || request->tv_sec < 0) {
        errno = EINVAL;
        return -1;
    }
    long long nanoseconds = request->tv_sec * 1000000000LL + request->tv_nsec;
    emscripten_sleep(static_cast<unsigned>((nanoseconds + 999999) / 1000000));  // whole ms, up
    if (remaining) *remaining = {};
    return 0;
}
