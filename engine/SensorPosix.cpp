#include "engine/SensorPosix.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>

#include "core/net_util.h"
#include "engine/http_response.h"
#include "engine/probe_errors.h"
#include "engine/tls_socket_bio.h"
#include "engine/udp_payloads.h"
#include "platform/icmp_echo.h"
#include "platform/probe_sockets.h"

namespace platform = qv::platform;
using platform::ConnectOutcome;
using platform::ConnectResult;
using platform::EchoOutcome;

namespace {

// The echo payload, without a terminating zero.
constexpr char kEchoPayload[] = "Quorvantile0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kEchoPayloadSize = sizeof kEchoPayload - 1;
static_assert(kEchoPayloadSize == 47);

constexpr std::size_t kUdpReceiveSize = 512;
constexpr std::size_t kHttpChunkSize = 4096;

ProbeResult withStatus(ProbeStatus status) {
    ProbeResult result;
    result.status = status;
    return result;
}

ProbeResult availableAfter(std::int64_t latencyMs) {
    ProbeResult result;
    result.status = ProbeStatus::Available;
    result.latencyMs = latencyMs;
    return result;
}

using qv::probeStatusForError;
using qv::ProbeStep;

// How a connect ends the TCP and HTTP probes.
ProbeStatus tcpConnectStatus(const ConnectResult& connect) {
    switch (connect.outcome) {
        case ConnectOutcome::Connected: return ProbeStatus::Available;
        case ConnectOutcome::FailedAtOnce: return probeStatusForError(ProbeStep::ConnectCall, connect.error);
        case ConnectOutcome::FailedWaiting: return probeStatusForError(ProbeStep::ConnectWait, connect.error);
    }
    return ProbeStatus::Error;
}

// How a connect ends the HTTPS probe.
ProbeStatus httpsConnectStatus(const ConnectResult& connect) {
    if (connect.outcome == ConnectOutcome::Connected) return ProbeStatus::Available;
    return probeStatusForError(ProbeStep::HttpsConnect, connect.error);
}

// How an echo exchange ends the ICMP probe.
ProbeStatus echoStatus(const platform::EchoResult& echo) {
    switch (echo.outcome) {
        case EchoOutcome::Reply: return ProbeStatus::Available;
        case EchoOutcome::NoReply: return probeStatusForError(ProbeStep::Echo, EAGAIN);
        case EchoOutcome::HostUnreachable:
        case EchoOutcome::Failed: return probeStatusForError(ProbeStep::Echo, echo.error);
        case EchoOutcome::ErrorReply: return ProbeStatus::Error;  // a router or the host refused the echo
    }
    return ProbeStatus::Error;
}

std::string httpRequest(const std::string& host) {
    return "GET / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
}

bool isAddressLiteral(const std::string& host) {
    in6_addr scratch;
    return ::inet_pton(AF_INET, host.c_str(), &scratch) == 1 || ::inet_pton(AF_INET6, host.c_str(), &scratch) == 1;
}

// The time one wait may take: timeoutMs, cut short by the overall deadline.
int nextWaitMs(std::int32_t timeoutMs, std::int64_t deadlineMs) {
    const std::int64_t left = deadlineMs - monotonicMillis();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, timeoutMs));
}

// Leaves this thread's OpenSSL error queue empty when a probe ends, so no
// stale error reaches the next TLS call on the thread.
struct ErrorQueueCleaner {
    ~ErrorQueueCleaner() { ERR_clear_error(); }
};

struct SslDeleter {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using SslPointer = std::unique_ptr<SSL, SslDeleter>;

// Runs one TLS operation on a non-blocking socket to its end, waiting for
// the socket whenever it asks to, each wait at most timeoutMs and never past
// the deadline. Returns the operation's last result (above 0 on success).
template <typename Operation>
int runTls(SSL* ssl, int fd, std::int32_t timeoutMs, std::int64_t deadlineMs, Operation operation) {
    for (;;) {
        ERR_clear_error();  // SSL_get_error reads this thread's error queue
        const int result = operation();
        if (result > 0) return result;
        short events = 0;
        switch (SSL_get_error(ssl, result)) {
            case SSL_ERROR_WANT_READ: events = POLLIN; break;
            case SSL_ERROR_WANT_WRITE: events = POLLOUT; break;
            default: return result;
        }
        const int waitMs = nextWaitMs(timeoutMs, deadlineMs);
        if (waitMs <= 0 || platform::waitForSocket(fd, events, waitMs) != platform::WaitResult::Ready) return -1;
    }
}

// A TCP connection attempt of one probe: the socket, the time just before
// the connect (every TCP-based latency counts from it) and the outcome.
// opened is false when the host did not resolve or no socket could be made.
struct TcpAttempt {
    bool opened = false;
    platform::UniqueFd socket;
    std::int64_t startMs = 0;
    ConnectResult connect;
};

TcpAttempt connectTcp(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) {
    TcpAttempt attempt;
    sockaddr_in address{};
    if (!platform::resolveIPv4Endpoint(host, port, SOCK_STREAM, address)) return attempt;
    attempt.socket = platform::openSocket(SOCK_STREAM, IPPROTO_TCP);
    if (!attempt.socket.isOpen()) return attempt;
    attempt.opened = true;
    attempt.startMs = monotonicMillis();
    attempt.connect = platform::connectWithin(attempt.socket.get(), address, timeoutMs);
    return attempt;
}

}  // namespace

SensorPosix::SensorPosix() : SensorPosix(platform::systemRootCertificates()) {}

SensorPosix::SensorPosix(const std::vector<platform::EncodedCertificate>& trustedRoots) {
    tlsContext = SSL_CTX_new(TLS_client_method());
    if (tlsContext == nullptr) {
        ERR_clear_error();
        return;
    }
    SSL_CTX_set_verify(tlsContext, SSL_VERIFY_PEER, nullptr);
    X509_STORE* store = SSL_CTX_get_cert_store(tlsContext);
    for (const platform::EncodedCertificate& encoded : trustedRoots) {
        const unsigned char* bytes = encoded.data();
        X509* certificate = d2i_X509(nullptr, &bytes, static_cast<long>(encoded.size()));
        if (certificate == nullptr) continue;  // undecodable: skipped
        X509_STORE_add_cert(store, certificate);
        X509_free(certificate);
    }
    ERR_clear_error();
}

SensorPosix::~SensorPosix() {
    if (tlsContext != nullptr) SSL_CTX_free(tlsContext);
}

ProbeResult SensorPosix::probeIcmp(const std::string& host, std::int32_t timeoutMs) {
    in_addr destination{};
    if (!resolveIPv4Address(host, destination)) return withStatus(ProbeStatus::Error);
    const platform::EchoResult echo = platform::sendEcho(
        destination, reinterpret_cast<const std::uint8_t*>(kEchoPayload), kEchoPayloadSize, timeoutMs);
    const ProbeStatus status = echoStatus(echo);
    if (status == ProbeStatus::Available) return availableAfter(echo.roundTripUs / 1000);
    return withStatus(status);
}

ProbeResult SensorPosix::probeTcp(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) {
    TcpAttempt attempt = connectTcp(host, port, timeoutMs);
    if (!attempt.opened) return withStatus(ProbeStatus::Error);
    const std::int64_t end = monotonicMillis();
    attempt.socket.close();
    const ProbeStatus status = tcpConnectStatus(attempt.connect);
    if (status == ProbeStatus::Available) return availableAfter(end - attempt.startMs);
    return withStatus(status);
}

ProbeResult SensorPosix::probeUdp(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) {
    sockaddr_in address{};
    if (!platform::resolveIPv4Endpoint(host, port, SOCK_DGRAM, address)) return withStatus(ProbeStatus::Error);
    const std::vector<std::uint8_t> request = payloadForPort(payloadRegistry(), port);
    platform::UniqueFd socket = platform::openSocket(SOCK_DGRAM, IPPROTO_UDP);
    if (!socket.isOpen() || !platform::connectDatagram(socket.get(), address)) return withStatus(ProbeStatus::Error);
    // Given the destination port as its own, the socket would receive its
    // own request; nothing else can be bound to that port, so it is closed.
    if (platform::connectedToItself(socket.get())) {
        return withStatus(probeStatusForError(ProbeStep::DatagramReceive, ECONNREFUSED));
    }

    std::uint8_t reply[kUdpReceiveSize];
    const std::int64_t start = monotonicMillis();
    platform::sendNoSignal(socket.get(), request.data(), request.size());  // a lost request shows as silence
    const ssize_t received = platform::receiveWithin(socket.get(), reply, sizeof reply, timeoutMs);
    const int error = errno;
    const std::int64_t end = monotonicMillis();
    socket.close();
    if (received >= 0) return availableAfter(end - start);
    return withStatus(probeStatusForError(ProbeStep::DatagramReceive, error));
}

ProbeResult SensorPosix::probeHttp(const std::string& host, std::uint16_t port, std::int32_t /*expectedStatus*/,
                                   std::int32_t timeoutMs) {
    TcpAttempt attempt = connectTcp(host, port, timeoutMs);
    if (!attempt.opened) return withStatus(ProbeStatus::Error);
    if (attempt.connect.outcome != ConnectOutcome::Connected) {
        return withStatus(tcpConnectStatus(attempt.connect));
    }
    platform::UniqueFd& socket = attempt.socket;
    const std::int64_t start = attempt.startMs;

    const std::int64_t deadline = start + 2 * static_cast<std::int64_t>(timeoutMs);
    const std::string request = httpRequest(host);
    if (!platform::setBlocking(socket.get(), true) || !platform::setSendTimeout(socket.get(), timeoutMs) ||
        !platform::sendAll(socket.get(), request.data(), request.size())) {
        return withStatus(ProbeStatus::Error);
    }
    std::string response;
    char chunk[kHttpChunkSize];
    for (;;) {
        const int waitMs = nextWaitMs(timeoutMs, deadline);
        if (waitMs <= 0) break;
        const ssize_t received = platform::receiveWithin(socket.get(), chunk, sizeof chunk, waitMs);
        if (received <= 0) break;
        appendResponseChunk(response, std::string_view(chunk, static_cast<std::size_t>(received)));
    }
    const std::int64_t end = monotonicMillis();
    socket.close();
    return classifyHttpResponse(response, end - start);
}

ProbeResult SensorPosix::probeHttps(const std::string& host, std::uint16_t port, std::int32_t /*expectedStatus*/,
                                    std::int32_t timeoutMs) {
    const ErrorQueueCleaner cleaner;
    TcpAttempt attempt = connectTcp(host, port, timeoutMs);
    if (!attempt.opened) return withStatus(ProbeStatus::Error);
    if (attempt.connect.outcome != ConnectOutcome::Connected) return withStatus(httpsConnectStatus(attempt.connect));
    platform::UniqueFd& socket = attempt.socket;
    const std::int64_t start = attempt.startMs;
    if (tlsContext == nullptr) return withStatus(ProbeStatus::Error);

    // The socket stays non-blocking: every TLS step waits through poll, so
    // neither a silent nor a trickling server can hold the probe past the
    // deadline.
    const int fd = socket.get();
    const std::int64_t deadline = start + 2 * static_cast<std::int64_t>(timeoutMs);
    SslPointer ssl(SSL_new(tlsContext));
    if (!ssl) return withStatus(ProbeStatus::Error);
    BIO* bio = newSocketBio(fd);
    if (bio == nullptr) return withStatus(ProbeStatus::Error);
    SSL_set_bio(ssl.get(), bio, bio);
    // Server name indication carries host names only, never address
    // literals; the certificate must match either.
    if ((!isAddressLiteral(host) && SSL_set_tlsext_host_name(ssl.get(), host.c_str()) != 1) ||
        SSL_set1_host(ssl.get(), host.c_str()) != 1) {
        return withStatus(ProbeStatus::Error);
    }
    if (runTls(ssl.get(), fd, timeoutMs, deadline, [&] { return SSL_connect(ssl.get()); }) != 1) {
        return withStatus(ProbeStatus::Error);
    }

    const std::string request = httpRequest(host);
    const int written = runTls(ssl.get(), fd, timeoutMs, deadline,
                               [&] { return SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())); });
    if (written <= 0) {
        SSL_shutdown(ssl.get());
        return withStatus(ProbeStatus::Error);
    }

    std::string response;
    char chunk[kHttpChunkSize];
    for (;;) {
        const int received = runTls(ssl.get(), fd, timeoutMs, deadline,
                                    [&] { return SSL_read(ssl.get(), chunk, static_cast<int>(sizeof chunk)); });
        if (received <= 0) break;
        appendResponseChunk(response, std::string_view(chunk, static_cast<std::size_t>(received)));
    }
    const std::int64_t end = monotonicMillis();
    SSL_shutdown(ssl.get());  // our close notification, without waiting for the peer's
    ssl.reset();
    socket.close();
    return classifyHttpResponse(response, end - start);
}
