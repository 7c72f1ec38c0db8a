// ctest-labels: gui
// The latency chart drawn onto a memory bitmap and on screen, its pixels read
// back: grid and labels, the line, the fill, the dots and the hints; zoom by
// real drags of the pointer and its reset; the mouse capture through a lost
// capture and a destruction in the middle of a drag.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/dc.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include "core/Translator.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TestEnvironment.h"
#include "ui/toolkit/latency_chart_functions.h"
#include "ui/toolkit/system_colour.h"
#include "ui/toolkit/wxLatencyChart.h"

namespace {

using qv::test::colourText;
using qv::test::pixelAt;
using qv::test::pumpEvents;
using qv::test::pumpUntil;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
// 2023-11-14 22:13:20 UTC; the tests run in UTC.
constexpr std::int64_t kSomeInstant = 1700000000;

const wxColour kLineColour(68, 136, 204);

ScanResult sample(std::int64_t latencyMs, ProbeStatus status = ProbeStatus::Available) {
    static std::int64_t next = kSomeInstant;
    ScanResult result;
    result.hostname = "192.0.2.1";
    result.svcName = "HTTP";
    result.latencyMs = latencyMs;
    result.status = status;
    result.scannedAt = next;
    next += 60;
    return result;
}

// Answered probes for latencies of 0 or more, timeouts for the others.
std::vector<ScanResult> samplesOf(const std::vector<std::int64_t>& latencies) {
    std::vector<ScanResult> samples;
    for (const std::int64_t latency : latencies) {
        samples.push_back(sample(latency, latency < 0 ? ProbeStatus::Timeout : ProbeStatus::Available));
    }
    return samples;
}

// The largest difference of one channel; pixels outside an image are far
// from everything.
int distance(const wxColour& a, const wxColour& b) {
    if (!a.IsOk() || !b.IsOk()) return 255;
    return std::max({std::abs(a.Red() - b.Red()), std::abs(a.Green() - b.Green()), std::abs(a.Blue() - b.Blue())});
}

// Where the chart puts the i-th of n shown samples and a latency v on an
// axis of top yMax, within a plot rectangle.
struct Geometry {
    wxRect plot;
    int n;
    double yMax;

    int x(int i) const {
        if (n == 1) return plot.x + plot.width / 2;
        return static_cast<int>(plot.x + static_cast<double>(i) / (n - 1) * plot.width);
    }
    int y(double v) const { return static_cast<int>(plot.GetBottom() - v / yMax * plot.height); }
    int bottom() const { return plot.GetBottom(); }
    int right() const { return plot.GetRight(); }
};

// The point of a Catmull-Rom segment halfway between points k and k + 1.
wxPoint2DDouble segmentMiddle(const std::vector<wxPoint2DDouble>& points, std::size_t k) {
    const wxPoint2DDouble& p0 = points[k == 0 ? k : k - 1];
    const wxPoint2DDouble& p1 = points[k];
    const wxPoint2DDouble& p2 = points[k + 1];
    const wxPoint2DDouble& p3 = points[k + 2 == points.size() ? k + 1 : k + 2];
    const wxPoint2DDouble c1 = p1 + (p2 - p0) / 6.0;
    const wxPoint2DDouble c2 = p2 - (p3 - p1) / 6.0;
    return (p1 + c1 * 3.0 + c2 * 3.0 + p2) / 8.0;
}

class LatencyChartTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A tooltip popping up over the chart would spoil pixels read from screen.
        wxToolTip::Enable(false);
    }

    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "chart", wxPoint(0, 0), wxSize(460, 260));
        auto* holder = new wxPanel(frame);
        chart = new wxLatencyChart(holder, wxID_ANY, wxPoint(10, 10), wxSize(400, 200));
        chart->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            ++leftDowns;
            event.Skip();
        });
        chart->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
            ++leftUps;
            event.Skip();
        });
        chart->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent& event) {
            ++capturesLost;
            event.Skip();
        });
    }

    void TearDown() override {
        frame->Destroy();
        pumpEvents();
        useNoTexts();
    }

    // Loads an English language file of the given lines.
    static void useTexts(const std::string& lines) {
        const std::filesystem::path dir = qv::test::makeTempDir("lang");
        qv::test::writeFile(dir / "en.lng", lines);
        Translator::instance().loadLanguages(dir);
    }
    // No language at all: every text is its key.
    static void useNoTexts() { Translator::instance().loadLanguages(qv::test::makeTempDir("nolang")); }

    wxRect plot() const {
        const wxSize size = chart->GetClientSize();
        return wxRect(52, 10, size.x - 62, size.y - 38);
    }
    Geometry geometry(int n, double yMax) const { return {plot(), n, yMax}; }
    wxColour background() const { return chart->GetBackgroundColour(); }
    static wxColour shadow() { return qv::opaqueSystemColour(wxSYS_COLOUR_BTNSHADOW); }
    static wxColour grayText() { return qv::opaqueSystemColour(wxSYS_COLOUR_GRAYTEXT); }
    wxFont smallFont() const {
        wxFont font = chart->GetFont();
        font.SetPointSize(std::max(7, font.GetPointSize() - 1));
        return font;
    }

    // The chart drawn onto a memory bitmap through a graphics context.
    wxImage paint() const {
        const wxSize size = chart->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC memory(bitmap);
            wxGCDC dc(memory);
            chart->draw(dc);
        }
        return bitmap.ConvertToImage();
    }

    // The chart drawn as paint() draws it, and the time labels it lays out
    // on the same kind of device context.
    std::vector<wxLatencyChart::TimeLabel> drawnTimeLabels(wxImage& image) const {
        const wxSize size = chart->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        std::vector<wxLatencyChart::TimeLabel> labels;
        {
            wxMemoryDC memory(bitmap);
            wxGCDC dc(memory);
            chart->draw(dc);
            labels = chart->timeLabels(dc);
        }
        image = bitmap.ConvertToImage();
        return labels;
    }

    // The chart's background with one text drawn in the chart's text colour,
    // placed by place from the text's extent; where receives its rectangle.
    wxImage referenceText(const wxString& text, const wxFont& font, const std::function<wxPoint(wxSize)>& place,
                          wxRect& where) const {
        const wxSize size = chart->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC memory(bitmap);
            wxGCDC dc(memory);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(background()));
            dc.DrawRectangle(0, 0, size.x, size.y);
            dc.SetFont(font);
            dc.SetTextForeground(grayText());
            const wxSize extent = dc.GetTextExtent(text);
            where = wxRect(place(extent), extent);
            dc.DrawText(text, where.GetTopLeft());
        }
        return bitmap.ConvertToImage();
    }
    // The hint as the chart should draw it: right-aligned on the plot, at its top.
    wxImage referenceHint(const wxString& text, wxRect& where) const {
        const wxRect area = plot();
        return referenceText(
            text, smallFont(), [area](wxSize extent) { return wxPoint(area.GetRight() - extent.x, area.y); }, where);
    }

    // Pixels of region in which two images differ by more than tolerance.
    static int mismatches(const wxImage& a, const wxImage& b, const wxRect& region, int tolerance = 8) {
        int count = 0;
        for (int y = region.y; y <= region.GetBottom(); ++y) {
            for (int x = region.x; x <= region.GetRight(); ++x) {
                if (distance(pixelAt(a, x, y), pixelAt(b, x, y)) > tolerance) ++count;
            }
        }
        return count;
    }
    // Pixels of region that differ from the background.
    int inkIn(const wxImage& image, const wxRect& region) const {
        int count = 0;
        for (int y = region.y; y <= region.GetBottom(); ++y) {
            for (int x = region.x; x <= region.GetRight(); ++x) {
                if (distance(pixelAt(image, x, y), background()) > 24) ++count;
            }
        }
        return count;
    }
    // The smallest rectangle holding every pixel of region that differs from
    // the background; empty when there is none.
    wxRect inkBounds(const wxImage& image, const wxRect& region) const {
        wxRect bounds;
        for (int y = region.y; y <= region.GetBottom(); ++y) {
            for (int x = region.x; x <= region.GetRight(); ++x) {
                if (distance(pixelAt(image, x, y), background()) <= 24) continue;
                bounds = bounds.IsEmpty() ? wxRect(x, y, 1, 1) : bounds.Union(wxRect(x, y, 1, 1));
            }
        }
        return bounds;
    }
    // The rows from y0 to y1 that hold a dotted grid line between x0 and x1:
    // a fair share of their pixels in the grid colour, a fair share not.
    std::vector<int> dottedRows(const wxImage& image, int x0, int x1, int y0, int y1) const {
        std::vector<int> rows;
        const int width = x1 - x0 + 1;
        for (int y = y0; y <= y1; ++y) {
            int grid = 0;
            int clear = 0;
            for (int x = x0; x <= x1; ++x) {
                const wxColour c = pixelAt(image, x, y);
                if (distance(c, shadow()) <= 10) ++grid;
                if (distance(c, background()) <= 10) ++clear;
            }
            if (grid >= width / 4 && clear >= width / 4) rows.push_back(y);
        }
        return rows;
    }
    // Runs of rows from y0 to y1 with ink between x0 and x1, as (first, last).
    std::vector<std::pair<int, int>> inkRowRuns(const wxImage& image, int x0, int x1, int y0, int y1) const {
        std::vector<std::pair<int, int>> runs;
        for (int y = y0; y <= y1; ++y) {
            if (inkIn(image, wxRect(x0, y, x1 - x0 + 1, 1)) == 0) continue;
            if (!runs.empty() && runs.back().second == y - 1) {
                runs.back().second = y;
            } else {
                runs.emplace_back(y, y);
            }
        }
        return runs;
    }
    // Runs of rows with ink left of the plot, where the y labels are: the
    // first dot's left part and the x labels kept out.
    std::vector<std::pair<int, int>> yLabelRuns(const wxImage& image) const {
        const wxRect area = plot();
        return inkRowRuns(image, 0, area.x - 5, 0, area.GetBottom() + 3);
    }
    // Pixels of the plot's inside tinted like the line or the fill under it.
    int bluishPixels(const wxImage& image) const {
        const wxRect area = plot();
        int count = 0;
        for (int y = area.y; y < area.GetBottom(); ++y) {
            for (int x = area.x + 1; x <= area.GetRight(); ++x) {
                const wxColour c = pixelAt(image, x, y);
                if (c.Blue() - c.Red() > 20 && c.Blue() > c.Green()) ++count;
            }
        }
        return count;
    }
    // Whether the pixels around (x, y) hold the line: one of them within
    // reach of the line colour.
    static bool lineNear(const wxImage& image, int x, int y, int reach = 3) {
        for (int dy = -reach; dy <= reach; ++dy) {
            if (distance(pixelAt(image, x, y + dy), kLineColour) <= 40) return true;
        }
        return false;
    }

    // The first and the last shown sample, read through the chart's own
    // mapping of the plot's two ends.
    std::pair<int, int> shownRange() const {
        const wxRect area = plot();
        return {chart->indexAtX(area.x), chart->indexAtX(area.x + area.width)};
    }

    // Shows the frame and waits for a paint that had samples and room.
    void showWithSamples(const std::vector<ScanResult>& samples) {
        chart->setData(samples);
        ASSERT_TRUE(qv::test::showAndWait(frame));
        const int last = static_cast<int>(samples.size()) - 1;
        ASSERT_TRUE(pumpUntil([&] { return chart->indexAtX(10000) == last; }));
    }

    void pointerTo(int x, int y) {
        const wxPoint screen = chart->ClientToScreen(wxPoint(x, y));
        simulator.MouseMove(screen);
        ASSERT_TRUE(pumpUntil([&] { return wxGetMousePosition() == screen; }));
        pumpEvents();
    }
    void pressAt(int x, int y) {
        pointerTo(x, y);
        const int before = leftDowns;
        simulator.MouseDown();
        ASSERT_TRUE(pumpUntil([&] { return leftDowns > before; }));
    }
    void releaseAt(int x, int y) {
        pointerTo(x, y);
        const int before = leftUps;
        simulator.MouseUp();
        ASSERT_TRUE(pumpUntil([&] { return leftUps > before; }));
        pumpEvents();
    }
    // A real drag of the left button across the chart, client x to client x.
    void drag(int fromX, int toX, int y = 120) {
        pressAt(fromX, y);
        pointerTo((fromX + toX) / 2, y);
        releaseAt(toX, y);
    }

    wxFrame* frame = nullptr;
    wxLatencyChart* chart = nullptr;
    wxUIActionSimulator simulator;
    int leftDowns = 0;
    int leftUps = 0;
    int capturesLost = 0;
};

// Nine probes: a run of four answered ones, a timeout, one answered probe
// alone, a refusal, a run of two. Highest 35 ms: steps of 10 up to 40.
const std::vector<ScanResult>& knownSamples() {
    static const std::vector<ScanResult> samples = [] {
        std::vector<ScanResult> list = samplesOf({35, 35, 35, 35, -1, 15, -1, 35, 35});
        list[6].status = ProbeStatus::Refused;
        return list;
    }();
    return samples;
}

TEST_F(LatencyChartTest, KnownSamplesPutTheirDotsOnTheirPoints) {
    useTexts("chart.hint_drag=\n");
    chart->setData(knownSamples());
    const wxImage image = paint();
    const Geometry g = geometry(9, 40);
    for (int i = 0; i < 9; ++i) {
        const ScanResult& s = knownSamples()[static_cast<std::size_t>(i)];
        const int y = s.latencyMs < 0 ? g.bottom() : g.y(static_cast<double>(s.latencyMs));
        SCOPED_TRACE(i);
        for (const auto& [dx, dy] : {std::pair{0, 0}, {-2, 0}, {2, 0}, {0, -2}, {0, 2}}) {
            const wxColour c = pixelAt(image, g.x(i) + dx, y + dy);
            EXPECT_LE(distance(c, statusDotColour(s.status)), 2) << colourText(c);
        }
    }
}

TEST_F(LatencyChartTest, KnownSamplesDrawTheLineThroughEveryPointFailedOnesIncluded) {
    useTexts("chart.hint_drag=\n");
    chart->setData(knownSamples());
    const wxImage image = paint();
    const Geometry g = geometry(9, 40);
    std::vector<wxPoint2DDouble> points;
    for (int i = 0; i < 9; ++i) {
        const ScanResult& s = knownSamples()[static_cast<std::size_t>(i)];
        points.emplace_back(g.x(i), s.latencyMs < 0 ? g.bottom() : g.y(static_cast<double>(s.latencyMs)));
    }
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const wxPoint2DDouble middle = segmentMiddle(points, k);
        EXPECT_TRUE(lineNear(image, static_cast<int>(middle.m_x), static_cast<int>(middle.m_y)))
            << "segment " << k << " at " << middle.m_x << "," << middle.m_y;
    }
    // Between equal neighbours the line is flat, two pixels thick.
    const int flatY = g.y(35);
    for (const int x : {70, 100, 120}) {
        EXPECT_LE(distance(pixelAt(image, x, flatY), kLineColour), 8) << x;
        EXPECT_LE(distance(pixelAt(image, x, flatY - 1), kLineColour), 8) << x;
        EXPECT_GT(distance(pixelAt(image, x, flatY - 4), kLineColour), 60) << x;
    }
}

TEST_F(LatencyChartTest, KnownSamplesFillUnderEachRunAndBreakAtFailures) {
    useTexts("chart.hint_drag=\n");
    chart->setData(knownSamples());
    const wxImage image = paint();
    const Geometry g = geometry(9, 40);
    const auto gridRow = [&](int y) {
        for (const double v : {0.0, 10.0, 20.0, 30.0, 40.0}) {
            if (std::abs(y - g.y(v)) <= 1) return true;
        }
        return false;
    };
    const auto tinted = [&](int x, int y) {
        const wxColour c = pixelAt(image, x, y);
        return background().Red() - c.Red() >= 15 && c.Blue() > c.Red();
    };
    // Under the first run and under the last.
    EXPECT_TRUE(tinted((g.x(0) + g.x(1)) / 2, 60));
    EXPECT_TRUE(tinted((g.x(2) + g.x(3)) / 2, 100));
    EXPECT_TRUE(tinted((g.x(7) + g.x(8)) / 2, 80));
    // Nothing under the line where it dips to a failed probe, and nothing
    // around the answered probe that stands alone between two failures.
    for (const int x : {g.x(3) + 6, g.x(5)}) {
        for (int y = 120; y < g.bottom() - 5; ++y) {
            if (gridRow(y)) continue;
            ASSERT_LE(distance(pixelAt(image, x, y), background()), 2)
                << x << "," << y << " " << colourText(pixelAt(image, x, y));
        }
    }
    for (int y = 60; y < 120; ++y) {
        if (gridRow(y)) continue;
        ASSERT_LE(distance(pixelAt(image, g.x(3) + 6, y), background()), 2) << y;
    }
}

TEST_F(LatencyChartTest, KnownSamplesDrawBothAxesAndTheGrid) {
    useTexts("chart.hint_drag=\n");
    chart->setData(knownSamples());
    const wxImage image = paint();
    const Geometry g = geometry(9, 40);
    const wxRect area = plot();

    // The y axis: plain above the line, darkening the fill below it; nothing
    // between it and the labels.
    for (int y = area.y + 1; y < g.y(35) - 6; ++y) {
        EXPECT_LE(distance(pixelAt(image, area.x, y), shadow()), 3) << y;
    }
    for (int y = g.y(35) + 8; y < g.bottom() - 4; ++y) {
        const wxColour axis = pixelAt(image, area.x, y);
        const wxColour fill = pixelAt(image, area.x + 3, y);
        EXPECT_GT(fill.Red() + fill.Green() + fill.Blue() - axis.Red() - axis.Green() - axis.Blue(), 30) << y;
    }
    for (int x = area.x - 4; x < area.x; ++x) {
        // Below the plot the first time label reaches across.
        for (int y = 0; y <= g.bottom() + 3; ++y) {
            if (std::abs(y - g.y(35)) <= 5) continue;  // the first dot
            ASSERT_LE(distance(pixelAt(image, x, y), background()), 2) << x << "," << y;
        }
    }

    // The x axis: solid along the bottom, away from the dots and from where
    // the line touches it.
    for (int x = area.x + 1; x <= area.GetRight(); ++x) {
        bool nearPoint = false;
        for (int i = 0; i < 9; ++i) nearPoint = nearPoint || std::abs(x - g.x(i)) <= 12;
        if (nearPoint) continue;
        EXPECT_LE(distance(pixelAt(image, x, g.bottom()), shadow()), 6) << x;
        EXPECT_LE(distance(pixelAt(image, x, g.bottom() + 1), background()), 2) << x;
    }

    // Dotted grid lines at 10, 20, 30 and 40 ms where nothing is filled.
    EXPECT_EQ(dottedRows(image, g.x(3) + 8, g.x(7) - 8, 0, g.bottom() - 1),
              (std::vector<int>{g.y(40), g.y(30), g.y(20), g.y(10)}));
}

TEST_F(LatencyChartTest, KnownSamplesLabelBothAxes) {
    useTexts("chart.hint_drag=\n");
    chart->setData(knownSamples());
    const wxImage image = paint();
    const Geometry g = geometry(9, 40);
    const wxRect area = plot();

    // One label per grid line, its right edge one gap left of the plot, its
    // middle on the line.
    const auto runs = yLabelRuns(image);
    ASSERT_EQ(runs.size(), 5u);
    const double values[] = {40, 30, 20, 10, 0};
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const int middle = (runs[k].first + runs[k].second) / 2;
        EXPECT_NEAR(middle, g.y(values[k]), 3) << values[k];
        const wxRect ink = inkBounds(image, wxRect(0, runs[k].first, area.x, runs[k].second - runs[k].first + 1));
        EXPECT_LE(ink.GetRight(), area.x - 5) << values[k];
        EXPECT_GE(ink.GetRight(), area.x - 8) << values[k];
    }
    // "0" is narrower than "10".
    const auto labelWidth = [&](std::size_t k) {
        return inkBounds(image, wxRect(0, runs[k].first, area.x - 4, runs[k].second - runs[k].first + 1)).width;
    };
    EXPECT_LT(labelWidth(4), labelWidth(3));

    // Every other sample has its time under it (60 pixels apart at least:
    // 9 samples 42 pixels apart on this width), and nothing is under the
    // others.
    for (int i = 0; i < 7; ++i) {
        if (i % 2 == 1) {
            EXPECT_EQ(inkIn(image, wxRect(g.x(i) - 10, g.bottom() + 4, 21, 20)), 0) << i;
            continue;
        }
        const wxRect ink = inkBounds(image, wxRect(g.x(i) - 20, g.bottom() + 4, 41, 20));
        ASSERT_FALSE(ink.IsEmpty()) << i;
        EXPECT_GE(ink.y, g.bottom() + 4) << i;
        EXPECT_NEAR(ink.x + ink.width / 2.0, g.x(i), 3) << i;
    }
    // The last sample's time, at the plot's right end, is pulled in whole to
    // end at the chart's right edge.
    const int width = chart->GetClientSize().x;
    wxRect last;
    const wxImage expected = referenceText(
        formatTimeLabel(knownSamples()[8].scannedAt), smallFont(),
        [&](wxSize extent) { return wxPoint(width - extent.x, g.bottom() + 4); }, last);
    EXPECT_GT(inkIn(expected, last), 10);
    EXPECT_EQ(mismatches(image, expected, wxRect(g.x(7), last.y, width - g.x(7), last.height)), 0);
}

TEST_F(LatencyChartTest, XLabelsThinOutToOneEverySixtyPixels) {
    // 100 samples on a plot 338 pixels wide: every 18th (6000 / 338 = 17.8
    // rounded up), so that no two labels come closer than 60 pixels.
    chart->setData(samplesOf(std::vector<std::int64_t>(100, 20)));
    const wxImage image = paint();
    const Geometry g = geometry(100, 20);
    std::vector<int> centres;
    int run = -1;
    for (int x = 0; x < chart->GetClientSize().x; ++x) {
        const bool ink = inkIn(image, wxRect(x, g.bottom() + 4, 1, 20)) > 0;
        if (ink && run < 0) run = x;
        // Glyphs of one label are closer than 8 pixels to each other.
        const bool gapAhead = inkIn(image, wxRect(x + 1, g.bottom() + 4, 8, 20)) == 0;
        if (run >= 0 && ink && gapAhead) {
            centres.push_back((run + x) / 2);
            run = -1;
        }
    }
    ASSERT_EQ(centres.size(), 6u);
    for (std::size_t k = 0; k < centres.size(); ++k) {
        EXPECT_NEAR(centres[k], g.x(static_cast<int>(k) * 18), 3) << k;
    }
}

TEST_F(LatencyChartTest, TimeLabelsKeepApartAndInsideTheChart) {
    const wxFont normal = chart->GetFont();
    const wxFont large = normal.Scaled(1.5f);
    for (const wxFont& font : {normal, large}) {
        chart->SetFont(font);
        for (const int width : {160, 300, 400, 640, 1000}) {
            for (const int count : {1, 2, 3, 9, 15, 16, 17, 25, 60, 100, 301, 1000}) {
                SCOPED_TRACE(
                    wxString::Format("%g pt, %d pixels, %d samples", font.GetFractionalPointSize(), width, count)
                        .utf8_string());
                chart->SetSize(width, 200);
                ASSERT_EQ(chart->GetClientSize(), wxSize(width, 200));
                const std::vector<ScanResult> samples = samplesOf(std::vector<std::int64_t>(count, 20));
                chart->setData(samples);
                wxImage image;
                const std::vector<wxLatencyChart::TimeLabel> labels = drawnTimeLabels(image);
                ASSERT_FALSE(labels.empty());
                const wxRect area = plot();
                const Geometry g = geometry(count, 20);

                // The first sample's time under it.
                EXPECT_EQ(labels.front().text, formatTimeLabel(samples.front().scannedAt));
                EXPECT_EQ(labels.front().rect.x + labels.front().rect.width / 2, g.x(0));
                for (std::size_t k = 0; k < labels.size(); ++k) {
                    const wxRect& r = labels[k].rect;
                    SCOPED_TRACE(k);
                    EXPECT_EQ(r.y, area.GetBottom() + 4);
                    EXPECT_GE(r.x, 0);
                    EXPECT_LE(r.GetRight(), width - 1) << "cut at the right edge";
                    if (k + 1 == labels.size()) continue;
                    const wxRect& next = labels[k + 1].rect;
                    EXPECT_LT(r.GetRight() + 1, next.x) << "runs into the next label";
                    // Neighbours at least 60 pixels apart, centre to centre;
                    // only the last may have been pulled in from the edge.
                    if (k + 2 < labels.size()) {
                        EXPECT_GE(next.x + next.width / 2 - (r.x + r.width / 2), 60);
                    }
                }

                // What is drawn under the plot is these labels and nothing
                // else (left of the plot the y axis's "0" reaches down).
                const wxRect band(0, area.GetBottom() + 4, width, 200 - (area.GetBottom() + 4));
                int stray = 0;
                for (int y = band.y; y <= band.GetBottom(); ++y) {
                    for (int x = area.x; x < width; ++x) {
                        if (distance(pixelAt(image, x, y), background()) <= 24) continue;
                        const bool inLabel = std::any_of(labels.begin(), labels.end(),
                                                         [&](const auto& label) { return label.rect.Contains(x, y); });
                        if (!inLabel) ++stray;
                    }
                }
                EXPECT_EQ(stray, 0);
                for (const auto& label : labels) EXPECT_GT(inkIn(image, label.rect.Intersect(band)), 10);
            }
        }
    }
}

TEST_F(LatencyChartTest, GridFollowsTheStepTable) {
    const struct {
        const char* name;
        std::int64_t latency;  // of the one sample shown
        std::int64_t step;
        double top;
    } cases[] = {
        {"max 5", 5, 1, 5},
        {"max 6", 6, 2, 6},
        {"max 137", 137, 50, 150},
        {"a minute", 60000, 15000, 60000},
        {"only a failure", -1, 1, 1},
        {"the largest latency", kInt64Max, kInt64Max / 4, 5.0 * static_cast<double>(kInt64Max / 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chart->setData(samplesOf({c.latency}));
        const wxImage image = paint();
        const Geometry g = geometry(1, c.top);
        const auto lines = static_cast<int>(c.top / static_cast<double>(c.step) + 0.5) + 1;
        std::vector<int> expected;
        for (int k = lines - 1; k >= 1; --k) expected.push_back(g.y(static_cast<double>(k) * c.step));
        // The line at 0 is the x axis, drawn solid over it.
        EXPECT_EQ(dottedRows(image, g.plot.x + 8, g.x(0) - 10, 0, g.bottom() - 1), expected);
        EXPECT_EQ(yLabelRuns(image).size(), static_cast<std::size_t>(lines));
    }
}

TEST_F(LatencyChartTest, OneSampleIsADotInTheMiddleWithOneLabelAndNoLineFillOrHint) {
    useTexts("chart.hint_drag=Drag across the chart to zoom\n");
    chart->setData(samplesOf({13}));
    const wxImage image = paint();
    const Geometry g = geometry(1, 15);
    EXPECT_EQ(g.x(0), plot().x + plot().width / 2);
    EXPECT_LE(distance(pixelAt(image, g.x(0), g.y(13)), statusDotColour(ProbeStatus::Available)), 2);
    EXPECT_EQ(bluishPixels(image), 0);
    const wxRect labels = inkBounds(image, wxRect(plot().x, g.bottom() + 4, plot().width, 20));
    EXPECT_NEAR(labels.x + labels.width / 2.0, g.x(0), 3);
    EXPECT_LT(labels.width, 60);
    const wxRect hintArea(plot().x + plot().width / 2, plot().y, plot().width / 2, 16);
    EXPECT_EQ(inkIn(image, hintArea), 0);
}

TEST_F(LatencyChartTest, OnlyFailedSamplesSitOnTheBottomWithoutLineOrFill) {
    chart->setData({sample(-1, ProbeStatus::Timeout), sample(-1, ProbeStatus::Refused), sample(-1, ProbeStatus::Error),
                    sample(-1, ProbeStatus::Timeout)});
    const wxImage image = paint();
    const Geometry g = geometry(4, 1);
    const ProbeStatus statuses[] = {ProbeStatus::Timeout, ProbeStatus::Refused, ProbeStatus::Error,
                                    ProbeStatus::Timeout};
    for (int i = 0; i < 4; ++i) {
        EXPECT_LE(distance(pixelAt(image, g.x(i) + (i == 3 ? -2 : 2), g.bottom()), statusDotColour(statuses[i])), 2)
            << i;
    }
    EXPECT_EQ(bluishPixels(image), 0);
    // The axis from 0 to 1 ms: two lines, two labels.
    EXPECT_EQ(dottedRows(image, g.x(0) + 8, g.x(1) - 8, 0, g.bottom() - 1), std::vector<int>{g.y(1)});
    EXPECT_EQ(yLabelRuns(image).size(), 2u);
}

TEST_F(LatencyChartTest, AbsurdLatenciesAndInstantsStillMapOntoThePlot) {
    // The top of this axis does not fit a signed 64-bit number; in the
    // sanitizer build any overflow on the way fails the test.
    std::vector<ScanResult> samples = samplesOf({0, kInt64Max, 5, kInt64Max - 1, -1});
    samples[1].scannedAt = kInt64Max;
    samples[2].scannedAt = std::numeric_limits<std::int64_t>::min();
    chart->setData(samples);
    const wxImage image = paint();
    const double top = 5.0 * static_cast<double>(kInt64Max / 4);
    const Geometry g = geometry(5, top);
    const wxColour green = statusDotColour(ProbeStatus::Available);
    EXPECT_LE(distance(pixelAt(image, g.x(0), g.bottom() - 2), green), 2);
    EXPECT_LE(distance(pixelAt(image, g.x(1), g.y(static_cast<double>(kInt64Max))), green), 2);
    EXPECT_EQ(g.y(static_cast<double>(kInt64Max)), 41);
    EXPECT_LE(distance(pixelAt(image, g.x(3), g.y(static_cast<double>(kInt64Max - 1))), green), 2);
    EXPECT_LE(distance(pixelAt(image, g.x(4) - 2, g.bottom()), statusDotColour(ProbeStatus::Timeout)), 2);
    std::vector<int> expected;
    for (int k = 5; k >= 1; --k) expected.push_back(g.y(k * static_cast<double>(kInt64Max / 4)));
    EXPECT_EQ(dottedRows(image, g.x(3) + 8, g.x(4) - 8, 0, g.bottom() - 1), expected);
}

TEST_F(LatencyChartTest, NoSamplesShowOnlyTheNoDataTextCentred) {
    useTexts("chart.no_data=Nothing measured yet\n");
    chart->setData({});
    const wxImage image = paint();
    const wxSize size = chart->GetClientSize();
    wxRect text;
    const wxImage expected = referenceText(
        "Nothing measured yet", chart->GetFont(),
        [size](wxSize extent) { return wxPoint((size.x - extent.x) / 2, (size.y - extent.y) / 2); }, text);
    EXPECT_GT(inkIn(expected, text), 20);
    EXPECT_EQ(mismatches(image, expected, wxRect(wxPoint(0, 0), size)), 0);
}

TEST_F(LatencyChartTest, NoSamplesMeansNoDrag) {
    ASSERT_TRUE(qv::test::showAndWait(frame));
    pressAt(200, 100);
    EXPECT_FALSE(chart->HasCapture());
    releaseAt(300, 100);
    EXPECT_EQ(chart->indexAtX(300), 0);
}

TEST_F(LatencyChartTest, TooSmallToPlotShowsOnlyTheBackgroundAndKeepsThePlotArea) {
    chart->setData(samplesOf({5, 10, 15, 20, 25, 30, 35, 40, 45, 50}));
    paint();
    const int right = plot().GetRight();
    const int beforeResize = chart->indexAtX(right);
    chart->SetSize(60, 40);
    const wxImage image = paint();
    EXPECT_EQ(inkIn(image, wxRect(0, 0, 60, 40)), 0);
    EXPECT_EQ(chart->indexAtX(right), beforeResize);
    EXPECT_EQ(beforeResize, 9);
}

TEST_F(LatencyChartTest, HintTextsComeFromTheTranslatorAtEveryPaint) {
    chart->setData(samplesOf({10, 10, 100, 10, 10, 10, 10, 10, 10, 10}));
    const struct {
        const char* file;
        const char* shown;
    } cases[] = {
        {"chart.hint_drag=Drag across to zoom\n", "Drag across to zoom"},
        {"chart.hint_drag=Zoom\n", "Zoom"},
        {"", "chart.hint_drag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        if (*c.file) {
            useTexts(c.file);
        } else {
            useNoTexts();
        }
        const wxImage image = paint();
        wxRect where;
        const wxImage expected = referenceHint(c.shown, where);
        EXPECT_GT(inkIn(expected, where), 10);
        const wxRect band(plot().x + plot().width / 2, plot().y, plot().width / 2, where.height);
        EXPECT_EQ(mismatches(image, expected, band), 0);
    }
}

TEST_F(LatencyChartTest, TooltipIsFetchedOnceAtConstruction) {
    useTexts("chart.tooltip=Drag to zoom, right-click to reset\n");
    auto* other = new wxLatencyChart(frame, wxID_ANY);
    EXPECT_EQ(other->GetToolTipText(), "Drag to zoom, right-click to reset");
    useTexts("chart.tooltip=Something else\n");
    EXPECT_EQ(other->GetToolTipText(), "Drag to zoom, right-click to reset");
    other->Destroy();
    // The fixture's chart was made without any text: the key itself.
    EXPECT_EQ(chart->GetToolTipText(), "chart.tooltip");
}

TEST_F(LatencyChartTest, OnScreenPaintIsTheDrawnChart) {
    useTexts("chart.hint_drag=\n");
    showWithSamples(knownSamples());
    const wxImage screen = qv::test::captureWindow(chart);
    const wxImage memory = paint();
    ASSERT_EQ(screen.GetSize(), memory.GetSize());
    const wxRect whole(wxPoint(0, 0), memory.GetSize());
    EXPECT_LT(mismatches(screen, memory, whole, 24), whole.width * whole.height / 200);
    // The axis and a dot, exactly.
    EXPECT_LE(distance(pixelAt(screen, plot().x, plot().y + 5), shadow()), 3);
    EXPECT_LE(
        distance(pixelAt(screen, geometry(9, 40).x(4), plot().GetBottom()), statusDotColour(ProbeStatus::Timeout)), 2);
}

const std::vector<ScanResult>& tenSamples() {
    static const std::vector<ScanResult> samples = samplesOf({10, 10, 100, 10, 10, 10, 10, 10, 10, 10});
    return samples;
}

TEST_F(LatencyChartTest, DragZoomsShowsTheBandAndTheZoomedHintAndResetsByRightClick) {
    useTexts("chart.hint_drag=Drag across to zoom\nchart.hint_zoomed=%d of %d shown\n");
    showWithSamples(tenSamples());
    const Geometry g = geometry(10, 100);
    const int probeX = (g.x(3) + g.x(4)) / 2;
    const int clearX = (g.x(5) + g.x(6)) / 2;
    const int probeY = 120;
    const auto banded = [&] {
        const wxImage screen = qv::test::captureWindow(chart);
        const wxColour inside = pixelAt(screen, probeX, probeY);
        return background().Red() - inside.Red() >= 15 && inside.Blue() > inside.Red() &&
               distance(pixelAt(screen, clearX, probeY), background()) <= 3;
    };

    pressAt(g.x(2), probeY);
    EXPECT_TRUE(chart->HasCapture());
    pointerTo(g.x(4), probeY);
    EXPECT_TRUE(pumpUntil(banded)) << "no selection band during the drag";
    releaseAt(g.x(6), probeY);
    EXPECT_FALSE(chart->HasCapture());
    EXPECT_EQ(shownRange(), std::make_pair(2, 6));
    EXPECT_TRUE(pumpUntil([&] { return !banded(); })) << "the band outlived the drag";

    wxRect where;
    const wxImage zoomedHint = referenceHint("5 of 10 shown", where);
    const wxRect band(plot().x + plot().width / 2, plot().y, plot().width / 2, where.height);
    EXPECT_EQ(mismatches(paint(), zoomedHint, band), 0);

    pointerTo(200, probeY);
    simulator.MouseClick(wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(pumpUntil([&] { return shownRange() == std::make_pair(0, 9); }));
    const wxImage dragHint = referenceHint("Drag across to zoom", where);
    EXPECT_EQ(mismatches(paint(), dragHint, band), 0);
}

TEST_F(LatencyChartTest, DoubleClickResetsTheZoom) {
    showWithSamples(tenSamples());
    const Geometry g = geometry(10, 100);
    drag(g.x(6), g.x(2));
    ASSERT_EQ(shownRange(), std::make_pair(2, 6));
    pointerTo(200, 120);
    simulator.MouseDblClick();
    EXPECT_TRUE(pumpUntil([&] { return shownRange() == std::make_pair(0, 9) && leftUps >= 3; }));
    EXPECT_FALSE(chart->HasCapture());
    // The reset also holds while nothing is zoomed.
    simulator.MouseClick(wxMOUSE_BTN_RIGHT);
    pumpEvents();
    EXPECT_EQ(shownRange(), std::make_pair(0, 9));
}

TEST_F(LatencyChartTest, DragsZoomOnlyWhenTheySpanFivePixelsAndTwoSamples) {
    showWithSamples(tenSamples());
    const Geometry g = geometry(10, 100);
    // Samples 3 and 4 meet halfway between their points.
    const int between = static_cast<int>(g.plot.x + 3.5 / 9 * g.plot.width);
    // Two presses in a row lie more than 5 pixels apart, or the toolkit
    // takes them for a double click.
    const struct {
        const char* name;
        int fromX;
        int toX;
        std::pair<int, int> shown;
    } cases[] = {
        {"forward", g.x(2), g.x(6), {2, 6}},
        {"backward", g.x(6), g.x(2), {2, 6}},
        {"five pixels across two samples", between - 2, between + 3, {3, 4}},
        {"both ends on one sample", g.x(3) - 8, g.x(3) + 8, {0, 9}},
        {"four pixels across two samples", between - 2, between + 2, {0, 9}},
        {"past the right end of the window", g.x(5), 430, {5, 9}},
        {"past the left end of the window", g.x(4), -8, {0, 4}},
        {"starting left of the plot", 20, g.x(5), {0, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chart->setData(tenSamples());
        ASSERT_EQ(shownRange(), std::make_pair(0, 9));
        if (c.fromX < plot().x) {
            // A press outside the plot starts no drag; its release lands
            // inside the plot and does nothing.
            pressAt(c.fromX, 120);
            EXPECT_FALSE(chart->HasCapture());
            releaseAt(c.toX, 120);
        } else {
            drag(c.fromX, c.toX);
        }
        EXPECT_FALSE(chart->HasCapture());
        EXPECT_EQ(shownRange(), c.shown);
    }
}

TEST_F(LatencyChartTest, ZoomingInsideAZoomNarrowsTheRange) {
    showWithSamples(tenSamples());
    drag(geometry(10, 100).x(2), geometry(10, 100).x(6));
    ASSERT_EQ(shownRange(), std::make_pair(2, 6));
    ASSERT_TRUE(pumpUntil([&] { return chart->indexAtX(10000) == 6; }));
    // Five shown now: the second to the fourth of them.
    const Geometry zoomed = geometry(5, 100);
    drag(zoomed.x(1), zoomed.x(3));
    EXPECT_EQ(shownRange(), std::make_pair(3, 5));
}

TEST_F(LatencyChartTest, NewDataUnzoomsWithoutEndingADrag) {
    showWithSamples(tenSamples());
    const Geometry g = geometry(10, 100);
    drag(g.x(2), g.x(6));
    ASSERT_EQ(shownRange(), std::make_pair(2, 6));
    pressAt(g.x(1), 120);
    pointerTo(g.x(5), 120);
    chart->setData(tenSamples());
    EXPECT_EQ(shownRange(), std::make_pair(0, 9));
    EXPECT_TRUE(chart->HasCapture());
    releaseAt(g.x(5), 120);
    EXPECT_EQ(shownRange(), std::make_pair(1, 5));
}

TEST_F(LatencyChartTest, LostCaptureEndsTheDragWithoutZooming) {
    showWithSamples(tenSamples());
    const Geometry g = geometry(10, 100);
    pressAt(g.x(2), 120);
    pointerTo(g.x(6), 120);
    ASSERT_TRUE(chart->HasCapture());
    // Hiding the chart breaks its pointer grab: the toolkit takes the
    // capture away and tells the chart.
    chart->Hide();
    ASSERT_TRUE(pumpUntil([&] { return capturesLost == 1; }));
    EXPECT_FALSE(chart->HasCapture());
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    chart->Show();
    releaseAt(g.x(6), 120);
    EXPECT_EQ(shownRange(), std::make_pair(0, 9));
    // No selection band is left behind.
    const wxImage image = paint();
    const wxColour inside = pixelAt(image, (g.x(3) + g.x(4)) / 2, 120);
    EXPECT_LE(distance(inside, background()), 2) << colourText(inside);
}

TEST_F(LatencyChartTest, DestroyedMidDragGivesTheMouseBack) {
    showWithSamples(tenSamples());
    const Geometry g = geometry(10, 100);
    pressAt(g.x(2), 120);
    pointerTo(g.x(6), 120);
    ASSERT_TRUE(chart->HasCapture());
    chart->Destroy();
    chart = nullptr;
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    simulator.MouseUp();
    pumpEvents();
}

}  // namespace
