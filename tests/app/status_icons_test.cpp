// ctest-labels: gui
// The status pictures: one pixel's mixing as a table, the badge's disc, ring
// and untouched surroundings at 16 and 64 pixels, and the picture of each
// icon state.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include "app/status_icons.h"
#include "tests/support/GuiTest.h"
#include "ui/toolkit/pictures.h"

namespace {

struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

std::string text(const Pixel& p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
           std::to_string(p.a) + ")";
}

Pixel pixelOf(const wxImage& image, int x, int y) {
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y),
            image.HasAlpha() ? image.GetAlpha(x, y) : 255};
}

// A size x size picture of one colour and alpha.
wxBitmap solidBitmap(int size, const Pixel& p) {
    wxImage image(size, size);
    image.InitAlpha();
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            image.SetRGB(x, y, p.r, p.g, p.b);
            image.SetAlpha(x, y, p.a);
        }
    }
    return wxBitmap(image);
}

Pixel of(const wxColour& c) { return {c.Red(), c.Green(), c.Blue(), 255}; }

TEST(BlendBadgePixel, MixesByCoverageAndRounds) {
    struct Case {
        Pixel before;
        wxColour colour;
        double coverage;
        Pixel after;
    };
    const Case cases[] = {
        // Nothing for no coverage.
        {{100, 100, 100, 255}, wxColour(200, 0, 50), 0.0, {100, 100, 100, 255}},
        {{100, 100, 100, 255}, wxColour(200, 0, 50), -0.5, {100, 100, 100, 255}},
        {{100, 100, 100, 255}, wxColour(200, 0, 50), 1.0, {200, 0, 50, 255}},
        // 150, 50, 75 exactly.
        {{100, 100, 100, 255}, wxColour(200, 0, 50), 0.5, {150, 50, 75, 255}},
        // 255 / 16 + 0.5 = 16.4375: rounded down; 255 x 15/16 + 0.5 = 239.56: 239.
        {{0, 255, 0, 255}, wxColour(255, 0, 0), 1.0 / 16, {16, 239, 0, 255}},
        // 20 x 15/16 + 255/16 + 0.5 = 35.19.
        {{255, 255, 255, 255}, wxColour(20, 20, 20), 15.0 / 16, {35, 35, 35, 255}},
        // A transparent pixel takes the colour first; alpha 0.25 x 255 = 63.75, rounded to 64.
        {{10, 20, 30, 0}, wxColour(200, 100, 50), 0.25, {200, 100, 50, 64}},
        // A partly transparent pixel keeps its colour and the larger alpha.
        {{10, 20, 30, 100}, wxColour(210, 100, 50), 0.25, {60, 40, 35, 100}},
        {{10, 20, 30, 100}, wxColour(210, 100, 50), 0.5, {110, 60, 40, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.before) + " coverage " + std::to_string(c.coverage));
        wxImage image(3, 2);
        image.InitAlpha();
        image.SetRGB(1, 1, c.before.r, c.before.g, c.before.b);
        image.SetAlpha(1, 1, c.before.a);
        const Pixel neighbour = pixelOf(image, 0, 0);
        blendBadgePixel(image, 1, 1, c.colour, c.coverage);
        EXPECT_EQ(pixelOf(image, 1, 1), c.after) << text(pixelOf(image, 1, 1));
        EXPECT_EQ(pixelOf(image, 0, 0), neighbour);
    }
}

TEST(BlendBadgePixel, APixelOutsideTheImageIsIgnored) {
    wxImage image(2, 2);
    image.InitAlpha();
    const std::vector<unsigned char> before(image.GetData(), image.GetData() + 12);
    for (const auto& [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{2, 0}, std::pair{0, 2}}) {
        blendBadgePixel(image, x, y, wxColour(255, 0, 0), 1.0);
    }
    EXPECT_EQ(std::vector<unsigned char>(image.GetData(), image.GetData() + 12), before);
}

// Every pixel outside the box equals the base's.
void expectUntouchedOutside(const wxImage& badge, const wxImage& base, const wxRect& box) {
    for (int y = 0; y < base.GetHeight(); ++y) {
        for (int x = 0; x < base.GetWidth(); ++x) {
            if (box.Contains(x, y)) continue;
            ASSERT_EQ(pixelOf(badge, x, y), pixelOf(base, x, y)) << x << "," << y;
        }
    }
}

TEST(DrawStatusBadge, SixteenPixelsDiscRingAndCorners) {
    const Pixel white{255, 255, 255, 255};
    const wxBitmap base = solidBitmap(16, white);
    const wxImage badge = drawStatusBadge(base, badgeGreen).ConvertToImage();
    ASSERT_EQ(badge.GetWidth(), 16);
    ASSERT_EQ(badge.GetHeight(), 16);

    // D = 6, R = 3, r = 2, centre (14, 2): the disc is cut by the top and
    // right edges.
    EXPECT_EQ(pixelOf(badge, 14, 2), of(badgeGreen));
    EXPECT_EQ(pixelOf(badge, 14, 1), of(badgeGreen));
    // 15 of the 16 samples of (14, 0) lie in the disc, all 16 in the ring's circle.
    EXPECT_EQ(pixelOf(badge, 14, 0), (Pixel{46, 168, 69, 255})) << "touches the top edge";
    EXPECT_NE(pixelOf(badge, 15, 2), white) << "touches the right edge";
    // 15 of the 16 samples of (11, 2) fall in the ring, none in the disc.
    EXPECT_EQ(pixelOf(badge, 11, 2), (Pixel{35, 35, 35, 255})) << text(pixelOf(badge, 11, 2));
    // The box is x 10..15, y 0..6; everything else, the corners among it, stays.
    expectUntouchedOutside(badge, base.ConvertToImage(), wxRect(10, 0, 6, 7));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{0, 15}, std::pair{15, 15}, std::pair{10, 6}}) {
        EXPECT_EQ(pixelOf(badge, x, y), white) << x << "," << y;
    }
}

TEST(DrawStatusBadge, SixtyFourPixelsDiscRingAndCorners) {
    const Pixel blue{0, 0, 255, 255};
    const wxBitmap base = solidBitmap(64, blue);
    const wxImage badge = drawStatusBadge(base, badgeRed).ConvertToImage();

    // D = 24, R = 12, r = 8.16, centre (54.56, 9.44).
    for (const auto& [x, y] : {std::pair{54, 9}, std::pair{50, 5}, std::pair{58, 13}, std::pair{54, 2}}) {
        EXPECT_EQ(pixelOf(badge, x, y), of(badgeRed)) << x << "," << y;
    }
    // Wholly between the two radii: the ring's own colour.
    for (const auto& [x, y] : {std::pair{54, 19}, std::pair{63, 9}, std::pair{54, 0}, std::pair{44, 9}}) {
        EXPECT_EQ(pixelOf(badge, x, y), of(badgeRing)) << x << "," << y;
    }
    // Beyond the outer radius inside the box: the top-right corner.
    EXPECT_EQ(pixelOf(badge, 63, 0), blue);
    // The box is x 41..63, y 0..22.
    expectUntouchedOutside(badge, base.ConvertToImage(), wxRect(41, 0, 23, 23));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{0, 63}, std::pair{63, 63}}) {
        EXPECT_EQ(pixelOf(badge, x, y), blue) << x << "," << y;
    }
}

TEST(DrawStatusBadge, ATransparentBaseGetsAnOpaqueDiscWithSoftEdges) {
    const wxImage badge = drawStatusBadge(solidBitmap(64, {0, 0, 0, 0}), badgeGrey).ConvertToImage();
    ASSERT_TRUE(badge.HasAlpha());
    EXPECT_EQ(pixelOf(badge, 54, 9), of(badgeGrey));
    EXPECT_EQ(badge.GetAlpha(0, 63), 0);
    // A pixel the outer circle cuts is partly covered.
    int partial = 0;
    for (int x = 41; x < 64; ++x) {
        const int alpha = badge.GetAlpha(x, 21);
        if (alpha > 0 && alpha < 255) ++partial;
    }
    EXPECT_GT(partial, 0);
}

TEST(DrawStatusBadge, AnInvalidBaseComesBackUnchanged) { EXPECT_FALSE(drawStatusBadge(wxBitmap(), badgeRed).IsOk()); }

TEST(MakeStatusIconBitmap, EachStateItsBadge) {
    struct Case {
        std::int32_t state;
        const wxColour* colour;  // null: the plain picture
    };
    const Case cases[] = {{0, nullptr},    {1, nullptr}, {2, &badgeGreen}, {3, &badgeRed},
                          {4, &badgeGrey}, {5, nullptr}, {-1, nullptr}};
    for (const int size : {16, 64}) {
        const wxImage plain = getAppBitmap(size).ConvertToImage();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(size) + " px, state " + std::to_string(c.state));
            const wxBitmap picture = makeStatusIconBitmap(size, c.state);
            ASSERT_TRUE(picture.IsOk());
            EXPECT_EQ(picture.GetWidth(), size);
            const wxImage image = picture.ConvertToImage();
            if (c.colour == nullptr) {
                EXPECT_EQ(pixelOf(image, size - 2, 2), pixelOf(plain, size - 2, 2));
                EXPECT_EQ(pixelOf(image, size / 2, size / 2), pixelOf(plain, size / 2, size / 2));
            } else {
                const wxImage expected = drawStatusBadge(getAppBitmap(size), *c.colour).ConvertToImage();
                EXPECT_EQ(std::vector<unsigned char>(image.GetData(), image.GetData() + size * size * 3),
                          std::vector<unsigned char>(expected.GetData(), expected.GetData() + size * size * 3));
                const int centreX = size == 16 ? 14 : 54;
                const int centreY = size == 16 ? 2 : 9;
                EXPECT_EQ(pixelOf(image, centreX, centreY), of(*c.colour));
                EXPECT_EQ(pixelOf(image, 0, size - 1), pixelOf(plain, 0, size - 1));
            }
        }
    }
}

}  // namespace
