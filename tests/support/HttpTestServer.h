#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/LoopbackAcceptor.h"
#include "tests/support/ReplyChannel.h"

namespace qv::test {

// A plain HTTP server on a loopback address: each connection runs on its
// own thread, reads the request and then runs the reply script. Keeps every
// request it read. Sends never raise SIGPIPE.
class HttpTestServer {
public:
    explicit HttpTestServer(ReplyScript script, const std::string& address = "127.0.0.1");

    std::uint16_t port() const { return acceptor.port(); }
    std::vector<std::string> requests() const;
    // How many connections have finished their script (the client gone or
    // the script done).
    std::size_t finishedConnections() const;

private:
    void serve(platform::UniqueFd connection, const StopSignal& stop);

    ReplyScript script;
    mutable std::mutex mutex;
    std::vector<std::string> requestLog;
    std::size_t finishedCount = 0;
    LoopbackAcceptor acceptor;  // last: its threads use the members above
};

}  // namespace qv::test
