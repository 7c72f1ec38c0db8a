// bench-libs: qv_toolkit qv_bench_gui_support
// Figures of the grid control (wxCellView with its default data source) on
// a 1280 x 1024 client area: filling 1000 rows x 16 columns with and without
// an update batch, one full repaint scrolled to the top and to the end, 500
// cell changes with and without a batch, and sorting. The peer is the
// toolkit's own grid (wxGrid) doing the same fill and repaint in the same run.
// Goals: one repaint under 16 ms; a batch of 500 changes costs one repaint.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/utils.h>

#include "bench/support/gui_bench.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"

namespace {

constexpr int kRows = 1000;
constexpr int kColumns = 16;
constexpr int kChanges = 500;
constexpr int kRepaints = 50;
const wxSize kClient(1280, 1024);

using Clock = std::chrono::steady_clock;
using qv::bench::msSince;
using qv::bench::pumpEvents;
using qv::bench::summarise;
using qv::bench::Timings;

double timeMs(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return msSince(start);
}

// Runs the event loop until the window has painted and then stays quiet
// for 100 ms (at most 2 s): the toolkit paints invalidated windows at its
// next frame, so this catches every paint a change caused.
void settle(const std::function<int()>& paints) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    int seen = paints();
    auto quietSince = Clock::now();
    while (Clock::now() < deadline) {
        pumpEvents();
        if (paints() != seen) {
            seen = paints();
            quietSince = Clock::now();
        } else if (seen > 0 && Clock::now() - quietSince > std::chrono::milliseconds(100)) {
            return;
        }
        wxMilliSleep(1);
    }
}

// A grid that counts the full repaints asked of it and the paints it did.
class CountingGrid : public wxCellView {
public:
    explicit CountingGrid(wxWindow* parent) : wxCellView(parent, wxID_ANY) {
        Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        });
    }
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override {
        if (rect == nullptr) ++refreshes;
        wxCellView::Refresh(eraseBackground, rect);
    }
    int refreshes = 0;
    int paints = 0;
};

wxArrayString rowTexts(int row) {
    wxArrayString texts;
    texts.Add(wxString::Format("host-%04d.example.net", row));
    texts.Add(wxString::Format("10.%d.%d.%d", row / 65536 % 256, row / 256 % 256, row % 256));
    for (int c = 2; c < kColumns; ++c) texts.Add(wxString::Format("%d ms", (row * 37 + c * 11) % 997));
    return texts;
}

void addColumns(wxCellViewDefaultDataSource& source) {
    source.addColumn(wxColumn("Host", 180, 0, true));
    source.addColumn(wxColumn("Address", 110, 0, true));
    for (int c = 2; c < kColumns; ++c) {
        wxColumn column(wxString::Format("Service %d", c), 70, 1, true);
        column.setSortType(1);
        source.addColumn(column);
    }
}

// One on-screen repaint: invalidate all and paint now, as the toolkit does
// at the next frame.
Timings repaintOnScreen(wxWindow* window, const std::function<int()>& paints) {
    std::vector<double> samples;
    for (int i = 0; i < kRepaints; ++i) {
        const int before = paints ? paints() : 0;
        const auto start = Clock::now();
        window->Refresh();
        window->Update();
        samples.push_back(msSince(start));
        if (paints && paints() == before) std::fprintf(stderr, "warning: Update() did not paint\n");
    }
    return summarise(samples);
}

Timings drawIntoMemory(wxCellView* grid) {
    std::vector<double> samples;
    wxBitmap bitmap(grid->GetClientSize().x, grid->GetClientSize().y, 24);
    for (int i = 0; i < kRepaints; ++i) {
        wxMemoryDC dc(bitmap);
        grid->PrepareDC(dc);
        const auto start = Clock::now();
        grid->paintContents(dc);
        samples.push_back(msSince(start));
    }
    return summarise(samples);
}

void printStats(const char* what, const Timings& stats) {
    std::printf("  %-44s %8.2f ms median (best %.2f, worst %.2f)\n", what, stats.median, stats.best, stats.worst);
}

void scrollToEnd(wxCellView* grid) {
    wxScrollWinEvent bottom(wxEVT_SCROLLWIN_BOTTOM, 0, wxVERTICAL);
    grid->GetEventHandler()->ProcessEvent(bottom);
    pumpEvents();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::bench::runWithToolkit(argc, argv, [] {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "grid bench", wxPoint(0, 0), wxSize(1400, 1100));
        auto* grid = new CountingGrid(frame);
        const wxSize border = grid->GetSize() - grid->GetClientSize();
        frame->SetClientSize(kClient + border);
        grid->SetSize(kClient + border);
        frame->Show();
        pumpEvents();

        std::printf("grid: %d rows x %d columns, client %dx%d pixels\n", kRows, kColumns, grid->GetClientSize().x,
                    grid->GetClientSize().y);

        // Filling without a batch: every row notifies (scroll bars + repaint).
        auto unbatched = std::make_unique<wxCellViewDefaultDataSource>();
        addColumns(*unbatched);
        grid->setDataSource(unbatched.get());
        grid->refreshes = 0;
        const double fillPlain = timeMs([&] {
            for (int r = 0; r < kRows; ++r) unbatched->addRow(rowTexts(r));
        });
        const int fillPlainRefreshes = grid->refreshes;
        const auto paints = [grid] { return grid->paints; };
        grid->paints = 0;
        settle(paints);
        const int fillPlainPaints = grid->paints;

        // Filling inside one update batch.
        auto source = std::make_unique<wxCellViewDefaultDataSource>();
        addColumns(*source);
        grid->setDataSource(source.get());
        pumpEvents();
        grid->refreshes = 0;
        const double fillBatched = timeMs([&] {
            source->beginUpdate();
            for (int r = 0; r < kRows; ++r) source->addRow(rowTexts(r));
            source->endUpdate();
        });
        const int fillBatchedRefreshes = grid->refreshes;
        grid->paints = 0;
        settle(paints);
        const int fillBatchedPaints = grid->paints;

        std::printf("fill %d x %d\n", kRows, kColumns);
        std::printf("  %-44s %8.2f ms, %d repaint requests, %d paints\n", "without a batch", fillPlain,
                    fillPlainRefreshes, fillPlainPaints);
        std::printf("  %-44s %8.2f ms, %d repaint requests, %d paints\n", "inside beginUpdate/endUpdate", fillBatched,
                    fillBatchedRefreshes, fillBatchedPaints);

        // Full repaints, scrolled to the top and to the end.
        std::printf("one full repaint (goal: under 16 ms)\n");
        const Timings topScreen = repaintOnScreen(grid, paints);
        const Timings topMemory = drawIntoMemory(grid);
        // The scroll range is built from full row heights while rows overlap
        // by a line, so the end of the range shows the last rows over mostly
        // empty background; the last page of rows is measured as well.
        scrollToEnd(grid);
        const Timings endScreen = repaintOnScreen(grid, paints);
        const Timings endMemory = drawIntoMemory(grid);
        int lastPage = 0;
        {
            int unitX = 0;
            int unitY = 0;
            grid->GetScrollPixelsPerUnit(&unitX, &unitY);
            const wxRect lastRow = grid->getRowRect(kRows - 1);
            int startX = 0;
            int startY = 0;
            grid->GetViewStart(&startX, &startY);
            lastPage = startY + (lastRow.GetBottom() - grid->GetClientSize().y) / unitY + 1;
        }
        grid->Scroll(0, lastPage);
        pumpEvents();
        const Timings pageScreen = repaintOnScreen(grid, paints);
        const Timings pageMemory = drawIntoMemory(grid);
        printStats("at the top, on screen (Refresh + Update)", topScreen);
        printStats("at the top, drawing only (memory DC)", topMemory);
        printStats("at the end of the range, on screen", endScreen);
        printStats("at the end of the range, drawing only", endMemory);
        printStats("last page of rows, on screen", pageScreen);
        printStats("last page of rows, drawing only", pageMemory);
        const bool repaintGoal = std::max({topScreen.median, endScreen.median, pageScreen.median}) < 16.0;

        // 500 cell changes, one notification each or one for the batch.
        grid->Scroll(0, 0);
        grid->paints = 0;
        settle(paints);
        auto change = [&](int i) {
            const auto row = static_cast<std::uint32_t>((i * 7) % kRows);
            const auto column = static_cast<std::uint32_t>(i % kColumns);
            source->setCellText(wxString::Format("%d ms", i), row, column);
        };
        grid->refreshes = 0;
        const double changesPlain = timeMs([&] {
            for (int i = 0; i < kChanges; ++i) change(i);
        });
        const int changesPlainRefreshes = grid->refreshes;
        grid->paints = 0;
        settle(paints);
        const int changesPlainPaints = grid->paints;
        grid->refreshes = 0;
        const double changesBatched = timeMs([&] {
            source->beginUpdate();
            for (int i = 0; i < kChanges; ++i) change(i + 1);
            source->endUpdate();
        });
        const int changesBatchedRefreshes = grid->refreshes;
        grid->paints = 0;
        settle(paints);
        const int changesBatchedPaints = grid->paints;
        std::printf("%d cell changes (goal: one repaint for the batch)\n", kChanges);
        std::printf("  %-44s %8.2f ms, %d repaint requests, %d paints\n", "each notifying", changesPlain,
                    changesPlainRefreshes, changesPlainPaints);
        std::printf("  %-44s %8.2f ms, %d repaint requests, %d paints\n", "inside beginUpdate/endUpdate",
                    changesBatched, changesBatchedRefreshes, changesBatchedPaints);
        const bool batchGoal = changesBatchedRefreshes == 1 && changesBatchedPaints == 1;

        // Sorting (the data source's reorder plus its one notification).
        std::printf("sort %d rows\n", kRows);
        std::printf("  %-44s %8.2f ms\n", "text column, ascending", timeMs([&] { source->sort(0, 1); }));
        std::printf("  %-44s %8.2f ms\n", "text column, descending", timeMs([&] { source->sort(0, 2); }));
        std::printf("  %-44s %8.2f ms\n", "numeric column, ascending", timeMs([&] { source->sort(5, 1); }));
        std::printf("  %-44s %8.2f ms\n", "numeric column, descending", timeMs([&] { source->sort(5, 2); }));
        pumpEvents();

        grid->setDataSource(nullptr);
        frame->Destroy();
        pumpEvents();

        // The peer: wxGrid with the same cells, filled in one batch.
        auto* peerFrame = new wxFrame(nullptr, wxID_ANY, "wxGrid peer", wxPoint(0, 0), wxSize(1400, 1100));
        auto* peer = new wxGrid(peerFrame, wxID_ANY);
        peer->CreateGrid(kRows, kColumns);
        const wxSize peerBorder = peer->GetSize() - peer->GetClientSize();
        peerFrame->SetClientSize(kClient + peerBorder);
        peer->SetSize(kClient + peerBorder);
        peerFrame->Show();
        pumpEvents();
        const double peerFill = timeMs([&] {
            peer->BeginBatch();
            for (int r = 0; r < kRows; ++r) {
                const wxArrayString texts = rowTexts(r);
                for (int c = 0; c < kColumns; ++c) peer->SetCellValue(r, c, texts[static_cast<size_t>(c)]);
            }
            peer->EndBatch();
        });
        pumpEvents();
        wxWindow* peerCells = peer->GetGridWindow();
        const Timings peerTop = repaintOnScreen(peerCells, nullptr);
        peer->GoToCell(kRows - 1, 0);
        pumpEvents();
        const Timings peerEnd = repaintOnScreen(peerCells, nullptr);
        const double peerChanges = timeMs([&] {
            peer->BeginBatch();
            for (int i = 0; i < kChanges; ++i) peer->SetCellValue((i * 7) % kRows, i % kColumns, "x");
            peer->EndBatch();
        });
        std::printf("peer: wxGrid, same cells and client size\n");
        std::printf("  %-44s %8.2f ms\n", "fill inside BeginBatch/EndBatch", peerFill);
        printStats("one full repaint at the top, on screen", peerTop);
        printStats("one full repaint at the end, on screen", peerEnd);
        std::printf("  %-44s %8.2f ms\n", "500 cell changes in a batch", peerChanges);
        peerFrame->Destroy();
        pumpEvents();

        // The verdict is printed, not returned: a loaded machine can slow a
        // repaint without anything being wrong with the grid.
        std::printf("goals: repaint under 16 ms: %s; batch of %d changes = one repaint: %s\n",
                    repaintGoal ? "met" : "MISSED", kChanges, batchGoal ? "met" : "MISSED");
    });
}
