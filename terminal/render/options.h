// How the renderer draws on a terminal: what that terminal can do.
#pragma once

#include "terminal/colours.h"

namespace terminal::render {

struct RendererOptions {
    ColourTier colours = ColourTier::Standard16;
    bool utf8 = true;             // glyphs in UTF-8, else '?' for what is not ASCII
    bool linuxConsole = false;    // the Linux console: its own cursor shapes, no SU
    bool backgroundErase = true;  // erased and inserted cells take the current background
};

}  // namespace terminal::render
