// The main window's board without a window: the rows and columns a rebuild
// lays out, the row map, what the cells show after a batch, which cells a
// batch changes, the count behind the icon state, and how a header sort is
// followed.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/MonitorBoard.h"
#include "core/Target.h"

namespace {

Target targetOf(const std::string& host, const std::vector<std::string>& services = {"svc"}, bool enabled = true,
                const std::string& group = std::string()) {
    Target target;
    target.hostname = host;
    target.ipAddress = host;
    target.enabled = enabled;
    target.group = group;
    std::uint16_t port = 8000;
    for (const std::string& name : services) target.services.push_back(Service(name, Protocol::TCP, port++, false));
    return target;
}

ScanResult resultOf(const std::string& host, const std::string& service, ProbeStatus status,
                    std::int64_t latencyMs = -1, const std::string& details = std::string()) {
    ScanResult result;
    result.hostname = host;
    result.svcName = service;
    result.protocol = Protocol::TCP;
    result.status = status;
    result.latencyMs = latencyMs;
    result.details = details;
    return result;
}

MonitorBoard::BatchContext at(std::int64_t now, std::int32_t globalMode = 0, std::int64_t period = 30,
                              bool paused = false) {
    return MonitorBoard::BatchContext{now, period, globalMode, paused};
}

// --- The icon state ---------------------------------------------------------

TEST(MonitorBoardTest, IconStateFollowsTheResultsOfEnabledTargetsAndTheirServices) {
    struct Case {
        const char* what;
        std::vector<Target> targets;
        std::vector<ScanResult> results;
        std::int32_t state;
    };
    const Case cases[] = {
        {"no targets", {}, {}, 1},
        {"no results yet", {targetOf("a", {"ssh"})}, {}, 1},
        {"a timeout", {targetOf("a", {"ssh"})}, {resultOf("a", "ssh", ProbeStatus::Timeout)}, 3},
        {"all available",
         {targetOf("a", {"ssh", "web"}), targetOf("b", {"ssh"})},
         {resultOf("a", "ssh", ProbeStatus::Available), resultOf("a", "web", ProbeStatus::Available),
          resultOf("b", "ssh", ProbeStatus::Available)},
         2},
        {"some results missing, the rest available",
         {targetOf("a", {"ssh", "web"})},
         {resultOf("a", "web", ProbeStatus::Available)},
         2},
        {"mixed",
         {targetOf("a", {"ssh"}), targetOf("b", {"ssh", "web"})},
         {resultOf("a", "ssh", ProbeStatus::Available), resultOf("b", "ssh", ProbeStatus::Available),
          resultOf("b", "web", ProbeStatus::Refused)},
         3},
        {"an error", {targetOf("a", {"ssh"})}, {resultOf("a", "ssh", ProbeStatus::Error)}, 3},
        {"only a disabled target has results",
         {targetOf("a", {"ssh"}, false)},
         {resultOf("a", "ssh", ProbeStatus::Timeout)},
         1},
        {"a disabled target's timeout does not count",
         {targetOf("a", {"ssh"}, false), targetOf("b", {"ssh"})},
         {resultOf("a", "ssh", ProbeStatus::Timeout), resultOf("b", "ssh", ProbeStatus::Available)},
         2},
        {"a service the target no longer has",
         {targetOf("a", {"web"})},
         {resultOf("a", "ssh", ProbeStatus::Timeout)},
         1},
        {"a removed target", {targetOf("b", {"ssh"})}, {resultOf("a", "ssh", ProbeStatus::Timeout)}, 1},
        {"a later result of a probe replaces its earlier one",
         {targetOf("a", {"ssh"})},
         {resultOf("a", "ssh", ProbeStatus::Timeout), resultOf("a", "ssh", ProbeStatus::Available)},
         2},
        {"two targets of one host name both count",
         {targetOf("a", {"ssh"}), targetOf("a", {"ssh"}, false), targetOf("a", {"web"})},
         {resultOf("a", "web", ProbeStatus::Refused)},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Results arriving in a batch, and the same results loaded before a
        // rebuild, give one state.
        MonitorBoard arriving;
        arriving.rebuild(c.targets, {});
        arriving.applyResults(c.targets, c.results, at(100));
        EXPECT_EQ(arriving.iconState(false), c.state);
        EXPECT_EQ(arriving.iconState(true), 4);

        MonitorBoard loaded;
        loaded.loadResults(c.results);
        loaded.rebuild(c.targets, {});
        EXPECT_EQ(loaded.iconState(false), c.state);
    }
}

TEST(MonitorBoardTest, IconStateFollowsATargetSwitchedOffWithoutARebuild) {
    std::vector<Target> targets = {targetOf("a", {"ssh"}), targetOf("b", {"ssh"})};
    MonitorBoard board;
    board.rebuild(targets, {});
    board.applyResults(
        targets, {resultOf("a", "ssh", ProbeStatus::Timeout), resultOf("b", "ssh", ProbeStatus::Available)}, at(100));
    ASSERT_EQ(board.iconState(false), 3);
    targets[0].enabled = false;
    board.recount(targets);
    EXPECT_EQ(board.iconState(false), 2);
    targets[0].enabled = true;
    board.recount(targets);
    EXPECT_EQ(board.iconState(false), 3);
}

// --- Rows -------------------------------------------------------------------

TEST(MonitorBoardTest, TargetIndexForRowReadsTheRowMap) {
    const std::vector<Target> targets = {targetOf("x", {"s"}, true, "g"), targetOf("y"),
                                         targetOf("z", {"s"}, true, "g")};
    MonitorBoard board;
    MonitorBoard::Layout layout;
    layout.showGroups = true;
    board.rebuild(targets, layout);
    ASSERT_EQ(board.rowTargets(), std::vector<std::int32_t>({-1, 0, 2, -1, 1}));
    const std::pair<int, int> cases[] = {{-5, -1}, {-1, -1}, {0, -1}, {1, 0},    {2, 2},
                                         {3, -1},  {4, 1},   {5, -1}, {1000, -1}};
    for (const auto& [row, index] : cases) EXPECT_EQ(board.targetIndexForRow(row), index) << row;
}

}  // namespace
