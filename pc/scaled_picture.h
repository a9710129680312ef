// The picture as a VGA monitor shows its 720 x 400 mode: stretched to 4:3 into the largest such
// box of the screen, centred, black outside, each screen pixel taking the picture pixel nearest
// to its centre. Pure: it copies between buffers the caller owns.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/vga_painter.h"

namespace pc {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
};

// The largest box of aspect `across` : `down` inside a screen of `width` x `height`, centred.
PixelRect LargestBox(int width, int height, int across = 4, int down = 3);

class ScaledPicture {
  public:
    // A picture of `pictureWidth` x `pictureHeight` shown in `box` of a screen.
    ScaledPicture(int pictureWidth, int pictureHeight, PixelRect box);

    PixelRect box() const { return box_; }
    // The picture pixel that screen pixel (x, y) of the box shows, counted within the picture.
    int pictureX(int screenX) const { return sourceX_[static_cast<std::size_t>(screenX - box_.x)]; }
    int pictureY(int screenY) const { return sourceY_[static_cast<std::size_t>(screenY - box_.y)]; }

    // Copies the part `part` of the picture into `screen`, scaled: every screen pixel that shows
    // a pixel of `part`. Returns the screen rectangle written.
    PixelRect copy(const PixelBuffer& picture, PixelRect part, const PixelBuffer& screen) const;
    // The screen rectangle whose pixels show picture pixels of `part`.
    PixelRect screenRectOf(PixelRect part) const;

  private:
    // The first screen offset within the box whose pixel shows picture pixel `from` or beyond.
    static int FirstShowing(const std::vector<int>& source, int from);

    PixelRect box_;
    std::vector<int> sourceX_;  // by screen column of the box: the picture column it shows
    std::vector<int> sourceY_;  // by screen row of the box: the picture row it shows
};

// The picture pixels of the cells of `span`.
PixelRect PartOf(CellSpan span);

// Fills the screen outside the box with `black`.
void FillOutside(PixelRect box, std::uint32_t black, const PixelBuffer& screen);

}  // namespace pc
