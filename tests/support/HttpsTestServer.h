#pragma once

#include <cstdint>
#include <mutex>
#include <openssl/types.h>
#include <string>
#include <vector>

#include "tests/support/LoopbackAcceptor.h"
#include "tests/support/ReplyChannel.h"
#include "tests/support/TestCertificate.h"

namespace qv::test {

// An HTTPS server on a loopback address presenting a given certificate:
// each connection runs on its own thread, completes the TLS handshake,
// reads the request and runs the reply script. Keeps the requests and the
// server name each client asked for (empty when it sent none). Its threads
// block SIGPIPE, so a client that leaves never ends the test process.
class HttpsTestServer {
public:
    HttpsTestServer(const TestCertificate& certificate, ReplyScript script, const std::string& address = "127.0.0.1");
    ~HttpsTestServer();

    std::uint16_t port() const { return acceptor.port(); }
    std::vector<std::string> requests() const;
    std::vector<std::string> serverNames() const;
    // Connections whose handshake failed (the client rejected us, or left).
    std::size_t failedHandshakes() const;

private:
    void serve(platform::UniqueFd connection, const StopSignal& stop);

    SSL_CTX* serverContext;
    ReplyScript script;
    mutable std::mutex mutex;
    std::vector<std::string> requestLog;
    std::vector<std::string> serverNameLog;
    std::size_t failedHandshakeCount = 0;
    LoopbackAcceptor acceptor;  // last: its threads use the members above
};

}  // namespace qv::test
