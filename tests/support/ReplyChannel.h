#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace qv::test {

// One connection of a scripted test server, as its reply script sees it. The
// server has read the request (up to its blank line) before the script runs
// and closes the connection when the script returns.
class ReplyChannel {
public:
    virtual ~ReplyChannel() = default;

    virtual const std::string& request() const = 0;
    // Sends every byte; false once the client has gone or the server stops.
    virtual bool send(std::string_view bytes) = 0;
    // Waits; false when the server stops meanwhile.
    virtual bool pause(std::chrono::milliseconds duration) = 0;
    // Stays silent until the client closes the connection or the server stops.
    virtual void holdOpen() = 0;
};

// What a scripted server does on each connection.
using ReplyScript = std::function<void(ReplyChannel&)>;

// A few scripts the probe tests share.
namespace replies {

// Sends text and closes.
ReplyScript text(std::string response);
// Sends head, then one byte of filler every interval until the client
// leaves or the server stops.
ReplyScript trickle(std::string head, std::chrono::milliseconds interval);
// Sends head, then bodyBytes of filler, then closes.
ReplyScript huge(std::string head, std::size_t bodyBytes);
// Sends nothing and keeps the connection open.
ReplyScript silent();
// Waits, then sends text and closes.
ReplyScript delayed(std::chrono::milliseconds delay, std::string response);

}  // namespace replies

}  // namespace qv::test
