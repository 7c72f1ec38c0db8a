/*
 * Serves HTTPS to test clients by driving OpenSSL over non-blocking sockets. The acceptor runs
 * serve() on a thread for each connection; it completes the handshake, lets a TlsChannel read the
 * request, logs it and hands the channel to the script. Handshakes, reads and writes go through
 * runTls, which also watches the stop signal, so stopping the server ends a connection that waits
 * for its client. The mutex guards the logs and the failure count, which the connection threads
 * share with the test.
 */
#include "tests/support/HttpsTestServer.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>

namespace qv::test {
namespace {

constexpr std::size_t kMaxRequest = 64 * 1024;
constexpr int kLongestWaitMs = 10000;

// Runs one TLS operation on a non-blocking socket to its end, waiting while
// it asks to; gives up when the server stops or a wait takes too long.
template <typename Operation>
int runTls(SSL* ssl, int fd, const StopSignal& stop, Operation operation) {
    for (;;) {
        // SSL_get_error also looks at this thread's error queue, so an entry left by an earlier
        // call could make a mere wait look like a failure.
        ERR_clear_error();
        const int result = operation();
        if (result > 0) return result;
        // TLS may have to read in order to write, or the reverse, so the event to wait for comes
        // from OpenSSL and not from the kind of operation.
        short events = 0;
        switch (SSL_get_error(ssl, result)) {
            case SSL_ERROR_WANT_READ: events = POLLIN; break;
            case SSL_ERROR_WANT_WRITE: events = POLLOUT; break;
            default: return result;
        }
        pollfd entries[2] = {{fd, events, 0}, {stop.fd(), POLLIN, 0}};
        const int ready = ::poll(entries, 2, kLongestWaitMs);
        if (ready < 0 && errno == EINTR) continue;
        // A timeout (ready is 0), a failed poll and a raised stop signal all give -1, which
        // callers treat like a failed operation. The limit is per wait, so an operation that waits
        // twice can take longer than 10 seconds.
        if (ready <= 0 || entries[1].revents != 0) return -1;
    }
}

// Borrows the session and the socket; serve() frees the session only after the script has
// returned.
class TlsChannel : public ReplyChannel {
public:
    TlsChannel(SSL* ssl, int fd, const StopSignal& stop) : session(ssl), socketFd(fd), stopSignal(stop) {
        char buffer[4096];
        // Stops at the blank line that ends the headers, so body bytes are kept only if they came
        // with the last read. The size is checked before a read: at 65535 bytes one more read of
        // up to 4096 is allowed, giving at most 69631.
        while (requestText.find("\r\n\r\n") == std::string::npos && requestText.size() < kMaxRequest) {
            const int received =
                runTls(session, socketFd, stopSignal, [&] { return SSL_read(session, buffer, sizeof buffer); });
            if (received <= 0) return;
            requestText.append(buffer, static_cast<std::size_t>(received));
        }
    }

    const std::string& request() const override { return requestText; }

    bool send(std::string_view bytes) override {
        while (!bytes.empty()) {
            // A repeated SSL_write must get the same bytes again; that holds because the view
            // moves on only after a success.
            const int sent = runTls(session, socketFd, stopSignal,
                                    [&] { return SSL_write(session, bytes.data(), static_cast<int>(bytes.size())); });
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    bool pause(std::chrono::milliseconds duration) override { return !stopSignal.waitFor(duration); }

    // Discards what the client sends until it closes, the server stops or one wait times out.
    void holdOpen() override {
        char buffer[4096];
        while (runTls(session, socketFd, stopSignal, [&] { return SSL_read(session, buffer, sizeof buffer); }) > 0) {}
    }

private:
    SSL* session;
    int socketFd;
    const StopSignal& stopSignal;
    std::string requestText;
};

// The signal mask belongs to the calling thread, so each connection thread sets its own before its
// first write. Writing to a closed socket then fails with EPIPE.
void blockSigpipeOnThisThread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SSL_CTX* newServerContext(const TestCertificate& certificate) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // The certificate goes in first, so that setting the key also checks that the two match. The
    // context takes its own references to both.
    if (context == nullptr || SSL_CTX_use_certificate(context, certificate.certificate()) != 1 ||
        SSL_CTX_use_PrivateKey(context, certificate.key()) != 1) {
        SSL_CTX_free(context);
        throw std::runtime_error("cannot make the test server's TLS context");
    }
    return context;
}

}  // namespace

HttpsTestServer::HttpsTestServer(const TestCertificate& certificate, ReplyScript script, const std::string& address)
    : serverContext(newServerContext(certificate)),
      script(std::move(script)),
      acceptor([this](platform::UniqueFd connection, const StopSignal& stop) { serve(std::move(connection), stop); },
               LoopbackAcceptor::Dispatch::ThreadPerConnection, address) {}

HttpsTestServer::~HttpsTestServer() {
    // Connection threads create sessions from serverContext, so they must be joined before it is
    // freed; the acceptor's own destructor would run only after this body.
    acceptor.stop();
    SSL_CTX_free(serverContext);
}

std::vector<std::string> HttpsTestServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex);
    return requestLog;
}

std::vector<std::string> HttpsTestServer::serverNames() const {
    std::lock_guard<std::mutex> lock(mutex);
    return serverNameLog;
}

std::size_t HttpsTestServer::failedHandshakes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failedHandshakeCount;
}

void HttpsTestServer::serve(platform::UniqueFd connection, const StopSignal& stop) {
    blockSigpipeOnThisThread();
    // On a blocking socket a silent client would hold the thread inside OpenSSL, where it cannot
    // notice the stop signal.
    const int fd = connection.get();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    SSL* ssl = SSL_new(serverContext);
    SSL_set_fd(ssl, fd);
    // A handshake cut short by the stop signal or a timeout counts as failed too.
    if (runTls(ssl, fd, stop, [&] { return SSL_accept(ssl); }) != 1) {
        std::lock_guard<std::mutex> lock(mutex);
        ++failedHandshakeCount;
    } else {
        const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
        TlsChannel channel(ssl, fd, stop);
        {
            // The request was read before taking the lock, so a slow client does not hold up the
            // others. Both entries are added under one lock, so equal indexes in the two logs mean
            // the same connection, and before the script, so a client that has its reply finds its
            // request logged.
            std::lock_guard<std::mutex> lock(mutex);
            serverNameLog.push_back(name != nullptr ? name : "");
            requestLog.push_back(channel.request());
        }
        script(channel);
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ERR_clear_error();
    OPENSSL_thread_stop();
}

}  // namespace qv::test
