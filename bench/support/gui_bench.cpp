#include "bench/support/gui_bench.h"

#include <algorithm>
#include <cstdio>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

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

Timings summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.front(), samples.back()};
}

void pumpEvents() {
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
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int result = 1;
    if (wxTheApp->CallOnInit()) {
        {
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
