/*
 * Works out what the terminal can do from the locale's codeset and two environment variables,
 * without sending the terminal a query.
 */
#include "platform/capabilities.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace platform {
namespace {

bool LocaleIsUtf8() {
    // nl_langinfo answers for the current locale, so LC_CTYPE has to be set first.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

bool EnvIs(const char* name, std::initializer_list<const char*> values) {
    const char* value = std::getenv(name);
    if (!value) return false;
    for (const char* v : values)
        if (std::strcmp(value, v) == 0) return true;
    return false;
}

}  // namespace

// The built-in xterm-like behaviour; terminfo is not asked yet.
Capabilities ReadCapabilities() {
    Capabilities caps;
    caps.utf8 = LocaleIsUtf8();
    // An unset COLORTERM or another value falls back to Standard16.
    caps.colours =
        EnvIs("COLORTERM", {"truecolor", "24bit"}) ? ColourTier::Direct24 : ColourTier::Standard16;
    // The whole value must match: TERM=linux-16color leaves this false.
    caps.linuxConsole = EnvIs("TERM", {"linux"});
    return caps;
}

}  // namespace platform
