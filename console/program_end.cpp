#include "console/program_end.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "console/channel.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/messages.h"

namespace console {
namespace {

constexpr int kPauseOuter = 200;
constexpr int kPauseInner = 1000;

// Memory may have run out: what cannot be shown now is lost, and the end goes on regardless.
// True when the screen is up to date.
bool PresentIfPossible(Console& console) {
    try {
        console.present();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The report goes out in pieces, so that writing it needs no memory of its own. True when it
// was all written and shown.
bool WriteReport(int number) {
    Console& console = TheConsole();
    try {
        console.beginPlainOutput();
        for (std::string_view piece :
             {kLineEnd, ErrorText(number), kReportIn, kReportModule, kModuleName, kReportAtAddress})
            console.writePlain(piece);
        console.writePlain(ReportAddress(console.host.loadAddress(), LastCallSite()));
        console.writePlain(kLineEnd);
    } catch (const std::bad_alloc&) {
        PresentIfPossible(console);
        return false;
    }
    return PresentIfPossible(console);
}

// A pause that really runs, so that keys pressed while the wait prompt appears do not count.
void BusyPause() {
    for (int outer = 0; outer < kPauseOuter; ++outer) {
        volatile int inner = 0;
        while (inner < kPauseInner) inner = inner + 1;
    }
}

void WaitForKey(Console& console) {
    console.writePlain(kLineEnd);
    console.writePlain(kHitAnyKey);
    PresentIfPossible(console);
    BusyPause();
    console.host.discardTypedAhead();
    console.host.readKey();
    console.writePlain(kLineEnd);
}

// How the program ends: its cause, and the number of a report that could not be shown, or 0.
struct Ending {
    EndCause cause = EndCause::None;
    int unshownReport = 0;

    void report(int number) {
        cause = EndCause::Error;
        if (!WriteReport(number)) unshownReport = number;
    }
};

void CloseChannelsReportingFailures(Ending& ending) {
    for (;;) {
        try {
            CloseAllChannels();
            return;
        } catch (const RunTimeFailure& failure) {
            // The channel that failed is free now, so the next pass gets further.
            ending.report(failure.number);
        }
    }
}

// A report that the screen could not take goes to the standard error once the terminal is
// back, as "fakecmd: " and the message, built in place.
void WriteUnshownReport(Host& host, int number) {
    constexpr std::string_view kProgram = "fakecmd: ";
    char line[64];
    const std::string_view message = ErrorText(number);
    const std::size_t length = std::min(sizeof line, kProgram.size() + message.size());
    std::copy(kProgram.begin(), kProgram.end(), line);
    std::copy_n(message.begin(), length - kProgram.size(), line + kProgram.size());
    host.writeErrorLine(std::string_view(line, length));
}

// The wait is left out when a report could not be shown: there would be nothing to see.
[[noreturn]] void ExitProgram(Ending ending) {
    Console& console = TheConsole();
    CloseChannelsReportingFailures(ending);
    try {
        if (ending.cause != EndCause::None && ending.unshownReport == 0 &&
            console.host.inputIsConsole() && console.host.outputIsConsole()) {
            WaitForKey(console);
        }
        if (console.screen.legendOn()) console.screen.toggleKeyLegend();
    } catch (const std::bad_alloc&) {
    }
    PresentIfPossible(console);
    TextScreen& screen = console.screen;
    try {
        console.host.restore(screen.row(), std::min(screen.col(), screen.width()));
    } catch (const std::bad_alloc&) {
    }
    if (ending.unshownReport != 0) WriteUnshownReport(console.host, ending.unshownReport);
    std::exit(0);
}

}  // namespace

std::string ReportAddress(std::uintptr_t loadAddress, const NotedCall& call) {
    unsigned segment = static_cast<unsigned>((loadAddress >> 12) & 0xFFFF);
    unsigned offset = CallOffset(call.service, call.site);
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
    return text;
}

void UserBreak() {
    Console& console = TheConsole();
    console.host.discardTypedAhead();
    console.beginPlainOutput();
    console.writePlain(kBreak);
    throw ProgramEnd{EndCause::Break};
}

void RunProgram(void (*body)()) {
    Ending ending;
    int failure = 0;
    try {
        body();
    } catch (const RunTimeFailure& caught) {
        failure = caught.number;
    } catch (const ProgramEnd& end) {
        ending.cause = end.cause;
    } catch (const std::bad_alloc&) {
        failure = kOutOfMemory;
    }
    if (failure != 0) ending.report(failure);
    ExitProgram(ending);
}

}  // namespace console
