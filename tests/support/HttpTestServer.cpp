#include "tests/support/HttpTestServer.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace qv::test {
namespace {

constexpr std::size_t kMaxRequest = 64 * 1024;

// Waits for events on fd or for the stop signal; true when fd is ready.
bool waitOn(int fd, short events, const StopSignal& stop) {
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
    PlainChannel(int fd, const StopSignal& stop) : fd_(fd), stop_(stop) {
        char buffer[4096];
        while (request_.find("\r\n\r\n") == std::string::npos && request_.size() < kMaxRequest) {
            if (!waitOn(fd_, POLLIN, stop_)) return;
            const ssize_t received = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (received < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (received <= 0) return;
            request_.append(buffer, static_cast<std::size_t>(received));
        }
    }

    const std::string& request() const override { return request_; }

    bool send(std::string_view bytes) override {
        while (!bytes.empty()) {
            if (!waitOn(fd_, POLLOUT, stop_)) return false;
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    bool pause(std::chrono::milliseconds duration) override { return !stop_.waitFor(duration); }

    void holdOpen() override {
        char buffer[4096];
        while (waitOn(fd_, POLLIN, stop_)) {
            const ssize_t received = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR)) return;
        }
    }

private:
    int fd_;
    const StopSignal& stop_;
    std::string request_;
};

}  // namespace

HttpTestServer::HttpTestServer(ReplyScript script, const std::string& address)
    : script_(std::move(script)),
      acceptor_([this](platform::UniqueFd connection, const StopSignal& stop) { serve(std::move(connection), stop); },
                LoopbackAcceptor::Dispatch::ThreadPerConnection, address) {}

std::vector<std::string> HttpTestServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::size_t HttpTestServer::finishedConnections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

void HttpTestServer::serve(platform::UniqueFd connection, const StopSignal& stop) {
    PlainChannel channel(connection.get(), stop);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(channel.request());
    }
    script_(channel);
    connection.close();
    std::lock_guard<std::mutex> lock(mutex_);
    ++finished_;
}

}  // namespace qv::test
