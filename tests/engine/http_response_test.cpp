#include <gtest/gtest.h>

#include <string>

#include "engine/http_response.h"

namespace {

struct Case {
    std::string response;
    ProbeStatus status;
    // It is -1 only where no code could be converted; an Error that comes from a 5xx code keeps
    // the elapsed time.
    std::int64_t latencyMs;  // expected: 42 (the elapsed time passed in) or -1
    // Empty when the line has no code text at all, "HTTP:error" when that text does not convert,
    // otherwise "HTTP:" and the number as converted, so "+404" gives "HTTP:404".
    std::string details;
};

std::string show(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

}  // namespace

TEST(ClassifyHttpResponse, TableOfStatusLines) {
    using S = ProbeStatus;
    // Codes below 400, negative ones included, are Available, 400 to 499 Refused, and 500 and up
    // Error. The code text runs from the first blank to the next, so two blanks in a row leave it
    // empty and give "HTTP:error", while a tab before the digits is skipped by the conversion. In
    // "HTTP/1.1 503\nX: 200\r\n" the line ends at "\r\n", the code text is "503\nX:", and it
    // converts to 503 because what follows the digits is ignored.
    const Case cases[] = {
        // The code's class decides.
        {"HTTP/1.1 200 OK\r\n\r\n", S::Available, 42, "HTTP:200"},
        {"HTTP/1.1 204 No Content\r\n\r\n", S::Available, 42, "HTTP:204"},
        {"HTTP/1.1 301 Moved\r\nLocation: /\r\n\r\n", S::Available, 42, "HTTP:301"},
        {"HTTP/1.1 100 Continue\r\n", S::Available, 42, "HTTP:100"},
        {"HTTP/1.1 399 x\r\n", S::Available, 42, "HTTP:399"},
        {"HTTP/1.1 400 Bad Request\r\n", S::Refused, 42, "HTTP:400"},
        {"HTTP/1.1 404 Not Found\r\n\r\n", S::Refused, 42, "HTTP:404"},
        {"HTTP/1.1 499 x\r\n", S::Refused, 42, "HTTP:499"},
        {"HTTP/1.1 500 Internal\r\n", S::Error, 42, "HTTP:500"},
        {"HTTP/1.1 503\r\n\r\n", S::Error, 42, "HTTP:503"},
        {"HTTP/1.1 999 x\r\n", S::Error, 42, "HTTP:999"},
        // Numbers below 100 and signs are accepted as they convert.
        {"HTTP/1.1 42 x\r\n", S::Available, 42, "HTTP:42"},
        {"HTTP/1.1 0 x\r\n", S::Available, 42, "HTTP:0"},
        {"HTTP/1.1 -5 x\r\n", S::Available, 42, "HTTP:-5"},
        {"HTTP/1.1 +404 x\r\n", S::Refused, 42, "HTTP:404"},
        {"HTTP/1.1 \t200 x\r\n", S::Available, 42, "HTTP:200"},
        // Trailing characters after the number are ignored.
        {"HTTP/1.0 200OK\r\n", S::Available, 42, "HTTP:200"},
        {"HTTP/1.1 404.5 x\r\n", S::Refused, 42, "HTTP:404"},
        // The first token is not examined; the line may end at the code.
        {"ICY 200 OK\r\n", S::Available, 42, "HTTP:200"},
        {"garbage 301\r\n", S::Available, 42, "HTTP:301"},
        {"HTTP/1.1 200\r\n", S::Available, 42, "HTTP:200"},
        // Line ends: a bare "\n" is accepted; "\r\n" wins over an earlier "\n".
        {"HTTP/1.1 200 OK\n\n", S::Available, 42, "HTTP:200"},
        {"HTTP/1.1 404\n", S::Refused, 42, "HTTP:404"},
        {"HTTP/1.1 200 OK\nX: y 503\r\n", S::Available, 42, "HTTP:200"},
        {"HTTP/1.1 503\nX: 200\r\n", S::Error, 42, "HTTP:503"},
        {"\r\n", S::Error, -1, ""},
        {"HTTP/1.1 404 Not Found\r", S::Error, -1, ""},
        // Only the status line is looked at, headers and body are not.
        {"HTTP/1.1 200 OK\r\nStatus: 500\r\n\r\nHTTP/1.1 500\r\n", S::Available, 42, "HTTP:200"},
        // Unparsable: nothing, no line end, no blank.
        {"", S::Error, -1, ""},
        {"HTTP/1.1 200 OK", S::Error, -1, ""},
        {"HTTP/1.1\r\n", S::Error, -1, ""},
        {"\n", S::Error, -1, ""},
        // A code text that is not a 32-bit number.
        {"HTTP/1.1 abc Bad\r\n", S::Error, -1, "HTTP:error"},
        {"HTTP/1.1  200 OK\r\n", S::Error, -1, "HTTP:error"},
        {"HTTP/1.1 \r\n", S::Error, -1, "HTTP:error"},
        {"HTTP/1.1 -\r\n", S::Error, -1, "HTTP:error"},
        {"HTTP/1.1 2147483647 x\r\n", S::Error, 42, "HTTP:2147483647"},
        {"HTTP/1.1 -2147483648 x\r\n", S::Available, 42, "HTTP:-2147483648"},
        {"HTTP/1.1 2147483648 x\r\n", S::Error, -1, "HTTP:error"},
        {"HTTP/1.1 -2147483649 x\r\n", S::Error, -1, "HTTP:error"},
        {"HTTP/1.1 4294967496 x\r\n", S::Error, -1, "HTTP:error"},  // 200 modulo 2^32
        {"HTTP/1.1 99999999999999999999999 x\r\n", S::Error, -1, "HTTP:error"},
    };
    for (const Case& c : cases) {
        const ProbeResult result = classifyHttpResponse(c.response, 42);
        // The response serves as the label of a failure, because the rows have no names.
        EXPECT_EQ(result.status, c.status) << show(c.response);
        EXPECT_EQ(result.latencyMs, c.latencyMs) << show(c.response);
        EXPECT_EQ(result.details, c.details) << show(c.response);
    }
}

TEST(ClassifyHttpResponse, ANulByteEndsTheCodeText) {
    const std::string response(
        "HTTP/1.1 20\0"
        "4 x\r\n",
        17);
    const ProbeResult result = classifyHttpResponse(response, 7);
    EXPECT_EQ(result.status, ProbeStatus::Available);
    EXPECT_EQ(result.details, "HTTP:20");
    EXPECT_EQ(result.latencyMs, 7);
}

TEST(ClassifyHttpResponse, KeepsTheElapsedTimeAsGiven) {
    // An elapsed time of 0 is a valid latency and must not be confused with the -1 of a failure.
    EXPECT_EQ(classifyHttpResponse("HTTP/1.1 200 OK\r\n", 0).latencyMs, 0);
    // This value does not fit into 32 bits, so a narrower type on the way would change it.
    EXPECT_EQ(classifyHttpResponse("HTTP/1.1 404 x\r\n", 123456789012).latencyMs, 123456789012);
}

TEST(AppendResponseChunk, KeepsOnlyTheFirst64KiB) {
    std::string response;
    const std::string chunk(4096, 'x');
    // The first 16 chunks of 4096 bytes fill the 65536 bytes; the other 2544 must add nothing.
    for (int i = 0; i < 2560; ++i) appendResponseChunk(response, chunk);  // 10 MiB offered
    EXPECT_EQ(response.size(), kMaxKeptResponseBytes);
    EXPECT_EQ(kMaxKeptResponseBytes, 65536u);

    std::string head = "HTTP/1.1 200 OK\r\n";
    // The status line takes 17 bytes, so 65519 of the 65536 offered still fit. A chunk that is too
    // long is cut, not dropped whole.
    appendResponseChunk(head, std::string(kMaxKeptResponseBytes, 'y'));
    EXPECT_EQ(head.size(), kMaxKeptResponseBytes);
    // Searching backwards from position 0 can match only at the very start, where the status line
    // must survive for the classification.
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\nyyy", 0), 0u);
    appendResponseChunk(head, "more");
    EXPECT_EQ(head.size(), kMaxKeptResponseBytes);

    std::string small = "ab";
    appendResponseChunk(small, "cd");
    appendResponseChunk(small, "");
    EXPECT_EQ(small, "abcd");
}
