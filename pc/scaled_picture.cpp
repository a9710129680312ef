/*
 * Scales a picture into a box of the screen through lookup tables. LargestBox() finds the place,
 * and the constructor builds one table per axis from box offset to picture pixel. copy() searches
 * those tables for the screen rectangle that a part of the picture covers, then fills it through
 * them; FillOutside() blackens the rest.
 */
#include "pc/scaled_picture.h"

#include <algorithm>

namespace pc {
namespace {

// Screen offset i of a box of `box` pixels shows the picture pixel under its centre.
std::vector<int> SourceOf(int box, int picture) {
    // Rounding down keeps the result below `picture`. With 1080 pixels for 400 rows, offset 2
    // gives 2000 / 2160, row 0, and offset 3 gives 2800 / 2160, row 1.
    std::vector<int> source(static_cast<std::size_t>(std::max(box, 0)));
    for (int i = 0; i < box; ++i)
        source[static_cast<std::size_t>(i)] =
            static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * picture /
                             (2 * static_cast<std::int64_t>(box)));
    return source;
}

void FillRect(PixelRect rect, std::uint32_t colour, const PixelBuffer& screen) {
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        std::fill_n(&screen.at(rect.x, y), rect.width, colour);
}

}  // namespace

PixelRect LargestBox(int width, int height, int across, int down) {
    int boxWidth = width;
    // Full width is tried first: 1920 x 1080 at 4:3 would need 1440 rows, so the height decides
    // and the box is 1440 x 1080 at x = 240.
    int boxHeight = static_cast<int>(static_cast<std::int64_t>(width) * down / across);
    if (boxHeight > height) {
        boxHeight = height;
        boxWidth = static_cast<int>(static_cast<std::int64_t>(height) * across / down);
    }
    return {(width - boxWidth) / 2, (height - boxHeight) / 2, boxWidth, boxHeight};
}

ScaledPicture::ScaledPicture(int pictureWidth, int pictureHeight, PixelRect box)
    : box_(box),
      sourceX_(SourceOf(box.width, pictureWidth)),
      sourceY_(SourceOf(box.height, pictureHeight)) {}

int ScaledPicture::FirstShowing(const std::vector<int>& source, int from) {
    // The binary search relies on the table never decreasing; a `from` past the last pixel gives
    // the table's size.
    return static_cast<int>(std::lower_bound(source.begin(), source.end(), from) - source.begin());
}

PixelRect ScaledPicture::screenRectOf(PixelRect part) const {
    const int left = FirstShowing(sourceX_, part.x);
    // This end is exclusive, so neighbouring parts meet without gap or overlap. In a box smaller
    // than the picture, a part may come out empty.
    const int right = FirstShowing(sourceX_, part.x + part.width);
    const int top = FirstShowing(sourceY_, part.y);
    const int bottom = FirstShowing(sourceY_, part.y + part.height);
    return {box_.x + left, box_.y + top, right - left, bottom - top};
}

PixelRect ScaledPicture::copy(const PixelBuffer& picture, PixelRect part,
                              const PixelBuffer& screen) const {
    const PixelRect written = screenRectOf(part);
    if (written.empty()) return written;
    const int left = written.x - box_.x;
    const int right = left + written.width;
    const int top = written.y - box_.y;
    const int bottom = top + written.height;
    const std::uint32_t* previousSource = nullptr;
    const std::uint32_t* previousLine = nullptr;
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* from = &picture.at(0, sourceY_[static_cast<std::size_t>(y)]);
        std::uint32_t* line = &screen.at(box_.x, box_.y + y);
        // A picture row shown on several screen rows is scaled once and then copied.
        if (from == previousSource) {
            // Equal rows are adjacent in sourceY_, so remembering one line is enough.
            std::copy(previousLine + left, previousLine + right, line + left);
        } else {
            for (int x = left; x < right; ++x)
                line[x] = from[sourceX_[static_cast<std::size_t>(x)]];
        }
        previousSource = from;
        previousLine = line;
    }
    return written;
}

PixelRect PartOf(CellSpan span) {
    return {span.left * kCellWidth, span.row * kCellHeight,
            (span.right - span.left + 1) * kCellWidth, kCellHeight};
}

void FillOutside(PixelRect box, std::uint32_t black, const PixelBuffer& screen) {
    FillRect({0, 0, screen.width, box.y}, black, screen);
    FillRect({0, box.y + box.height, screen.width, screen.height - box.y - box.height}, black,
             screen);
    // The bands above and below take the full width, so the sides need just the box's rows.
    FillRect({0, box.y, box.x, box.height}, black, screen);
    FillRect({box.x + box.width, box.y, screen.width - box.x - box.width, box.height}, black,
             screen);
}

}  // namespace pc
