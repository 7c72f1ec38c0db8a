#pragma once

namespace qv::test {

// Turns wx assertion failures into test failures and sends wx log output to
// stderr, so that no assertion or log dialog can ever open in a test.
void installWxTestHooks();

}  // namespace qv::test
