// The instance name: one holder at a time, free again however the holder
// ends, never inherited by programs it starts, nothing in the file system.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/single_instance.h"
#include "tests/support/NetworkNamespace.h"

using qv::platform::claimInstanceName;
using qv::platform::InstanceClaim;
using qv::platform::UniqueFd;

namespace {

// A name of this test process only, so parallel test programs never meet.
std::string uniqueName(const std::string& stem) { return "QvTest_" + stem + "_" + std::to_string(::getpid()); }

// A child that claims the name, reports the outcome through a pipe and then
// waits to be killed.
pid_t startHolder(const std::string& name, InstanceClaim& outcome) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        UniqueFd holder;
        const char result = static_cast<char>(claimInstanceName(name, holder));
        if (::write(fds[1], &result, 1) != 1) ::_exit(2);
        for (;;) ::pause();
    }
    ::close(fds[1]);
    char result = -1;
    if (pid < 0 || ::read(fds[0], &result, 1) != 1) result = -1;
    ::close(fds[0]);
    outcome = static_cast<InstanceClaim>(result);
    return pid;
}

void killAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

std::string procNetUnix() {
    std::ifstream file("/proc/net/unix");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(InstanceName, OnlyTheFirstClaimHoldsIt) {
    const std::string name = uniqueName("first");
    UniqueFd first;
    ASSERT_EQ(claimInstanceName(name, first), InstanceClaim::Claimed);
    EXPECT_TRUE(first.isOpen());

    UniqueFd second;
    EXPECT_EQ(claimInstanceName(name, second), InstanceClaim::HeldElsewhere);
    EXPECT_FALSE(second.isOpen());

    UniqueFd other;
    EXPECT_EQ(claimInstanceName(uniqueName("other"), other), InstanceClaim::Claimed);
}

TEST(InstanceName, ClosingTheHolderFreesIt) {
    const std::string name = uniqueName("close");
    UniqueFd holder;
    ASSERT_EQ(claimInstanceName(name, holder), InstanceClaim::Claimed);
    holder.close();
    UniqueFd again;
    EXPECT_EQ(claimInstanceName(name, again), InstanceClaim::Claimed);
}

TEST(InstanceName, AnotherProcessSeesItHeldUntilThatProcessIsKilled) {
    const std::string name = uniqueName("killed");
    InstanceClaim childClaim = InstanceClaim::Unavailable;
    const pid_t child = startHolder(name, childClaim);
    ASSERT_GT(child, 0);
    ASSERT_EQ(childClaim, InstanceClaim::Claimed);

    UniqueFd mine;
    EXPECT_EQ(claimInstanceName(name, mine), InstanceClaim::HeldElsewhere);

    killAndReap(child);
    EXPECT_EQ(claimInstanceName(name, mine), InstanceClaim::Claimed);
}

TEST(InstanceName, AProgramStartedByTheHolderDoesNotKeepIt) {
    const std::string name = uniqueName("exec");
    UniqueFd holder;
    ASSERT_EQ(claimInstanceName(name, holder), InstanceClaim::Claimed);
    EXPECT_NE(::fcntl(holder.get(), F_GETFD) & FD_CLOEXEC, 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The child runs sleep (or has failed to); either way its copy of the
    // socket must be gone once the holder lets go.
    for (int i = 0; i < 200; ++i) {
        std::ifstream cmdline("/proc/" + std::to_string(child) + "/cmdline");
        std::string text;
        std::getline(cmdline, text, '\0');
        if (text == "sleep") break;
        ::usleep(10'000);
    }
    holder.close();
    UniqueFd again;
    EXPECT_EQ(claimInstanceName(name, again), InstanceClaim::Claimed);
    killAndReap(child);
}

TEST(InstanceName, IsAnAbstractNameWithNoFile) {
    const std::string name = uniqueName("abstract");
    UniqueFd holder;
    ASSERT_EQ(claimInstanceName(name, holder), InstanceClaim::Claimed);
    // The kernel lists abstract names with a leading "@".
    EXPECT_NE(procNetUnix().find(" @" + name + "\n"), std::string::npos);
    EXPECT_FALSE(std::ifstream(name).good());
    EXPECT_FALSE(std::ifstream("/" + name).good());
}

TEST(InstanceName, NamesThatCannotBeBoundAreUnavailable) {
    struct Case {
        std::string name;
        InstanceClaim expected;
    };
    // The longest name that fits the address (107 bytes after the leading
    // NUL), and one byte more.
    std::string longest = uniqueName("long");
    longest.resize(107, 'q');
    const Case cases[] = {
        {"", InstanceClaim::Unavailable},
        {longest + "q", InstanceClaim::Unavailable},
        {longest, InstanceClaim::Claimed},
    };
    for (const Case& c : cases) {
        UniqueFd holder;
        EXPECT_EQ(claimInstanceName(c.name, holder), c.expected) << "length " << c.name.size();
        EXPECT_EQ(holder.isOpen(), c.expected == InstanceClaim::Claimed);
    }
}

TEST(InstanceName, IsScopedToTheNetworkNamespace) {
    std::string whyNot;
    const auto space = qv::test::NetworkNamespace::create(whyNot);
    if (!space) GTEST_SKIP() << "no network namespace: " << whyNot;

    const std::string name = uniqueName("netns");
    UniqueFd holder;
    ASSERT_EQ(claimInstanceName(name, holder), InstanceClaim::Claimed);
    InstanceClaim inside = InstanceClaim::Unavailable;
    ASSERT_TRUE(space->run([&] {
        UniqueFd there;
        inside = claimInstanceName(name, there);
    }));
    EXPECT_EQ(inside, InstanceClaim::Claimed);
}
