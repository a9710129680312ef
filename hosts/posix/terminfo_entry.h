// Reads a terminal's terminfo entry through libtinfo: the few capabilities the program uses.
#pragma once

#include <optional>
#include <string>

#include "terminal/capabilities.h"

namespace hosts::posix {

// The entry for terminal `name`; nothing where the database has none. Never prints and never
// exits, whatever the name.
std::optional<terminal::TerminfoEntry> LoadTerminfoEntry(const std::string& name);

}  // namespace hosts::posix
