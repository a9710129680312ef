// The fake prompt's fixed texts, word for word and blank for blank.
#pragma once

#include <string_view>

namespace prompt {

inline constexpr std::string_view kPrompt = "C:\\>";

// Command words must be upper case and as long as their letter count in kCommands, since the typed
// line is cut and folded before comparing: "direct" becomes DIR and matches.
inline constexpr std::string_view kDir = "DIR";
inline constexpr std::string_view kCls = "CLS";
inline constexpr std::string_view kFormat = "FORMAT";

inline constexpr std::string_view kDirListing[] = {
    "",
    " Volume in Drive C is MEMOREX AT",
    " Directory of  C:\\",
    "",
    "CONFIG   SYS       45   1-10-90   3:11p",
    "AUTOEXEC BAT       78   1-10-90   4:51p",
    "COMMAND  COM    25276   7-24-87  12:00a",
    "        3 File(s)  20104673 bytes free",
    "",
};

inline constexpr std::string_view kBadCommand = "Bad command or file name";
inline constexpr std::string_view kBadCommandAnswer[] = {"", kBadCommand, ""};

// The label line must stay last with its spacing: FormatShow writes the counters one row above the
// cursor, at columns 6 and 20, just after the colons.
inline constexpr std::string_view kFormatWarning[] = {
    "",
    "WARNING, ALL DATA ON NON-REMOVEABLE DISK",
    "DRIVE C: WILL BE LOST!",
    "Proceed with Format (Y/N)?  Y",
    "",
    "Head:     Cylinder:     ",
};

// Reopened at every counter step, 619 * 4 = 2476 times per FORMAT.
inline constexpr std::string_view kScratchFile = "JUNK.FIL";

}  // namespace prompt
