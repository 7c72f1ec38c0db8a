// ctest-labels: gui
// Alpha smoothing, icon bitmaps and flattening on small pixel grids.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/GuiTest.h"
#include "ui/toolkit/bitmap_functions.h"

namespace {

// An image of the given size, every pixel (10,20,30), with the given alpha
// values row by row.
wxImage imageWithAlpha(int width, int height, const std::vector<unsigned char>& alpha) {
    // alpha needs width * height entries, as each pixel reads entry y * width + x.
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 10, 20, 30);
    // SetAlpha needs an alpha channel, which a new wxImage does not have.
    image.InitAlpha();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.SetAlpha(x, y, alpha[static_cast<size_t>(y * width + x)]);
    return image;
}

// Gives the values row by row as int, so that a failed comparison prints plain numbers. The image
// must have an alpha channel.
std::vector<int> alphaOf(const wxImage& image) {
    std::vector<int> values;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) values.push_back(image.GetAlpha(x, y));
    return values;
}

// A masked 5 x 5 picture with one opaque red pixel in the middle.
const char* const kDot[] = {
    "5 5 2 2", "   c None", "rr c #FF0000", "          ", "          ", "    rr    ", "          ", "          ",
};

// The weights are 1 2 1, 2 4 2, 1 2 1 over 16, and the division truncates: a corner neighbour gets
// 255 / 16 = 15, a side neighbour 510 / 16 = 31 and the centre 1020 / 16 = 63.
TEST(SmoothAlpha, IsolatedPixelSpreadsByTheWeights) {
    std::vector<unsigned char> alpha(25, 0);
    alpha[12] = 255;
    wxImage image = imageWithAlpha(5, 5, alpha);
    smoothAlpha(image);
    EXPECT_EQ(alphaOf(image), (std::vector<int>{0, 0,  0,  0,  0,  //
                                                0, 15, 31, 15, 0,  //
                                                0, 31, 63, 31, 0,  //
                                                0, 15, 31, 15, 0,  //
                                                0, 0,  0,  0,  0}));
}

TEST(SmoothAlpha, ReadsTheValuesFromBeforeThePass) {
    // One row: clamping repeats it above and below, so each result is
    // 4 * (left + 2 * centre + right) / 16 of the old values.
    wxImage image = imageWithAlpha(3, 1, {255, 0, 0});
    smoothAlpha(image);
    // The left pixel is 4 * 765 / 16 = 191 and the middle 4 * 255 / 16 = 63. A pass that read its
    // own output would use 191 as the middle's left neighbour and give 47.
    EXPECT_EQ(alphaOf(image), (std::vector<int>{191, 63, 0}));
}

TEST(SmoothAlpha, EdgesCountTheNearestEdgePixel) {
    wxImage corner = imageWithAlpha(3, 3, {255, 0, 0, 0, 0, 0, 0, 0, 0});
    smoothAlpha(corner);
    // Positions beyond the edge fall back on the corner pixel, which then counts 1 + 2 + 2 + 4 = 9
    // parts of 16, giving 143. Pixel (2,2) is too far away to see it.
    EXPECT_EQ(corner.GetAlpha(0, 0), 9 * 255 / 16);
    EXPECT_EQ(corner.GetAlpha(2, 2), 0);

    // In a 1 x 1 image all 16 parts fall on the same pixel, so opaque stays opaque.
    wxImage single = imageWithAlpha(1, 1, {255});
    smoothAlpha(single);
    EXPECT_EQ(single.GetAlpha(0, 0), 255);
}

TEST(SmoothAlpha, LeavesColoursAndAlphalessImagesAlone) {
    wxImage image = imageWithAlpha(2, 2, {0, 255, 255, 0});
    smoothAlpha(image);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(qv::test::pixelAt(image, x, y), wxColour(10, 20, 30));

    // Without an alpha channel there is nothing to smooth, and the pass must not add one.
    wxImage opaque(3, 3);
    opaque.SetRGB(wxRect(0, 0, 3, 3), 1, 2, 3);
    smoothAlpha(opaque);
    EXPECT_FALSE(opaque.HasAlpha());
}

// The mask turns into alpha 255 on the dot and 0 elsewhere and is then smoothed, so the result is
// the isolated-pixel grid above. Size 5 keeps scaling out of it.
TEST(MakeIconBitmap, MaskedPictureGetsSmoothedAlphaAtItsOwnSize) {
    const wxBitmap source(kDot);
    ASSERT_TRUE(source.IsOk());
    ASSERT_NE(source.GetMask(), nullptr);
    const wxBitmap icon = makeIconBitmap(source, 5);
    EXPECT_EQ(icon.GetWidth(), 5);
    EXPECT_EQ(icon.GetHeight(), 5);
    EXPECT_EQ(icon.GetDepth(), 32);
    const wxImage image = icon.ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    EXPECT_FALSE(image.HasMask());
    EXPECT_EQ(alphaOf(image), (std::vector<int>{0, 0,  0,  0,  0,  //
                                                0, 15, 31, 15, 0,  //
                                                0, 31, 63, 31, 0,  //
                                                0, 15, 31, 15, 0,  //
                                                0, 0,  0,  0,  0}));
    // Smoothing touches alpha alone: the dot is still pure red at alpha 63.
    EXPECT_EQ(qv::test::pixelAt(image, 2, 2), wxColour(255, 0, 0));
}

TEST(MakeIconBitmap, PictureWithoutMaskKeepsItsAlpha) {
    // A checkerboard would show any smoothing: its centre would drop to 8 * 255 / 16 = 127.
    const std::vector<unsigned char> alpha = {255, 0, 255, 0, 255, 0, 255, 0, 255};
    const wxBitmap source(imageWithAlpha(3, 3, alpha), 32);
    const wxImage image = makeIconBitmap(source, 3).ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    EXPECT_EQ(alphaOf(image), std::vector<int>(alpha.begin(), alpha.end()));

    wxImage opaque(4, 4);
    opaque.SetRGB(wxRect(0, 0, 4, 4), 200, 100, 50);
    const wxImage fromOpaque = makeIconBitmap(wxBitmap(opaque), 4).ConvertToImage();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The conversion may or may not give an alpha channel; if it does, it must be fully
            // opaque.
            if (fromOpaque.HasAlpha()) {
                EXPECT_EQ(fromOpaque.GetAlpha(x, y), 255);
            }
            EXPECT_EQ(qv::test::pixelAt(fromOpaque, x, y), wxColour(200, 100, 50));
        }
    }
}

TEST(MakeIconBitmap, ScalesToTheRequestedSquare) {
    wxImage picture(8, 8);
    picture.SetRGB(wxRect(0, 0, 8, 8), 0, 128, 0);
    for (int size : {3, 8, 16}) {
        const wxBitmap icon = makeIconBitmap(wxBitmap(picture), size);
        EXPECT_EQ(icon.GetWidth(), size);
        EXPECT_EQ(icon.GetHeight(), size);
        EXPECT_EQ(icon.GetDepth(), 32);
    }
    // A masked picture is smoothed before it is scaled: the middle keeps the
    // dot's colour, the corners stay clear.
    const wxImage dot = makeIconBitmap(wxBitmap(kDot), 10).ConvertToImage();
    ASSERT_TRUE(dot.HasAlpha());
    EXPECT_EQ(dot.GetAlpha(0, 0), 0);
    // The dot's alpha is 63 after smoothing and before scaling, so the middle is neither clear nor
    // opaque.
    EXPECT_GT(dot.GetAlpha(5, 5), 0);
    EXPECT_LT(dot.GetAlpha(5, 5), 255);
}

TEST(MakeIconBitmap, InvalidPictureGivesAnInvalidBitmap) { EXPECT_FALSE(makeIconBitmap(wxBitmap(), 32).IsOk()); }

TEST(FlattenAlpha, MixesOntoTheBackground) {
    struct Case {
        unsigned char alpha;
        wxColour expected;
    };
    // Black on white leaves 255 * (255 - alpha) / 255, so alpha 128 gives 127 and alpha 1 gives
    // 254.
    const Case cases[] = {{128, {127, 127, 127}}, {0, {255, 255, 255}}, {255, {0, 0, 0}}, {1, {254, 254, 254}}};
    for (const auto& c : cases) {
        wxImage image(1, 1);
        image.SetRGB(0, 0, 0, 0, 0);
        image.InitAlpha();
        image.SetAlpha(0, 0, c.alpha);
        const wxBitmap flat = flattenAlpha(wxBitmap(image, 32), wxColour(255, 255, 255));
        const wxImage result = flat.ConvertToImage();
        EXPECT_FALSE(result.HasAlpha());
        EXPECT_EQ(qv::test::pixelAt(result, 0, 0), c.expected)
            << int(c.alpha) << ": " << qv::test::colourText(qv::test::pixelAt(result, 0, 0));
    }
    // Each channel mixes with its own background channel.
    wxImage image(1, 1);
    image.SetRGB(0, 0, 200, 100, 0);
    image.InitAlpha();
    image.SetAlpha(0, 0, 51);
    const wxImage result = flattenAlpha(wxBitmap(image, 32), wxColour(0, 50, 255)).ConvertToImage();
    // Alpha 51 is one fifth: red 200 / 5 = 40, green 20 + 40 = 60 and blue 255 * 4 / 5 = 204.
    EXPECT_EQ(qv::test::pixelAt(result, 0, 0), wxColour(200 * 51 / 255, (100 * 51 + 50 * 204) / 255, 255 * 204 / 255));
}

TEST(FlattenAlpha, MaskedPixelsTakeTheBackground) {
    const wxImage result = flattenAlpha(wxBitmap(kDot), wxColour(0, 0, 255)).ConvertToImage();
    EXPECT_FALSE(result.HasAlpha());
    EXPECT_FALSE(result.HasMask());
    EXPECT_EQ(qv::test::pixelAt(result, 0, 0), wxColour(0, 0, 255));
    // The mask is applied as it is, without smoothing: a dot at alpha 63 would have come out
    // mostly blue.
    EXPECT_EQ(qv::test::pixelAt(result, 2, 2), wxColour(255, 0, 0));
}

TEST(FlattenAlpha, ReturnsWhatItCannotTreatUnchanged) {
    wxImage image(2, 1);
    image.SetRGB(wxRect(0, 0, 2, 1), 9, 8, 7);
    image.InitAlpha();
    image.SetAlpha(0, 0, 100);
    image.SetAlpha(1, 0, 200);
    const wxBitmap source(image, 32);

    const wxImage invalidColour = flattenAlpha(source, wxColour()).ConvertToImage();
    // An invalid background leaves nothing to mix with, so both alpha values must survive.
    ASSERT_TRUE(invalidColour.HasAlpha());
    EXPECT_EQ(invalidColour.GetAlpha(0, 0), 100);
    EXPECT_EQ(invalidColour.GetAlpha(1, 0), 200);

    EXPECT_FALSE(flattenAlpha(wxBitmap(), wxColour(1, 2, 3)).IsOk());

    // With neither alpha nor mask the picture is already flat, so no red may appear.
    wxImage opaque(2, 2);
    opaque.SetRGB(wxRect(0, 0, 2, 2), 40, 50, 60);
    const wxImage unchanged = flattenAlpha(wxBitmap(opaque), wxColour(255, 0, 0)).ConvertToImage();
    EXPECT_EQ(qv::test::pixelAt(unchanged, 1, 1), wxColour(40, 50, 60));
}

}  // namespace
