#pragma once

// An event sink for the scan scheduler's tests: it records the scan events in
// the order they are delivered, 'S' started, 'R' results, 'F' finished, and
// on each results event takes the waiting results when asked to, as the main
// window does. deliver() processes what the engine queued so far, on the
// calling thread. Header-only, for the tests that link the engine.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/event.h>

#include "core/ScanResult.h"
#include "engine/scan_events.h"

namespace qv::test {

class ScanEventRecorder : public wxEvtHandler {
public:
    ScanEventRecorder() {
        Bind(wxEVT_SCAN_STARTED, [this](wxThreadEvent& event) { record('S', event); });
        Bind(wxEVT_SCAN_RESULTS, [this](wxThreadEvent& event) {
            record('R', event);
            if (takeResults) {
                for (ScanResult& result : takeResults()) results.push_back(std::move(result));
            }
        });
        Bind(wxEVT_SCAN_FINISHED, [this](wxThreadEvent& event) { record('F', event); });
    }

    // Through the application object: a handler's own ProcessPendingEvents
    // must not be called when it has nothing pending. The console base class,
    // as the engine's tests link no GUI library.
    void deliver() {
        wxAppConsole* app = wxAppConsole::GetInstance();
        while (app->HasPendingEvents()) app->ProcessPendingEvents();
    }

    std::size_t count(char kind) const {
        std::size_t n = 0;
        for (char c : sequence) n += c == kind ? 1 : 0;
        return n;
    }

    std::function<std::vector<ScanResult>()> takeResults;  // called on each results event when set
    std::string sequence;
    std::vector<ScanResult> results;  // what takeResults gave, in order
    std::vector<int> ids;             // the id of every event

private:
    void record(char kind, wxThreadEvent& event) {
        sequence.push_back(kind);
        ids.push_back(event.GetId());
    }
};

}  // namespace qv::test
