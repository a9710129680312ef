// The picture scaled into the largest 4:3 box of a screen: the box on the monitors that matter,
// every picture pixel shown as evenly as the sizes allow, a part copied exactly as the whole
// copy has it, and black outside.
#include "pc/scaled_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace pc {
namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 400;

struct Image {
    Image(int width, int height, std::uint32_t fill = 0)
        : pixels(static_cast<std::size_t>(width * height), fill),
          buffer{pixels.data(), width, height, width} {}
    std::vector<std::uint32_t> pixels;
    PixelBuffer buffer;
};

// Every pixel of the picture its own value.
Image NumberedPicture() {
    Image picture(kWidth, kHeight);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint32_t>(i);
    return picture;
}

TEST(LargestBoxTest, IsFourByThreeCentredOnTheScreen) {
    struct Case {
        int width, height;
        PixelRect box;
    };
    const Case cases[] = {
        {1280, 1024, {0, 32, 1280, 960}}, {1920, 1080, {240, 0, 1440, 1080}},
        {1024, 768, {0, 0, 1024, 768}},   {720, 540, {0, 0, 720, 540}},
        {1366, 768, {171, 0, 1024, 768}}, {800, 1280, {0, 340, 800, 600}},
    };
    for (const Case& c : cases) EXPECT_EQ(LargestBox(c.width, c.height), c.box) << c.width;
}

// How many screen pixels show each picture column or row.
std::vector<int> Shares(int boxSize, int pictureSize, bool across) {
    std::vector<int> shares(static_cast<std::size_t>(pictureSize), 0);
    const ScaledPicture scaled(kWidth, kHeight,
                               across ? PixelRect{0, 0, boxSize, 1} : PixelRect{0, 0, 1, boxSize});
    for (int i = 0; i < boxSize; ++i)
        ++shares[static_cast<std::size_t>(across ? scaled.pictureX(i) : scaled.pictureY(i))];
    return shares;
}

TEST(ScaledPictureTest, EveryPicturePixelIsShownAsEvenlyAsTheSizesAllow) {
    for (int size : {540, 720, 768, 960, 1080}) {
        const std::vector<int> rows = Shares(size, kHeight, false);
        EXPECT_LE(*std::max_element(rows.begin(), rows.end()) -
                      *std::min_element(rows.begin(), rows.end()),
                  1)
            << size;
        EXPECT_GE(*std::min_element(rows.begin(), rows.end()), 1) << size;
    }
    for (int size : {720, 1024, 1280, 1440}) {
        const std::vector<int> columns = Shares(size, kWidth, true);
        EXPECT_LE(*std::max_element(columns.begin(), columns.end()) -
                      *std::min_element(columns.begin(), columns.end()),
                  1)
            << size;
        EXPECT_GE(*std::min_element(columns.begin(), columns.end()), 1) << size;
    }
    EXPECT_EQ(Shares(1440, kWidth, true), std::vector<int>(kWidth, 2)) << "twice, exactly";
}

// A copy of one part writes exactly the rectangle it names, with what the whole copy has there.
TEST(ScaledPictureTest, APartIsCopiedAsTheWholeCopyHasIt) {
    const Image picture = NumberedPicture();
    const PixelRect box = LargestBox(1280, 1024);
    const ScaledPicture scaled(kWidth, kHeight, box);
    Image whole(1280, 1024);
    EXPECT_EQ(scaled.copy(picture.buffer, {0, 0, kWidth, kHeight}, whole.buffer), box);
    for (CellSpan span : {CellSpan{0, 0, 0}, CellSpan{22, 5, 9}, CellSpan{24, 79, 79}}) {
        Image part(1280, 1024, 0xFFFFFFFF);
        const PixelRect rect = scaled.copy(picture.buffer, PartOf(span), part.buffer);
        EXPECT_EQ(rect, scaled.screenRectOf(PartOf(span)));
        for (int y = 0; y < 1024; ++y) {
            for (int x = 0; x < 1280; ++x) {
                const bool inside = x >= rect.x && x < rect.x + rect.width && y >= rect.y &&
                                    y < rect.y + rect.height;
                const std::uint32_t expected = inside ? whole.buffer.at(x, y) : 0xFFFFFFFF;
                ASSERT_EQ(part.buffer.at(x, y), expected) << x << "," << y << " row " << span.row;
            }
        }
        // Its edges are the cells' own: the pixels just inside show the span's cells.
        EXPECT_EQ(scaled.pictureX(rect.x), span.left * kCellWidth);
        EXPECT_EQ(scaled.pictureX(rect.x + rect.width - 1), (span.right + 1) * kCellWidth - 1);
        EXPECT_EQ(scaled.pictureY(rect.y), span.row * kCellHeight);
    }
}

TEST(ScaledPictureTest, TheScreenOutsideTheBoxIsBlack) {
    const PixelRect box = LargestBox(1920, 1080);
    Image screen(1920, 1080, 7);
    FillOutside(box, 0, screen.buffer);
    std::map<std::uint32_t, int> inside, outside;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            ++(x >= box.x && x < box.x + box.width ? inside : outside)[screen.buffer.at(x, y)];
    EXPECT_EQ(inside, (std::map<std::uint32_t, int>{{7, 1440 * 1080}}));
    EXPECT_EQ(outside, (std::map<std::uint32_t, int>{{0, 480 * 1080}}));
}

}  // namespace
}  // namespace pc
