// ctest-labels: gui
// No column of the main grid cuts its texts, at either text size the
// preferences offer: every cell's text, measured in the cell's own font, and
// every title, measured in the header's, fits its column after a rebuild,
// after results arrive (also a text as long as before but wider) and after
// the uptime column is reloaded at the end of a pass; and the uptime text is
// drawn whole on the screen.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "app/MainWindow.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/MainWindowInspector.h"
#include "tests/support/GuiTest.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"
#include "ui/toolkit/wxCellViewHeader.h"

using qv::test::pumpUntil;
using qv::test::targetOf;

namespace {

constexpr std::uint32_t kUptimeColumn = 2;

ScanResult resultOf(const std::string& host, const std::string& service, std::int64_t at, const std::string& details) {
    ScanResult result;
    result.hostname = host;
    result.svcName = service;
    result.protocol = Protocol::TCP;
    result.port = 8000;
    result.status = ProbeStatus::Available;
    result.latencyMs = 1;
    result.scannedAt = at;
    result.details = details;
    return result;
}

// The columns of the ink a picture holds: the first and last column with a
// pixel far from the background, or -1 and -1.
std::pair<int, int> inkColumns(const wxImage& image, const wxRect& area, const wxColour& background) {
    int first = -1;
    int last = -1;
    for (int x = area.x; x < area.x + area.width; ++x) {
        for (int y = area.y; y < area.y + area.height; ++y) {
            const int distance = std::abs(image.GetRed(x, y) - background.Red()) +
                                 std::abs(image.GetGreen(x, y) - background.Green()) +
                                 std::abs(image.GetBlue(x, y) - background.Blue());
            if (distance > 120) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

class MainWindowColumnFitTest : public qv::test::MainWindowFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MainWindowFixture::SetUp());
        // Only the results the test hands over reach the grid.
        sensor->hold();
        ASSERT_NO_FATAL_FAILURE(openDatabaseFile("fit"));
        config->setLargeText(GetParam());
        config->setUptimeMode(1);
        config->setShowGroups(true);
        store().addTarget(targetOf("a.example", {"svc", "web"}));
        Target grouped = targetOf("b.example", {"svc"});
        grouped.group = "Lab";
        store().addTarget(grouped);
        openWindow();
        ASSERT_TRUE(qv::test::showAndWait(window.get()));
    }

    void TearDown() override {
        sensor->release();
        MainWindowFixture::TearDown();
    }

    wxCellView* grid() { return MainWindowInspector::grid(*window); }
    wxCellViewDefaultDataSource* source() { return MainWindowInspector::gridSource(*window); }

    // Every title and cell text that needs more room than its column has, as
    // the grid measures: the text's width in its font plus 10 pixels (a title
    // also leaves room for the sort arrow when its column sorts).
    std::vector<std::string> clippedTexts() {
        std::vector<std::string> out;
        wxClientDC dc(grid());
        wxWindow* header = grid()->FindWindow("wxcellviewheader");
        for (std::uint32_t column = 0; column < source()->getColumnCount(); ++column) {
            const int width = source()->getColumnWidth(column);
            dc.SetFont(header != nullptr ? header->GetFont() : grid()->GetFont());
            int need = dc.GetTextExtent(source()->getColumnTitle(column)).x + 10;
            if (source()->isColumnSortable(column)) need += grid()->FromDIP(14);
            if (need > width) {
                out.push_back("title " + source()->getColumnTitle(column).utf8_string() + " needs " +
                              std::to_string(need) + " of " + std::to_string(width));
            }
            for (std::uint32_t row = 0; row < source()->getRowCount(); ++row) {
                const wxString text = source()->getCellText(row, column);
                if (text.empty()) continue;
                dc.SetFont(source()->getCellFont(row, column));
                need = dc.GetTextExtent(text).x + 10;
                if (need > width) {
                    out.push_back("cell " + text.utf8_string() + " in column " + std::to_string(column) + " needs " +
                                  std::to_string(need) + " of " + std::to_string(width));
                }
            }
        }
        return out;
    }

    void expectNothingClipped(const char* when) {
        const std::vector<std::string> clipped = clippedTexts();
        EXPECT_TRUE(clipped.empty()) << when << ": " << clipped.size() << " texts clipped, the first "
                                     << clipped.front();
    }

    // The newest run of the store's first target becomes its uptime: every
    // check of the last day answered.
    void passEndsWithUptimeOf(const std::string& host) {
        ASSERT_TRUE(database->saveScanResult(resultOf(host, "svc", desktop->now, "")));
        // The next pass ends more than a minute after the last reload.
        desktop->now += 120;
        window->reloadUptime(false);
    }

    std::int32_t rowOf(const std::string& host) {
        for (std::uint32_t row = 0; row < source()->getRowCount(); ++row) {
            if (source()->getCellText(row, 0).utf8_string() == host) return static_cast<std::int32_t>(row);
        }
        return -1;
    }
};

TEST_P(MainWindowColumnFitTest, EveryTextFitsAfterARebuildResultsAndAnUptimeReload) {
    expectNothingClipped("after the first fill");

    window->applyScanResults({resultOf("a.example", "svc", desktop->now, "iiiiiiii"),
                              resultOf("b.example", "svc", desktop->now, "iiiiiiii")});
    expectNothingClipped("after results");
    // As long as before, much wider.
    window->applyScanResults({resultOf("a.example", "svc", desktop->now, "WWWWWWWW")});
    EXPECT_EQ(source()->getCellText(static_cast<std::uint32_t>(rowOf("a.example")), 3).utf8_string(),
              "Available (1 ms) [WWWWWWWW]");
    expectNothingClipped("after a wider text of the same length");

    ASSERT_NO_FATAL_FAILURE(passEndsWithUptimeOf("a.example"));
    ASSERT_EQ(source()->getCellText(static_cast<std::uint32_t>(rowOf("a.example")), kUptimeColumn), "100.0%");
    expectNothingClipped("after the uptime reload");

    window->refreshGrid(true);
    expectNothingClipped("after a rebuild");
}

TEST_P(MainWindowColumnFitTest, TheUptimeIsDrawnWhole) {
    ASSERT_NO_FATAL_FAILURE(passEndsWithUptimeOf("a.example"));
    const std::int32_t row = rowOf("a.example");
    ASSERT_GE(row, 0);
    const auto cellRow = static_cast<std::uint32_t>(row);
    ASSERT_EQ(source()->getCellText(cellRow, kUptimeColumn), "100.0%");

    // The cell on the screen.
    const wxImage screen = qv::test::captureWindow(grid());
    int left = 0;
    for (std::uint32_t column = 0; column < kUptimeColumn; ++column) left += source()->getColumnWidth(column);
    const int width = source()->getColumnWidth(kUptimeColumn);
    const wxRect rowRect = grid()->getRowRect(row);
    const wxRect inside(left, rowRect.y + 1, width - 1, rowRect.height - 2);
    ASSERT_LE(inside.GetRight(), screen.GetWidth() - 1);
    const wxColour background = source()->getCellBackground(cellRow, kUptimeColumn);
    const auto [first, last] = inkColumns(screen, inside, background);
    ASSERT_GE(first, 0) << "no text in the uptime cell";

    // The same text drawn alone in the cell's font.
    const wxFont font = source()->getCellFont(cellRow, kUptimeColumn);
    wxBitmap alone(width + 40, rowRect.height + 10, 24);
    {
        wxMemoryDC dc(alone);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(font);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText("100.0%", 20, 2);
    }
    const wxImage reference = alone.ConvertToImage();
    const auto [referenceFirst, referenceLast] =
        inkColumns(reference, wxRect(0, 0, reference.GetWidth(), reference.GetHeight()), *wxWHITE);
    ASSERT_GE(referenceFirst, 0);

    // Background on both sides of the text, and all of its ink.
    EXPECT_GT(first, inside.x + 1) << "the text reaches the cell's left edge";
    EXPECT_LT(last, inside.GetRight() - 1) << "the text reaches the cell's right edge";
    EXPECT_NEAR(last - first, referenceLast - referenceFirst, 1) << "part of the text is cut off";
}

INSTANTIATE_TEST_SUITE_P(TextSizes, MainWindowColumnFitTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "LargeText" : "NormalText");
                         });

}  // namespace
