// The glyphs of the VGA ROM font for every PC code, made at build time from Debian's fonts-pc
// (Px_IBM_VGA9 of the Ultimate Oldschool PC Font Pack by VileR, CC BY-SA 4.0) by
// tools/vga_font. Linked from the library fakecmd_vga_glyphs.
#pragma once

#include "pc/vga_painter.h"

namespace pc {

const VgaFont& VgaGlyphs();

}  // namespace pc
