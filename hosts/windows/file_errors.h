// Windows errors as the errno values that the Linux edition meets for the same kind of fault,
// so that both editions report the same run-time error for it (WindowsFiles::failureOf maps
// those errno values onto run-time errors here).
#pragma once

#include <windows.h>

namespace hosts::windows {

// The errno value for Windows error `error` (0 for none);
// EINVAL, which no row of the Linux table has, for an error not listed.
int ErrnoOf(DWORD error);

}  // namespace hosts::windows
