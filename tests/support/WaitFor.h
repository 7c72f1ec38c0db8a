#pragma once

#include <chrono>
#include <functional>

namespace qv::test {

// Polls a condition every millisecond or so until it holds or the deadline
// passes; returns the condition's last value. For threads of the code under
// test, not for window events (see GuiTest.h, which also pumps the loop).
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace qv::test
