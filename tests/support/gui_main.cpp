// Main of the window tests: a private environment, a private X server, one
// wxApp for the whole program with an active event loop, and wx's assertions
// and log output routed away from any dialog.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include "tests/support/TestEnvironment.h"
#include "tests/support/WxTestHooks.h"
#include "tests/support/XServer.h"

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override {
        qv::test::installWxTestHooks();
        wxInitAllImageHandlers();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
    qv::test::setUpPrivateEnvironment();
    testing::InitGoogleTest(&argc, argv);

    // Keep the desktop's services out of the tests: no accessibility bus,
    // settings in memory, X11 only.
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("GTK_THEME");

    qv::test::XServer server;
    std::string error;
    if (!server.start(error)) {
        std::fprintf(stderr, "cannot start a private X server: %s\n", error.c_str());
        return 1;
    }

    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot initialise wxWidgets on %s\n", server.display().c_str());
        return 1;
    }
    int result = 1;
    if (wxTheApp->CallOnInit()) {
        {
            wxEventLoop loop;
            wxEventLoopActivator activate(&loop);
            result = RUN_ALL_TESTS();
        }
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    server.stop();
    qv::test::tearDownPrivateEnvironment();
    return result;
}
