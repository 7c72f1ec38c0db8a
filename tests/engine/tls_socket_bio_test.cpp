#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <openssl/bio.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/tls_socket_bio.h"
#include "platform/probe_sockets.h"

namespace {

std::atomic<int> sigpipes{0};

void countSigpipe(int) { ++sigpipes; }

// Counts SIGPIPE instead of ignoring it, for the length of a test.
class SigpipeCounter {
public:
    SigpipeCounter() {
        struct sigaction action {};
        action.sa_handler = countSigpipe;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGPIPE, &action, &saved);
        sigpipes = 0;
    }
    ~SigpipeCounter() { ::sigaction(SIGPIPE, &saved, nullptr); }

private:
    struct sigaction saved {};
};

}  // namespace

TEST(TlsSocketBio, WriteToAClosedPeerFailsWithoutSigpipe) {
    SigpipeCounter counter;
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ::close(pair[1]);
    BIO* bio = newSocketBio(pair[0]);
    ASSERT_NE(bio, nullptr);
    errno = 0;
    EXPECT_LE(BIO_write(bio, "hello", 5), 0);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_FALSE(BIO_should_retry(bio));
    BIO_free(bio);
    EXPECT_EQ(qv::platform::sendNoSignal(pair[0], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_FALSE(qv::platform::sendAll(pair[0], "xy", 2));
    EXPECT_EQ(sigpipes.load(), 0);
    ::close(pair[0]);
    // A plain write does raise it: the counter works.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ::close(pair[1]);
    EXPECT_EQ(::write(pair[0], "x", 1), -1);
    EXPECT_EQ(sigpipes.load(), 1);
    ::close(pair[0]);
}

TEST(TlsSocketBio, ReadsAndWritesTheSocketAndAsksToRetryWhenItWouldBlock) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
    BIO* bio = newSocketBio(pair[0]);
    ASSERT_NE(bio, nullptr);
    char buffer[16];
    // Nothing has been written yet and the socket does not block, so the read fails with a request
    // to retry.
    EXPECT_LT(BIO_read(bio, buffer, sizeof buffer), 0);
    EXPECT_TRUE(BIO_should_retry(bio));
    EXPECT_TRUE(BIO_should_read(bio));

    EXPECT_EQ(BIO_write(bio, "ping", 4), 4);
    EXPECT_EQ(::read(pair[1], buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    EXPECT_EQ(::write(pair[1], "pong", 4), 4);
    EXPECT_EQ(BIO_read(bio, buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "pong");
    EXPECT_EQ(BIO_flush(bio), 1);

    ::close(pair[1]);
    EXPECT_EQ(BIO_read(bio, buffer, sizeof buffer), 0);  // the peer closed
    EXPECT_FALSE(BIO_should_retry(bio));
    BIO_free(bio);  // leaves the socket open: the caller owns it
    EXPECT_EQ(::close(pair[0]), 0);
}
