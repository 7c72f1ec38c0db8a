#include "platform/icmp_echo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/errqueue.h>
#include <linux/filter.h>
#include <netinet/ip.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/checksum.h"

namespace qv::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kDestinationUnreachable = 3;
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kTimeExceeded = 11;
constexpr std::uint8_t kParameterProblem = 12;
constexpr std::uint8_t kHostUnreachableCode = 1;
constexpr std::size_t kIcmpHeaderSize = 8;
// An IPv4 header without options; with options it is longer, so the real length is read from each
// packet.
constexpr std::size_t kMinIpHeaderSize = 20;

// Both numbers are in host byte order; writeBigEndian16 converts them on the way into a packet.
struct EchoIds {
    std::uint16_t identifier;
    std::uint16_t sequence;
};

// Identifier and sequence number of a new request. The pair stays unique in
// this process for 2^32 requests; the identifier also differs between
// processes, as ping's does.
EchoIds nextIds() {
    // Relaxed order is enough: threads need distinct values from the counter, but no other memory
    // is published through it.
    static std::atomic<std::uint32_t> counter{std::random_device{}()};
    const std::uint32_t n = counter.fetch_add(1, std::memory_order_relaxed);
    // The low half of the counter becomes the sequence and the high half, mixed with the process
    // id, the identifier. With n = 0x00010002 and process id 0x1234 the identifier is 0x1235 and
    // the sequence 2.
    return {static_cast<std::uint16_t>((n >> 16) ^ static_cast<std::uint32_t>(::getpid())),
            static_cast<std::uint16_t>(n)};
}

std::uint16_t readBigEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

void writeBigEndian16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value >> 8);
    bytes[1] = static_cast<std::uint8_t>(value);
}

// s_addr is already in network byte order, so it compares byte for byte with an address taken from
// a packet.
bool sameAddress(const std::uint8_t* bytes, const in_addr& address) {
    return std::memcmp(bytes, &address.s_addr, 4) == 0;
}

std::vector<std::uint8_t> buildRequest(EchoIds ids, const std::uint8_t* payload, std::size_t size) {
    std::vector<std::uint8_t> packet(kIcmpHeaderSize + size, 0);
    packet[0] = kEchoRequest;
    writeBigEndian16(&packet[4], ids.identifier);
    writeBigEndian16(&packet[6], ids.sequence);
    if (size > 0) std::memcpy(&packet[kIcmpHeaderSize], payload, size);
    const std::uint16_t checksum = onesComplementChecksum(packet.data(), packet.size());
    std::memcpy(&packet[2], &checksum, sizeof checksum);  // in host order, as computed
    return packet;
}

// A classic BPF program for a raw ICMP socket that lets through only the
// echo reply with our identifier and sequence, and ICMP errors that quote
// our request; everything else is dropped in the kernel, so other probes'
// replies never fill this socket's queue.
std::vector<sock_filter> echoFilter(EchoIds ids) {
    // Indexes of instructions in the program below. Inserting or removing an instruction means
    // updating these and the first argument of each jump call after it.
    enum : std::uint8_t { kEcho = 9, kError = 13, kAccept = 27, kDrop = 28 };
    // BPF counts a jump from the instruction after it: from 5 to kEcho (9) the offset is 9 - 5 - 1
    // = 3. Offsets are unsigned bytes, so a target must lie ahead.
    auto jump = [](std::uint8_t at, std::uint8_t target) { return static_cast<std::uint8_t>(target - at - 1); };
    // Host order is right here, because BPF converts 16-bit loads from network order before
    // comparing.
    const std::uint32_t identifier = ids.identifier;
    const std::uint32_t sequence = ids.sequence;
    // X holds the offset of the outer ICMP header until instruction 20 moves it to the quoted one.
    // With two plain 20-byte IP headers X starts at 20, the quoted IP header begins at 28, and
    // instructions 15 to 20 compute 5 * 4 + 20 + 8 = 48; the quoted identifier is then read at 52
    // and the sequence at 54. A load beyond the end of the packet ends the program with 0, which
    // drops it, so no length checks are needed.
    std::vector<sock_filter> program = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 0),  // IP version
        /* 1 */ BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0xF0),
        /* 2 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0x40, 0, jump(2, kDrop)),
        /* 3 */ BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),  // X = IP header length
        /* 4 */ BPF_STMT(BPF_LD | BPF_B | BPF_IND, 0),   // ICMP type
        /* 5 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kEchoReply, jump(5, kEcho), 0),
        /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kDestinationUnreachable, jump(6, kError), 0),
        /* 7 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kTimeExceeded, jump(7, kError), 0),
        /* 8 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kParameterProblem, jump(8, kError), jump(8, kDrop)),
        // kEcho: identifier and sequence of the reply
        /* 9 */ BPF_STMT(BPF_LD | BPF_H | BPF_IND, 4),
        /* 10 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, identifier, 0, jump(10, kDrop)),
        /* 11 */ BPF_STMT(BPF_LD | BPF_H | BPF_IND, 6),
        /* 12 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, sequence, jump(12, kAccept), jump(12, kDrop)),
        // kError: the quoted packet must be our echo request
        /* 13 */ BPF_STMT(BPF_LD | BPF_B | BPF_IND, 8 + 9),  // quoted IP protocol
        /* 14 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, IPPROTO_ICMP, 0, jump(14, kDrop)),
        /* 15 */ BPF_STMT(BPF_LD | BPF_B | BPF_IND, 8),  // quoted IP header length
        /* 16 */ BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0x0F),
        /* 17 */ BPF_STMT(BPF_ALU | BPF_LSH | BPF_K, 2),
        /* 18 */ BPF_STMT(BPF_ALU | BPF_ADD | BPF_X, 0),
        /* 19 */ BPF_STMT(BPF_ALU | BPF_ADD | BPF_K, 8),
        /* 20 */ BPF_STMT(BPF_MISC | BPF_TAX, 0),  // X = offset of the quoted ICMP header
        /* 21 */ BPF_STMT(BPF_LD | BPF_B | BPF_IND, 0),
        /* 22 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kEchoRequest, 0, jump(22, kDrop)),
        /* 23 */ BPF_STMT(BPF_LD | BPF_H | BPF_IND, 4),
        /* 24 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, identifier, 0, jump(24, kDrop)),
        /* 25 */ BPF_STMT(BPF_LD | BPF_H | BPF_IND, 6),
        /* 26 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, sequence, jump(26, kAccept), jump(26, kDrop)),
        /* 27 kAccept */ BPF_STMT(BPF_RET | BPF_K, 0xFFFF),
        /* 28 kDrop */ BPF_STMT(BPF_RET | BPF_K, 0),
    };
    return program;
}

bool attachEchoFilter(int fd, EchoIds ids) {
    std::vector<sock_filter> program = echoFilter(ids);
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) != 0) return false;
    // Whatever arrived before the filter was attached is someone else's.
    std::uint8_t scratch[2048];
    while (::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) >= 0) {}
    return true;
}

// True when address is one of this host's own (it can be bound to).
bool isLocalAddress(const in_addr& address) {
    UniqueFd probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!probe.isOpen()) return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = address;
    return ::bind(probe.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

// What the matching functions compare against. payload is borrowed from sendEcho's caller and must
// stay valid until the exchange ends.
struct Exchange {
    in_addr destination;
    EchoIds ids;
    const std::uint8_t* payload;
    std::size_t size;
    bool identifierIsOurs;  // false on datagram sockets, where the kernel sets it
};

enum class Match { None, Reply, Error };

// type, code and source are filled in only for Match::Error; a reply needs none of them.
struct Answer {
    Match match = Match::None;
    int type = -1;
    int code = -1;
    in_addr source{};
};

// Reads an ICMP message (without IP header) of length bytes from source.
Answer matchIcmp(const Exchange& exchange, const std::uint8_t* icmp, std::size_t length, const in_addr& source) {
    Answer answer;
    if (length < kIcmpHeaderSize) return answer;
    const std::uint8_t type = icmp[0];
    if (type == kEchoReply) {
        const bool matches =
            icmp[1] == 0 && (!exchange.identifierIsOurs || readBigEndian16(&icmp[4]) == exchange.ids.identifier) &&
            readBigEndian16(&icmp[6]) == exchange.ids.sequence && source.s_addr == exchange.destination.s_addr &&
            length == kIcmpHeaderSize + exchange.size &&
            std::memcmp(icmp + kIcmpHeaderSize, exchange.payload, exchange.size) == 0;
        if (matches) answer.match = Match::Reply;
        return answer;
    }
    if (type != kDestinationUnreachable && type != kTimeExceeded && type != kParameterProblem) return answer;
    // An error quotes the IP header and the first 8 bytes of the packet it is about.
    const std::uint8_t* quoted = icmp + kIcmpHeaderSize;
    const std::size_t quotedLength = length - kIcmpHeaderSize;
    if (quotedLength < kMinIpHeaderSize + kIcmpHeaderSize || (quoted[0] >> 4) != 4) return answer;
    const std::size_t quotedHeader = static_cast<std::size_t>(quoted[0] & 0x0F) * 4;
    if (quotedHeader < kMinIpHeaderSize || quotedLength < quotedHeader + kIcmpHeaderSize) return answer;
    if (quoted[9] != IPPROTO_ICMP || !sameAddress(&quoted[16], exchange.destination)) return answer;
    const std::uint8_t* request = quoted + quotedHeader;
    if (request[0] != kEchoRequest || readBigEndian16(&request[6]) != exchange.ids.sequence) return answer;
    if (exchange.identifierIsOurs && readBigEndian16(&request[4]) != exchange.ids.identifier) return answer;
    answer.match = Match::Error;
    answer.type = type;
    answer.code = icmp[1];
    answer.source = source;
    return answer;
}

// Reads a packet from a raw socket: an IPv4 header, then ICMP.
Answer matchRawPacket(const Exchange& exchange, const std::uint8_t* packet, std::size_t length) {
    if (length < kMinIpHeaderSize || (packet[0] >> 4) != 4) return {};
    const std::size_t header = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
    // The header's total length cuts off bytes after the IP packet, which would otherwise break
    // the exact length test in matchIcmp. The minimum with length keeps reads inside what was
    // received. A total of 60 with a 20-byte header leaves 40 bytes of ICMP: 8 of header and 32 of
    // payload.
    const std::size_t total = std::min<std::size_t>(length, readBigEndian16(&packet[2]));
    if (header < kMinIpHeaderSize || total < header + kIcmpHeaderSize || packet[9] != IPPROTO_ICMP) return {};
    in_addr source;
    std::memcpy(&source.s_addr, &packet[12], 4);
    return matchIcmp(exchange, packet + header, total - header, source);
}

// The outcome of an ICMP error about our request.
EchoResult errorAnswer(const Exchange& exchange, int type, int code, const in_addr& from) {
    // The ICMP type and code are kept in both outcomes, so a caller can still tell a
    // host-unreachable from an error message apart from a local errno, where they stay -1.
    EchoResult result;
    result.icmpType = type;
    result.icmpCode = code;
    // Our own stack reports a host it could not reach (no neighbour answered)
    // with a host-unreachable error from one of our addresses.
    const bool fromOwnStack = type == kDestinationUnreachable && code == kHostUnreachableCode &&
                              from.s_addr != exchange.destination.s_addr && isLocalAddress(from);
    // The same error sent by a remote router stays an ErrorReply. isLocalAddress is tested last
    // because it opens a socket.
    if (fromOwnStack) {
        result.outcome = EchoOutcome::HostUnreachable;
        result.error = EHOSTUNREACH;
    } else {
        result.outcome = EchoOutcome::ErrorReply;
    }
    return result;
}

EchoResult localFailure(int error) {
    EchoResult result;
    // Only EHOSTUNREACH counts as an unreachable host; other errors, ENETUNREACH among them, end
    // up as Failed with the errno kept.
    result.outcome = error == EHOSTUNREACH ? EchoOutcome::HostUnreachable : EchoOutcome::Failed;
    result.error = error;
    return result;
}

// Reads one entry of a datagram socket's error queue. Returns true with
// result set when the entry is about our request.
bool readErrorQueue(int fd, const Exchange& exchange, EchoResult& result) {
    std::uint8_t data[576];
    alignas(cmsghdr) char control[512];
    sockaddr_in from{};
    iovec vector{data, sizeof data};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // Each call takes one entry off the queue, even when it turns out not to be about our request
    // and false is returned.
    const ssize_t length = ::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (length < 0) return false;
    for (cmsghdr* entry = CMSG_FIRSTHDR(&message); entry != nullptr; entry = CMSG_NXTHDR(&message, entry)) {
        if (entry->cmsg_level != SOL_IP || entry->cmsg_type != IP_RECVERR) continue;
        // Copied out because control data need not be aligned for the structure.
        sock_extended_err error;
        std::memcpy(&error, CMSG_DATA(entry), sizeof error);
        // Only the sequence is compared, as the kernel replaced the identifier in the request.
        if (error.ee_origin == SO_EE_ORIGIN_ICMP) {
            // The data is the request the error quotes, from its ICMP header on.
            if (static_cast<std::size_t>(length) < kIcmpHeaderSize || data[0] != kEchoRequest ||
                readBigEndian16(&data[6]) != exchange.ids.sequence) {
                return false;
            }
            sockaddr_in offender{};
            // The address of whoever sent the error follows the structure in the same control
            // message; this is the number of bytes left for it.
            const std::size_t available = entry->cmsg_len - CMSG_LEN(sizeof error);
            if (available >= sizeof offender) {
                std::memcpy(&offender, CMSG_DATA(entry) + sizeof error, sizeof offender);
            }
            result = errorAnswer(exchange, error.ee_type, error.ee_code, offender.sin_addr);
            return true;
        }
        // The local stack gave up without an ICMP message, so only an errno is known.
        if (error.ee_origin == SO_EE_ORIGIN_LOCAL) {
            result = localFailure(static_cast<int>(error.ee_errno));
            return true;
        }
    }
    return false;
}

EchoResult runExchange(int fd, EchoSocketKind kind, const Exchange& exchange, int timeoutMs) {
    const std::vector<std::uint8_t> request = buildRequest(exchange.ids, exchange.payload, exchange.size);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = exchange.destination;

    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(std::max(timeoutMs, 0));
    ssize_t sent;
    do {
        sent = ::sendto(fd, request.data(), request.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) return localFailure(errno);

    std::uint8_t buffer[4096];
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return localFailure(errno);
        if (ready == 0) {
            EchoResult result;
            result.outcome = EchoOutcome::NoReply;
            return result;
        }
        if (kind == EchoSocketKind::Datagram && (entry.revents & POLLERR) != 0) {
            EchoResult result;
            if (readErrorQueue(fd, exchange, result)) return result;
        }
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t length =
            ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
        const auto arrival = Clock::now();
        if (length < 0) {
            // A datagram socket reports a queued error here too; its details
            // come from the error queue on the next turn.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || kind == EchoSocketKind::Datagram) continue;
            return localFailure(errno);
        }
        const auto size = static_cast<std::size_t>(length);
        const Answer answer = kind == EchoSocketKind::Raw ? matchRawPacket(exchange, buffer, size)
                                                          : matchIcmp(exchange, buffer, size, from.sin_addr);
        if (answer.match == Match::Reply) {
            EchoResult result;
            result.outcome = EchoOutcome::Reply;
            result.roundTripUs = std::chrono::duration_cast<std::chrono::microseconds>(arrival - start).count();
            return result;
        }
        if (answer.match == Match::Error) return errorAnswer(exchange, answer.type, answer.code, answer.source);
    }
}

}  // namespace

EchoResult sendEcho(const in_addr& destination, const std::uint8_t* payload, std::size_t size, int timeoutMs) {
    const EchoIds ids = nextIds();
    UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    EchoSocketKind kind = EchoSocketKind::Datagram;
    if (socket.isOpen()) {
        const int on = 1;
        ::setsockopt(socket.get(), SOL_IP, IP_RECVERR, &on, sizeof on);
    } else {
        socket = UniqueFd(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
        if (!socket.isOpen()) return localFailure(errno);
        kind = EchoSocketKind::Raw;
        attachEchoFilter(socket.get(), ids);
    }
    const Exchange exchange{destination, ids, payload, size, kind == EchoSocketKind::Raw};
    EchoResult result = runExchange(socket.get(), kind, exchange, timeoutMs);
    result.socketKind = kind;
    return result;
}

}  // namespace qv::platform
