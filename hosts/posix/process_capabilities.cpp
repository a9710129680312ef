/*
 * Gathers environment variables and the locale's codeset into one Environment, then loads the
 * terminfo entry for its TERM and hands both to the two-argument CapabilitiesFor, which decides.
 */
#include "hosts/posix/process_capabilities.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "hosts/posix/terminfo_entry.h"

namespace hosts::posix {
namespace {

bool LocaleIsUtf8() {
    // A program starts in the "C" locale; until this adopts the user's, nl_langinfo would report
    // the codeset of "C".
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    // The match is exact: "utf-8" would count as not UTF-8.
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// An environment variable with a value; unset and empty are alike.
std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

}  // namespace

terminal::Environment ProcessEnvironment() {
    terminal::Environment env;
    env.term = Variable("TERM");
    env.colorTerm = Variable("COLORTERM");
    env.tmux = Variable("TMUX").has_value();
    env.screen = Variable("STY").has_value();
    env.mlterm = Variable("MLTERM").has_value();
    env.utf8 = LocaleIsUtf8();
    return env;
}

terminal::Capabilities CapabilitiesFor(const terminal::Environment& env) {
    // With TERM unset or empty, no entry is loaded and the rules get nullopt.
    return CapabilitiesFor(env, env.term ? LoadTerminfoEntry(*env.term) : std::nullopt);
}

terminal::Capabilities ReadCapabilities() {
    return CapabilitiesFor(ProcessEnvironment());
}

}  // namespace hosts::posix
