#include <gtest/gtest.h>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/socket_layer.h"

TEST(SocketLayer, StartIgnoresSigpipeSoAWriteToAClosedPeerFailsWithEpipe) {
    ASSERT_TRUE(qv::platform::startSocketLayer());
    ASSERT_TRUE(qv::platform::startSocketLayer());  // twice is fine
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ::close(pair[1]);
    errno = 0;
    EXPECT_EQ(::write(pair[0], "x", 1), -1);  // would end the process if SIGPIPE were not ignored
    EXPECT_EQ(errno, EPIPE);
    ::close(pair[0]);
    qv::platform::stopSocketLayer();
}
