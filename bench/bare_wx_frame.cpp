// The peer of the start-up and event-loop benchmarks: a wx program that
// shows one empty 800 x 600 frame titled "Bare frame" and does nothing else.
// The benchmarks start it next to the real program and measure both the same
// way, so the difference between the two is what the program's own work
// costs.
#include <wx/app.h>
#include <wx/frame.h>

namespace {

class BareFrameApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare frame", wxDefaultPosition, wxSize(800, 600));
        frame->Centre();
        frame->Show(true);
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(BareFrameApp);
