// Terminal bytes made readable for messages and tables: ESC as \e, the other control bytes as
// \xNN, everything else as it is.
#pragma once

#include <string>
#include <string_view>

namespace support {

std::string Escaped(std::string_view bytes);

}  // namespace support
