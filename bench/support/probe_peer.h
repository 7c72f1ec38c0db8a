#pragma once

// A TCP peer for the probes of a benchmark that runs the real program: the
// same port on one or many local addresses, served by one thread through
// epoll so that thousands of short connections a second are taken as fast
// as they come. A connection is either closed as soon as it is accepted
// (what a TCP connect probe needs) or read to the end of its request head,
// answered "HTTP/1.1 200 OK" and closed (an HTTP GET probe).
//
// The listening sockets are made in listen(), so a peer made on a thread
// inside a network namespace listens there, whichever thread serves it.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/UniqueFd.h"

namespace qv::bench {

class ProbePeer {
public:
    enum class Reply { CloseAtOnce, HttpOk };

    // Listens on every address (IPv4 literals) at one port: the given one,
    // or with 0 a port the first address has free, tried on the others too
    // (a few other ports are tried when one of them has it taken). Null
    // with the reason in error when that fails.
    static std::unique_ptr<ProbePeer> listen(Reply reply, const std::vector<std::string>& addresses, std::uint16_t port,
                                             std::string& error);
    ~ProbePeer();
    ProbePeer(const ProbePeer&) = delete;
    ProbePeer& operator=(const ProbePeer&) = delete;

    // Starts the serving thread; the destructor stops and joins it.
    void start();

    std::uint16_t port() const { return boundPort; }

private:
    ProbePeer(Reply reply, std::vector<platform::UniqueFd> listeners, std::uint16_t port, platform::UniqueFd epoll,
              platform::UniqueFd wake);
    void serve();
    void acceptAll(int listener);
    // Reads what the client sent; true when the connection is done with.
    bool readRequest(int fd);

    Reply reply;
    std::vector<platform::UniqueFd> listeners;
    std::uint16_t boundPort;
    platform::UniqueFd epoll;
    platform::UniqueFd wake;                        // an eventfd that ends the serving thread
    std::unordered_map<int, std::string> requests;  // HTTP connections still being read, by descriptor
    std::thread server;
};

}  // namespace qv::bench
