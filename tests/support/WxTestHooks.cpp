/*
 * Reports failed wx assertions as googletest failures at the asserting file and line, and replaces
 * wx's log target with one on stderr.
 */
#include "tests/support/WxTestHooks.h"

#include <gtest/gtest.h>
#include <wx/log.h>

namespace qv::test {
namespace {

void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str().data(), line) << "wx assertion \"" << cond.utf8_str().data() << "\" failed in "
                                                 << func.utf8_str().data() << ": " << msg.utf8_str().data();
}

}  // namespace

void installWxTestHooks() {
    wxSetAssertHandler(failOnAssert);
    // SetActiveTarget hands back the old target, which the caller must delete.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::DontCreateOnDemand();
}

}  // namespace qv::test
