#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/UniqueFd.h"
#include "tests/support/StopSignal.h"

namespace qv::test {

// A TCP listener on a loopback address and an ephemeral port, with threads
// that accept connections and hand each to a handler: on the accepting
// thread itself (fast; with several accept threads the handler runs
// concurrently) or on a thread of its own. The listening
// socket is made in the constructor, so a server built inside a network
// namespace listens there. stop() (also the destructor) raises the stop
// signal, which handlers must watch, and joins every thread.
class LoopbackAcceptor {
public:
    using Handler = std::function<void(platform::UniqueFd connection, const StopSignal& stop)>;
    enum class Dispatch { OnAcceptThread, ThreadPerConnection };

    LoopbackAcceptor(Handler handler, Dispatch dispatch, const std::string& address = "127.0.0.1",
                     std::uint16_t port = 0, int acceptThreads = 1);
    ~LoopbackAcceptor();
    LoopbackAcceptor(const LoopbackAcceptor&) = delete;
    LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

    std::uint16_t port() const { return boundPort; }
    std::size_t acceptedCount() const { return acceptedConnections.load(); }
    void stop();

private:
    void acceptLoop();

    Handler handler;
    Dispatch dispatch;
    platform::UniqueFd listener;
    std::uint16_t boundPort = 0;
    StopSignal stopSignal;
    std::atomic<std::size_t> acceptedConnections{0};
    std::mutex threadsMutex;
    std::vector<std::thread> connectionThreads;
    std::vector<std::thread> acceptingThreads;
};

}  // namespace qv::test
