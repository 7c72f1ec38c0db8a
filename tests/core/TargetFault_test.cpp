// The checks an import makes of its targets before anything changes: the
// first target at fault, in list order, and what is wrong with it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Service.h"
#include "core/Target.h"
#include "core/TargetFault.h"

namespace {

using namespace std::string_literals;
using Kind = TargetFault::Kind;

// Name and port are the two things the cases vary; the protocol is TCP throughout, so a twin name
// is never excused by different protocols.
Service tcp(const std::string& name, std::uint16_t port) { return Service(name, Protocol::TCP, port, false); }

// The default list gives each target one service named SSH. Cases with several such targets thus
// also show that a service name may repeat from one target to the next.
Target target(const std::string& host, std::vector<Service> services = {tcp("SSH", 22)}) {
    Target result;
    result.hostname = host;
    result.services = std::move(services);
    return result;
}

// Targets are judged one after the other, and within a target a control character comes before
// twin service names, and those before a host name already used. So for hosts a, b with service S
// twice, and a again, the answer is index 1 with TwinServiceName, not the shared name at index 2.
TEST(TargetFault, FirstTargetAtFaultAndWhy) {
    // Mirrors the three fields of TargetFault that are compared. The service is empty for the two
    // kinds that concern the host name.
    struct Expected {
        Kind kind;
        std::size_t index;
        std::string service;
    };
    // For a shared host name the index is that of the later target. For twin services the name is
    // the one whose repeat comes first: B, A, A, B gives A.
    const struct {
        const char* name;
        std::vector<Target> targets;
        // Without a value the list must pass as sound.
        std::optional<Expected> fault;
    } cases[] = {
        {"no targets", {}, std::nullopt},
        {"sound targets",
         {target("127.0.0.1"), target("::1", {tcp("SSH", 22), tcp("Web", 80)}), target("b\xc3\xbc.example")},
         std::nullopt},
        {"one service name on two targets", {target("a"), target("b")}, std::nullopt},
        {"names that differ in letter case or blanks",
         {target("a", {tcp("SSH", 22), tcp("ssh", 2222), tcp("SSH ", 2223)}), target("A")},
         std::nullopt},
        {"NUL names that agree up to the NUL",
         {target("127.0.0.1\0one"s), target("127.0.0.1\0two"s)},
         Expected{Kind::ControlCharacterInHostname, 0, ""}},
        {"a control character in the second target",
         {target("a"), target("b\x7f"), target("c\t")},
         Expected{Kind::ControlCharacterInHostname, 1, ""}},
        {"a C1 control", {target("a\xc2\x85")}, Expected{Kind::ControlCharacterInHostname, 0, ""}},
        {"one service name on two ports",
         {target("a"), target("b", {tcp("Web", 80), tcp("SSH", 22), tcp("SSH", 2222)})},
         Expected{Kind::TwinServiceName, 1, "SSH"}},
        {"one service twice",
         {target("a", {tcp("SSH", 22), tcp("SSH", 22)})},
         Expected{Kind::TwinServiceName, 0, "SSH"}},
        {"the name that repeats first",
         {target("a", {tcp("B", 2), tcp("A", 1), tcp("A", 3), tcp("B", 4)})},
         Expected{Kind::TwinServiceName, 0, "A"}},
        {"names with a NUL",
         {target("a", {tcp("x\0y"s, 1), tcp("x\0y"s, 2)})},
         Expected{Kind::TwinServiceName, 0, "x\0y"s}},
        {"names that differ after a NUL", {target("a", {tcp("x\0y"s, 1), tcp("x\0z"s, 2)})}, std::nullopt},
        {"a shared host name",
         {target("a"), target("127.0.0.1"), target("127.0.0.1")},
         Expected{Kind::SharedHostname, 2, ""}},
        {"the earlier fault wins",
         {target("a"), target("b", {tcp("S", 1), tcp("S", 2)}), target("a")},
         Expected{Kind::TwinServiceName, 1, "S"}},
        {"a shared name found before a later control character",
         {target("a"), target("a"), target("c\n")},
         Expected{Kind::SharedHostname, 1, ""}},
        {"a control character before twin services on one target",
         {target("a\x01", {tcp("S", 1), tcp("S", 2)})},
         Expected{Kind::ControlCharacterInHostname, 0, ""}},
        {"twin services before a shared name on one target",
         {target("a"), target("a", {tcp("S", 1), tcp("S", 2)})},
         Expected{Kind::TwinServiceName, 1, "S"}},
    };
    for (const auto& c : cases) {
        // Adds the name of the case to a failure message, since the checks in the loop share the
        // same lines.
        SCOPED_TRACE(c.name);
        const std::optional<TargetFault> fault = TargetFault::firstIn(c.targets);
        // Has to come before the fields are read: if just one side held a value, reading the other
        // would be undefined. A mismatch ends the whole test, so later cases do not run.
        ASSERT_EQ(fault.has_value(), c.fault.has_value());
        if (!fault) continue;
        EXPECT_EQ(fault->kind, c.fault->kind);
        EXPECT_EQ(fault->targetIndex, c.fault->index);
        // Compared as full strings, so a name such as x, NUL, y must come back with the part after
        // the NUL.
        EXPECT_EQ(fault->serviceName, c.fault->service);
    }
}

}  // namespace
