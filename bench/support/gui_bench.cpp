/*
 * Brings up wxWidgets around a benchmark body, turns its event loop by hand and reduces timing
 * samples to three figures. runWithToolkit activates an event loop without running it; pumpEvents
 * finds it as the active loop and dispatches from it, and showAndWaitForPaint relies on that to
 * get its paint event delivered. The window helpers therefore belong inside the body, on the
 * thread that started the toolkit.
 */
#include "bench/support/gui_bench.h"

#include <algorithm>
#include <cstdio>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/grid.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace qv::bench {
namespace {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy. With an even count the upper middle sample is the median: of 200 samples,
// index 100.
Timings summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.front(), samples.back()};
}

void showAndWaitForPaint(wxWindow& topLevel, wxWindow& painted) {
    bool paintedOnce = false;
    const auto watch = [&paintedOnce](wxPaintEvent& event) {
        paintedOnce = true;
        // Lets the window's own paint handler run as well; otherwise this one would replace it.
        event.Skip();
    };
    painted.Bind(wxEVT_PAINT, watch);
    topLevel.Show();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!paintedOnce && std::chrono::steady_clock::now() < deadline) {
        pumpEvents();
        if (!paintedOnce) wxMilliSleep(1);
    }
    // The handler refers to a local variable, so it must be gone before this function returns.
    painted.Unbind(wxEVT_PAINT, watch);
    pumpEvents();
}

void fillGridPeer(wxGrid& peer, const std::vector<Target>& targets, int services, bool autoSize) {
    peer.BeginBatch();
    if (peer.GetNumberRows() > 0) peer.DeleteRows(0, peer.GetNumberRows());
    peer.AppendRows(static_cast<int>(targets.size()));
    for (std::size_t r = 0; r < targets.size(); ++r) {
        const auto row = static_cast<int>(r);
        peer.SetCellValue(row, 0, wxString::FromUTF8(targets[r].hostname));
        peer.SetCellValue(row, 1, wxString::FromUTF8(targets[r].ipAddress));
        for (int c = 0; c < services; ++c) peer.SetCellValue(row, 2 + c, "n/a");
    }
    if (autoSize) peer.AutoSizeColumns(false);
    peer.EndBatch();
    // Repaints now, so that the caller's timing includes it.
    peer.GetGridWindow()->Update();
}

void pumpEvents() {
    // The limit ends the call even if idle handlers queue new work every round.
    for (int i = 0; i < 200; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        while (loop != nullptr && loop->Pending()) loop->Dispatch();
        wxTheApp->ProcessIdle();
        if ((loop == nullptr || !loop->Pending()) && !wxTheApp->HasPendingEvents()) break;
    }
}

int runWithToolkit(int argc, char** argv, const std::function<void()>& body) {
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot initialise wxWidgets: is there a display?\n");
        return 1;
    }
    // SetActiveTarget hands back the previous target, which the caller then owns.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int result = 1;
    if (wxTheApp->CallOnInit()) {
        {
            // This scope ends the loop before OnExit and the toolkit's cleanup.
            wxEventLoop loop;
            wxEventLoopActivator activate(&loop);
            body();
        }
        wxTheApp->OnExit();
        result = 0;
    }
    wxEntryCleanup();
    return result;
}

}  // namespace qv::bench
