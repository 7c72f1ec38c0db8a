// Main of the tests that need no windows: a private environment, the wx base
// library initialised (settings and strings use it) and wx's assertions and
// log output routed away from any dialog.
#include <gtest/gtest.h>
#include <wx/init.h>

#include "tests/support/TestEnvironment.h"
#include "tests/support/WxTestHooks.h"

int main(int argc, char** argv) {
    qv::test::setUpPrivateEnvironment();
    testing::InitGoogleTest(&argc, argv);
    int result = 1;
    {
        wxInitializer wx;
        if (!wx.IsOk()) {
            std::fprintf(stderr, "cannot initialise wxWidgets\n");
            return 1;
        }
        qv::test::installWxTestHooks();
        result = RUN_ALL_TESTS();
    }
    qv::test::tearDownPrivateEnvironment();
    return result;
}
