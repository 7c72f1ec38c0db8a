// ctest-labels: gui
// The built-in pictures: sizes, transparency, soft edges, the application
// icons, and a PNG of each for a person to look at (under the build folder,
// tests/ui/toolkit/pictures/).
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/icon.h>
#include <wx/image.h>

#include "tests/support/GuiTest.h"
#include "tests/support/TestEnvironment.h"
#include "ui/toolkit/pictures.h"

#include "ui/toolkit/pictures/add_host.xpm"
#include "ui/toolkit/pictures/app_large.xpm"
#include "ui/toolkit/pictures/app_small.xpm"
#include "ui/toolkit/pictures/delete_host.xpm"
#include "ui/toolkit/pictures/edit_host.xpm"
#include "ui/toolkit/pictures/error_icon.xpm"
#include "ui/toolkit/pictures/information_icon.xpm"
#include "ui/toolkit/pictures/ports_list.xpm"
#include "ui/toolkit/pictures/question_icon.xpm"
#include "ui/toolkit/pictures/restart.xpm"
#include "ui/toolkit/pictures/start.xpm"
#include "ui/toolkit/pictures/stop.xpm"
#include "ui/toolkit/pictures/warning_icon.xpm"

namespace {

// Compares what the picture getters return with the XPM tables included above. A shared list pairs
// each masked picture's getter with its table, and the tests loop over it to check headers, edge
// alpha and scaled sizes; the opaque application pictures are checked separately, down to which
// source a scaled bitmap came from. Small helpers read headers, alpha and raw pixels. The last
// test draws everything through the same getters and writes PNG files, so it needs a writable
// build folder.
struct Getter {
    std::string name;
    std::function<wxBitmap(int)> get;
    const char* const* table;  // the XPM table the getter builds from
};

// Built on the first call and shared by reference from then on. The application pictures stay out
// because the tests that loop over this list demand a None colour and clear corners.
const std::vector<Getter>& maskedPictures() {
    static const std::vector<Getter> getters = {
        {"add_host", getAddHostBitmap, add_host_xpm},
        {"edit_host", getEditHostBitmap, edit_host_xpm},
        {"delete_host", getDeleteHostBitmap, delete_host_xpm},
        {"ports_list", getPortsListBitmap, ports_list_xpm},
        {"start", getStartBitmap, start_xpm},
        {"stop", getStopBitmap, stop_xpm},
        {"restart", getRestartBitmap, restart_xpm},
        {"error_icon", getErrorIconBitmap, error_icon_xpm},
        {"warning_icon", getWarningIconBitmap, warning_icon_xpm},
        {"question_icon", getQuestionIconBitmap, question_icon_xpm},
        {"information_icon", getInformationIconBitmap, information_icon_xpm},
    };
    return getters;
}

// An image without an alpha channel counts as opaque; wxImage's GetAlpha may only be asked for a
// pixel when the channel exists.
int alphaAt(const wxImage& image, int x, int y) { return image.HasAlpha() ? image.GetAlpha(x, y) : 255; }

// The first row of an XPM table: width, height, colours, characters per pixel.
std::vector<int> headerOf(const char* const* table) {
    std::istringstream in(table[0]);
    // A number missing from the end of the row stays -1, which no expected header matches.
    std::vector<int> values(4, -1);
    in >> values[0] >> values[1] >> values[2] >> values[3];
    return values;
}

bool hasNoneColour(const char* const* table) {
    const int colours = headerOf(table)[2];
    // The colour rows follow the header, at indices 1 to colours, and the pixel rows come after
    // them. Stopping there keeps pixel text out of the search. The match is on exact text, so a
    // tab before the c would not be found.
    for (int i = 1; i <= colours; ++i)
        if (std::string(table[i]).find(" c None") != std::string::npos) return true;
    return false;
}

TEST(Pictures, TablesHaveTheirSizesAndTransparency) {
    for (const auto& picture : maskedPictures()) {
        // The colour count is compared with itself, so a picture may have any number of colours;
        // only 128 by 128 and two characters per pixel are fixed.
        EXPECT_EQ(headerOf(picture.table), (std::vector<int>{128, 128, headerOf(picture.table)[2], 2})) << picture.name;
        EXPECT_TRUE(hasNoneColour(picture.table)) << picture.name;
    }
    EXPECT_EQ(headerOf(app_small_xpm)[0], 64);
    EXPECT_EQ(headerOf(app_small_xpm)[1], 64);
    EXPECT_EQ(headerOf(app_small_xpm)[3], 2);
    EXPECT_EQ(headerOf(app_large_xpm)[0], 128);
    EXPECT_EQ(headerOf(app_large_xpm)[1], 128);
    EXPECT_EQ(headerOf(app_large_xpm)[3], 2);
    EXPECT_FALSE(hasNoneColour(app_small_xpm));
    EXPECT_FALSE(hasNoneColour(app_large_xpm));
}

TEST(Pictures, MaskedPicturesGetSoftEdgesOnlyAlongTheirShapes) {
    for (const auto& picture : maskedPictures()) {
        SCOPED_TRACE(picture.name);
        wxImage mask(picture.table);
        ASSERT_TRUE(mask.IsOk());
        ASSERT_TRUE(mask.HasMask());
        // Turns the mask into an alpha channel, so the table's hard edges can be compared with the
        // getter's alpha pixel by pixel.
        mask.InitAlpha();  // 0 where the table says None, 255 elsewhere

        const wxBitmap bitmap = picture.get(128);
        ASSERT_TRUE(bitmap.IsOk());
        EXPECT_EQ(bitmap.GetWidth(), 128);
        EXPECT_EQ(bitmap.GetHeight(), 128);
        EXPECT_EQ(bitmap.GetDepth(), 32);
        const wxImage image = bitmap.ConvertToImage();
        ASSERT_TRUE(image.HasAlpha());

        int opaque = 0;
        int clear = 0;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                const int before = mask.GetAlpha(x, y);
                if (before == 255) ++opaque;
                if (before == 0) ++clear;
                // No shape is cut off: the outer two rings of pixels are clear.
                if (x < 2 || y < 2 || x > 125 || y > 125) {
                    EXPECT_EQ(before, 0) << "at " << x << "," << y;
                }
                // A pixel is on an edge when any of its eight neighbours differs from it in the
                // table. Clamping makes a pixel on the border compare with itself where a
                // neighbour would lie outside. Edge pixels must end strictly between 0 and 255,
                // and the others must keep their value exactly, so blurring over a wider radius
                // fails too.
                bool mixed = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (mask.GetAlpha(std::clamp(x + dx, 0, 127), std::clamp(y + dy, 0, 127)) != before)
                            mixed = true;
                const int after = image.GetAlpha(x, y);
                if (mixed) {
                    EXPECT_GT(after, 0) << x << "," << y;
                    EXPECT_LT(after, 255) << x << "," << y;
                } else {
                    EXPECT_EQ(after, before) << x << "," << y;
                }
            }
        }
        // A picture covers a good part of its square and leaves room around.
        EXPECT_GT(opaque, 128 * 128 / 5);
        // The two clear rings alone make 128 * 128 - 124 * 124 = 1008 pixels, so this asks for at
        // least 17 more.
        EXPECT_GT(clear, 128 * 8);
    }
}

TEST(Pictures, MaskedPicturesScaleToToolbarAndMessageBoxSizes) {
    for (const auto& picture : maskedPictures()) {
        SCOPED_TRACE(picture.name);
        for (int size : {16, 32, 64}) {
            const wxBitmap bitmap = picture.get(size);
            EXPECT_EQ(bitmap.GetWidth(), size);
            EXPECT_EQ(bitmap.GetHeight(), size);
            EXPECT_EQ(bitmap.GetDepth(), 32);
            const wxImage image = bitmap.ConvertToImage();
            ASSERT_TRUE(image.HasAlpha());
            // Opposite corners show that the clear margin survives scaling down.
            EXPECT_EQ(image.GetAlpha(0, 0), 0);
            EXPECT_EQ(image.GetAlpha(size - 1, size - 1), 0);
            int most = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) most = std::max(most, int(image.GetAlpha(x, y)));
            // Resampling may take a little off the peak, so 250 is enough; a picture that came out
            // faint all over would fail.
            EXPECT_GE(most, 250);
        }
    }
}

TEST(Pictures, AppIconsAreOpaqueAt64And128) {
    const wxIconBundle icons = getAppIcons();
    // ASSERT, because the lines below index into the bundle. The order counts as well: 64 comes
    // first, then 128.
    ASSERT_EQ(icons.GetIconCount(), 2u);
    EXPECT_EQ(icons.GetIconByIndex(0).GetWidth(), 64);
    EXPECT_EQ(icons.GetIconByIndex(0).GetHeight(), 64);
    EXPECT_EQ(icons.GetIconByIndex(1).GetWidth(), 128);
    EXPECT_EQ(icons.GetIconByIndex(1).GetHeight(), 128);

    for (int size : {64, 128}) {
        const wxImage image = getAppBitmap(size).ConvertToImage();
        ASSERT_EQ(image.GetWidth(), size);
        EXPECT_FALSE(image.HasMask());
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) ASSERT_EQ(alphaAt(image, x, y), 255) << x << "," << y;
        // A darker border around a light grey square, a black socket inside.
        const wxColour border = qv::test::pixelAt(image, 0, size / 2);
        const wxColour face = qv::test::pixelAt(image, size / 10, size / 10);
        const wxColour socket = qv::test::pixelAt(image, size / 2, size / 2);
        EXPECT_LT(border.GetLuminance() + 0.2, face.GetLuminance());
        EXPECT_GT(face.GetLuminance(), 0.7);
        EXPECT_LT(socket.GetLuminance(), 0.15);
    }
}

// Compares the three colour bytes of each pixel and leaves alpha out, which is enough for the
// opaque application pictures. Sizes are compared first, since the byte count comes from a alone
// and would otherwise overrun a smaller b.
bool sameImage(const wxImage& a, const wxImage& b) {
    if (a.GetSize() != b.GetSize()) return false;
    const size_t bytes = static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3;
    return std::equal(a.GetData(), a.GetData() + bytes, b.GetData());
}

// 65 is only one above 64, yet it is expected from the 128 picture, so the small one is not
// enlarged. The match is exact to the byte, so the getter has to scale with the same bicubic
// quality as the test.
TEST(Pictures, AppBitmapScalesFromTheNearerPicture) {
    const wxImage small = getAppBitmap(64).ConvertToImage();
    const wxImage large = getAppBitmap(128).ConvertToImage();
    EXPECT_EQ(small.GetWidth(), 64);
    EXPECT_EQ(large.GetWidth(), 128);
    const wxImage at65 = getAppBitmap(65).ConvertToImage();
    EXPECT_TRUE(sameImage(at65, large.Scale(65, 65, wxIMAGE_QUALITY_BICUBIC)));
    const wxImage at16 = getAppBitmap(16).ConvertToImage();
    EXPECT_TRUE(sameImage(at16, small.Scale(16, 16, wxIMAGE_QUALITY_BICUBIC)));
    // Shows that the two sources give different pixels at 16; without this the check above could
    // pass whichever one was used.
    EXPECT_FALSE(sameImage(at16, large.Scale(16, 16, wxIMAGE_QUALITY_BICUBIC)));
    EXPECT_TRUE(sameImage(getAppBitmap(64).ConvertToImage(), small));
}

// The picture laid over a solid background.
void composite(wxImage& canvas, const wxImage& picture, int left, int top) {
    for (int y = 0; y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const int a = alphaAt(picture, x, y);
            // Alpha 255 gives the picture's value and 0 keeps the canvas. In between the result is
            // cut: 200 over 240 at alpha 128 is 56080 / 255, giving 219.
            auto mix = [a](int fg, int bg) { return (fg * a + bg * (255 - a)) / 255; };
            const int cx = left + x;
            const int cy = top + y;
            canvas.SetRGB(cx, cy, mix(picture.GetRed(x, y), canvas.GetRed(cx, cy)),
                          mix(picture.GetGreen(x, y), canvas.GetGreen(cx, cy)),
                          mix(picture.GetBlue(x, y), canvas.GetBlue(cx, cy)));
        }
    }
}

TEST(Pictures, RendersEveryPictureToPngsForALook) {
    const std::filesystem::path dir = qv::test::binaryDir() / "tests" / "ui" / "toolkit" / "pictures";
    // SaveFile does not create folders, so this has to come first; a folder left by an earlier run
    // is no error.
    std::filesystem::create_directories(dir);
    // A copy, because the shared list is const and the application picture is added only here.
    std::vector<Getter> all = maskedPictures();
    all.insert(all.begin(), {"app", getAppBitmap, app_large_xpm});

    // One sheet: rows of 32, 64 and 128 pixels on a light and a dark
    // background, each picture in a 136-pixel column.
    const int column = 136;
    const int rowHeights[] = {48, 80, 144};
    const int sizes[] = {32, 64, 128};
    // Twelve pictures make the sheet 1632 pixels wide; the two bands of 272 make it 544 high.
    wxImage sheet(column * static_cast<int>(all.size()), 2 * (48 + 80 + 144));
    int top = 0;
    for (const wxColour& background : {wxColour(240, 240, 240), wxColour(48, 50, 54)}) {
        // The band is filled before any picture is drawn, because composite mixes with what the
        // canvas already holds.
        sheet.SetRGB(wxRect(0, top, sheet.GetWidth(), 272), background.Red(), background.Green(), background.Blue());
        int rowTop = top;
        for (int row = 0; row < 3; ++row) {
            for (size_t i = 0; i < all.size(); ++i) {
                const wxImage picture = all[i].get(sizes[row]).ConvertToImage();
                // Centres the picture in its cell: at 32 pixels it sits 52 from the left of the
                // column and 8 from the top of the row. Rows are 16 pixels taller than their
                // pictures, so neighbours never touch.
                composite(sheet, picture, static_cast<int>(i) * column + (column - sizes[row]) / 2,
                          rowTop + (rowHeights[row] - sizes[row]) / 2);
            }
            rowTop += rowHeights[row];
        }
        top += 272;
    }
    // Needs wxWidgets' PNG handler to be registered; without it SaveFile returns false.
    EXPECT_TRUE(sheet.SaveFile(wxString((dir / "all_pictures.png").string()), wxBITMAP_TYPE_PNG));

    for (const auto& picture : all) {
        for (int size : sizes) {
            // One file for each name and size, such as add_host_32.png. These keep the picture's
            // own alpha, unlike the sheet, where it is already mixed into the background.
            const std::filesystem::path file = dir / (picture.name + "_" + std::to_string(size) + ".png");
            const wxImage image = picture.get(size).ConvertToImage();
            EXPECT_TRUE(image.SaveFile(wxString(file.string()), wxBITMAP_TYPE_PNG)) << file;
            EXPECT_TRUE(std::filesystem::exists(file));
        }
    }
}

}  // namespace
