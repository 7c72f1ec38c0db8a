/*
 * Serves scripted HTTP replies over plain loopback connections. For each accepted connection, a
 * channel first reads the request head, which is logged before the script runs and sends its
 * answer through that channel. Socket waits also watch the stop signal, so shutdown can interrupt
 * a silent peer. The mutex guards the log and the finished count, which tests read while
 * connections are being served.
 */
#include "tests/support/HttpTestServer.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace qv::test {
namespace {

constexpr std::size_t kMaxRequest = 64 * 1024;

// Waits for events on fd or for the stop signal; true when fd is ready.
bool waitOn(int fd, short events, const StopSignal& stop) {
    // The stop entry is tested first below, so a stop wins even when the socket is ready too.
    pollfd entries[2] = {{fd, events, 0}, {stop.fd(), POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(entries, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || entries[1].revents != 0) return false;
        return true;
    }
}

class PlainChannel : public ReplyChannel {
public:
    PlainChannel(int fd, const StopSignal& stop) : socketFd(fd), stopSignal(stop) {
        char buffer[4096];
        // Reading ends at the blank line, without waiting for a body. The limit is checked before
        // each read, so 65535 bytes held can still grow by 4096. A stop, error or early close
        // leaves the partial text as the request.
        while (requestText.find("\r\n\r\n") == std::string::npos && requestText.size() < kMaxRequest) {
            if (!waitOn(socketFd, POLLIN, stopSignal)) return;
            const ssize_t received = ::recv(socketFd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (received < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (received <= 0) return;
            requestText.append(buffer, static_cast<std::size_t>(received));
        }
    }

    const std::string& request() const override { return requestText; }

    bool send(std::string_view bytes) override {
        while (!bytes.empty()) {
            if (!waitOn(socketFd, POLLOUT, stopSignal)) return false;
            // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that
            // would end the test process. A partial send is normal: 4096 of 10000 bytes leaves
            // 5904 for the next round.
            const ssize_t sent = ::send(socketFd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    bool pause(std::chrono::milliseconds duration) override { return !stopSignal.waitFor(duration); }

    void holdOpen() override {
        char buffer[4096];
        while (waitOn(socketFd, POLLIN, stopSignal)) {
            const ssize_t received = ::recv(socketFd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR)) return;
        }
    }

private:
    int socketFd;
    const StopSignal& stopSignal;
    std::string requestText;
};

}  // namespace

HttpTestServer::HttpTestServer(ReplyScript script, const std::string& address)
    : script(std::move(script)),
      acceptor([this](platform::UniqueFd connection, const StopSignal& stop) { serve(std::move(connection), stop); },
               LoopbackAcceptor::Dispatch::ThreadPerConnection, address) {}

std::vector<std::string> HttpTestServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex);
    return requestLog;
}

std::size_t HttpTestServer::finishedConnections() const {
    std::lock_guard<std::mutex> lock(mutex);
    return finishedCount;
}

void HttpTestServer::serve(platform::UniqueFd connection, const StopSignal& stop) {
    PlainChannel channel(connection.get(), stop);
    {
        std::lock_guard<std::mutex> lock(mutex);
        requestLog.push_back(channel.request());
    }
    // Runs without the lock, so a script that holds its connection open does not block the
    // accessors.
    script(channel);
    // Closed before counting, so a counted connection has already released its socket.
    connection.close();
    std::lock_guard<std::mutex> lock(mutex);
    ++finishedCount;
}

}  // namespace qv::test
