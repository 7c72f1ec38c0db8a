// ctest-labels: unit net
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>

#include "platform/probe_sockets.h"
#include "tests/support/ClosedTcpPort.h"
#include "tests/support/NeverAcceptingListener.h"
#include "tests/support/TcpTestListener.h"
#include "tests/support/UdpTestResponder.h"

using namespace qv::platform;

namespace {

long long millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(ProbeSockets, ResolvesLiteralsWithThePort) {
    sockaddr_in address{};
    ASSERT_TRUE(resolveIPv4Endpoint("127.0.0.1", 8080, SOCK_STREAM, address));
    EXPECT_EQ(address.sin_family, AF_INET);
    EXPECT_EQ(ntohs(address.sin_port), 8080);
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
    ASSERT_TRUE(resolveIPv4Endpoint("localhost", 53, SOCK_DGRAM, address));
    EXPECT_EQ(ntohs(address.sin_port), 53);
    EXPECT_FALSE(resolveIPv4Endpoint("::1", 80, SOCK_STREAM, address));
}

TEST(ProbeSockets, ConnectSaysHowAndWithWhichErrnoItFailed) {
    auto connectTo = [](std::uint16_t port, int timeoutMs) {
        sockaddr_in address{};
        EXPECT_TRUE(resolveIPv4Endpoint("127.0.0.1", port, SOCK_STREAM, address));
        UniqueFd socket = openSocket(SOCK_STREAM, IPPROTO_TCP);
        EXPECT_TRUE(socket.isOpen());
        return connectWithin(socket.get(), address, timeoutMs);
    };
    qv::test::TcpTestListener listener;
    EXPECT_EQ(connectTo(listener.port(), 5000).outcome, ConnectOutcome::Connected);

    qv::test::ClosedTcpPort closed;
    const ConnectResult refused = connectTo(closed.port(), 5000);
    EXPECT_NE(refused.outcome, ConnectOutcome::Connected);  // at once on loopback, or after the wait
    EXPECT_EQ(refused.error, ECONNREFUSED);

    qv::test::NeverAcceptingListener never;
    const auto start = std::chrono::steady_clock::now();
    const ConnectResult expired = connectTo(never.port(), 200);
    EXPECT_EQ(expired.outcome, ConnectOutcome::FailedWaiting);
    EXPECT_EQ(expired.error, EINPROGRESS);
    EXPECT_GE(millisecondsSince(start), 199);

    sockaddr_in broadcast{};
    ASSERT_TRUE(resolveIPv4Endpoint("255.255.255.255", 80, SOCK_STREAM, broadcast));
    UniqueFd socket = openSocket(SOCK_STREAM, IPPROTO_TCP);
    const ConnectResult local = connectWithin(socket.get(), broadcast, 5000);
    EXPECT_EQ(local.outcome, ConnectOutcome::FailedAtOnce);
    EXPECT_EQ(local.error, ENETUNREACH);
}

TEST(ProbeSockets, SendTimeoutIsATimeval) {
    UniqueFd socket = openSocket(SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_TRUE(socket.isOpen());
    ASSERT_TRUE(setSendTimeout(socket.get(), 2750));
    timeval value{};
    socklen_t length = sizeof value;
    ASSERT_EQ(::getsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &value, &length), 0);
    EXPECT_EQ(value.tv_sec, 2);
    EXPECT_NEAR(value.tv_usec, 750000, 10000);     // the kernel keeps it in clock ticks
    ASSERT_TRUE(setSendTimeout(socket.get(), 0));  // never "forever"
    ASSERT_EQ(::getsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &value, &length), 0);
    EXPECT_EQ(value.tv_sec, 0);
    EXPECT_GT(value.tv_usec, 0);
    // A receive's wait leaves the socket's own receive timeout alone.
    char buffer[4];
    EXPECT_EQ(receiveWithin(socket.get(), buffer, sizeof buffer, 1), -1);
    ASSERT_EQ(::getsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &value, &length), 0);
    EXPECT_EQ(value.tv_sec, 0);
    EXPECT_EQ(value.tv_usec, 0);
}

TEST(ProbeSockets, ReceiveWaitsAtMostItsTimeout) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair), 0);
    UniqueFd mine(pair[0]);
    UniqueFd peer(pair[1]);
    char buffer[8];
    for (int timeoutMs : {0, -5}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(receiveWithin(mine.get(), buffer, sizeof buffer, timeoutMs), -1);
        EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
        EXPECT_LT(millisecondsSince(start), 50);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(receiveWithin(mine.get(), buffer, sizeof buffer, 120), -1);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    EXPECT_GE(millisecondsSince(start), 119);
    ASSERT_EQ(sendNoSignal(peer.get(), "abc", 3), 3);
    EXPECT_EQ(receiveWithin(mine.get(), buffer, sizeof buffer, 1000), 3);
    // What is already waiting is taken even without time to wait.
    ASSERT_EQ(sendNoSignal(peer.get(), "de", 2), 2);
    EXPECT_EQ(receiveWithin(mine.get(), buffer, sizeof buffer, 0), 2);
}

TEST(ProbeSockets, ReceiveReturnsWhatArrivesDuringTheWaitAndTheEnd) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
    UniqueFd mine(pair[0]);
    UniqueFd peer(pair[1]);
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sendNoSignal(peer.get(), "late", 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer.close();
    });
    char buffer[8];
    EXPECT_EQ(receiveWithin(mine.get(), buffer, sizeof buffer, 5000), 4);
    EXPECT_EQ(receiveWithin(mine.get(), buffer, sizeof buffer, 5000), 0);  // the peer closed
    sender.join();
}

TEST(ProbeSockets, ReceiveReportsAnErrorOfTheSocketAtOnce) {
    // A connected UDP socket learns of the ICMP port-unreachable its request
    // drew; the receive returns that error instead of waiting out its time.
    sockaddr_in closed{};
    ASSERT_TRUE(resolveIPv4Endpoint("127.0.0.1", qv::test::unusedUdpPort(), SOCK_DGRAM, closed));
    UniqueFd socket = openSocket(SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_TRUE(connectDatagram(socket.get(), closed));
    ASSERT_EQ(sendNoSignal(socket.get(), "?", 1), 1);
    char buffer[8];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(receiveWithin(socket.get(), buffer, sizeof buffer, 5000), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
    EXPECT_LT(millisecondsSince(start), 4000);
}

TEST(ProbeSockets, AnOpenedSocketsOwnerClosesItOnceAndMoves) {
    UniqueFd first = openSocket(SOCK_STREAM, IPPROTO_TCP);
    ASSERT_TRUE(first.isOpen());
    const int fd = first.get();
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.isOpen());
    EXPECT_EQ(second.get(), fd);
    second = UniqueFd();
    EXPECT_FALSE(second.isOpen());
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed
    EXPECT_EQ(errno, EBADF);
}
