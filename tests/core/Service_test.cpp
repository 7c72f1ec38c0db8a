#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "core/Protocol.h"
#include "core/Service.h"
#include "tests/support/JsonReadError.h"

using nlohmann::json;

TEST(Protocol, TextsRoundTripAndUnknownValuesPrintUnknown) {
    const struct {
        Protocol protocol;
        const char* text;
    } cases[] = {{Protocol::ICMP, "ICMP"},
                 {Protocol::TCP, "TCP"},
                 {Protocol::UDP, "UDP"},
                 {Protocol::HTTP, "HTTP"},
                 {Protocol::HTTPS, "HTTPS"}};
    for (const auto& c : cases) {
        EXPECT_EQ(protocolToString(c.protocol), c.text);
        EXPECT_EQ(protocolFromString(c.text), c.protocol);
    }
    EXPECT_EQ(protocolToString(static_cast<Protocol>(5)), "Unknown");
    EXPECT_EQ(protocolToString(static_cast<Protocol>(255)), "Unknown");
}

// Case and surrounding blanks count, and the message repeats the text unchanged, down to a final
// line break.
TEST(Protocol, FromStringIsExactAndThrowsInvalidArgument) {
    for (const char* text : {"tcp", " TCP", "TCP ", "", "Unknown", "HTTPS\n"}) {
        // Caught by hand because the message is compared as well as the type. ADD_FAILURE is
        // reached only when nothing was thrown.
        try {
            protocolFromString(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), std::string("Invalid protocol string: ") + text);
        }
    }
}

// Numbers above 65535 are not covered here; fromJson() refuses them before they are stored as a
// port.
TEST(Protocol, OnlyPortZeroIsInvalid) {
    EXPECT_FALSE(isValidPort(0));
    EXPECT_TRUE(isValidPort(1));
    EXPECT_TRUE(isValidPort(65535));
}

// Port 80 is dropped for ICMP, which has no ports. TCP with port 0 is built without an error, so
// code that makes a Service directly has to check the port itself.
TEST(Service, ConstructorForcesPortZeroForIcmpOnly) {
    EXPECT_EQ(Service("Ping", Protocol::ICMP, 80, false).port, 0);
    EXPECT_EQ(Service("Zero", Protocol::TCP, 0, false).port, 0);
    const Service web("Web", Protocol::TCP, 8080, true);
    EXPECT_EQ(web.port, 8080);
    EXPECT_TRUE(web.isDefault);
    EXPECT_EQ(web.httpExpectedStatus, 200);
    const Service none;
    EXPECT_EQ(none.protocol, Protocol::ICMP);
    EXPECT_EQ(none.port, 0);
    EXPECT_FALSE(none.isDefault);
    EXPECT_EQ(none.httpExpectedStatus, 200);
}

// Name, default flag and expected HTTP status play no part, so two probes that differ only in
// these count as duplicates. The ICMP pair is equal because the constructor turns port 7 into 0.
TEST(Service, EqualityIsByProtocolAndPortOnly) {
    EXPECT_EQ(Service("HTTP", Protocol::TCP, 80, true), Service("Web", Protocol::TCP, 80, false));
    EXPECT_EQ(Service("a", Protocol::ICMP, 0, false), Service("b", Protocol::ICMP, 7, true));
    EXPECT_FALSE(Service("a", Protocol::TCP, 80, false) == Service("a", Protocol::UDP, 80, false));
    EXPECT_FALSE(Service("a", Protocol::TCP, 80, false) == Service("a", Protocol::TCP, 81, false));
    // The constructor takes no expected status, so it is set afterwards.
    Service expecting("a", Protocol::HTTP, 80, false);
    expecting.httpExpectedStatus = 404;
    EXPECT_EQ(expecting, Service("b", Protocol::HTTP, 80, false));
}

// ICMP shows no port. An empty name is not replaced, which leaves the label starting with a space.
TEST(Service, DisplayLabel) {
    EXPECT_EQ(Service("HTTPS", Protocol::TCP, 443, true).displayLabel(), "HTTPS (TCP:443)");
    EXPECT_EQ(Service("ICMP Ping", Protocol::ICMP, 0, true).displayLabel(), "ICMP Ping (ICMP)");
    EXPECT_EQ(Service("DNS", Protocol::UDP, 53, true).displayLabel(), "DNS (UDP:53)");
    EXPECT_EQ(Service("", Protocol::HTTPS, 8443, false).displayLabel(), " (HTTPS:8443)");
    EXPECT_EQ(Service("x", Protocol::TCP, 22, false).protocolName(), "TCP");
}

// The factories fix the protocol, take the expected status as their third argument and leave
// isDefault false.
TEST(Service, HttpProbeFactories) {
    const Service http = makeHttpProbeService("HTTP Probe", 80, 200);
    EXPECT_EQ(http.protocol, Protocol::HTTP);
    EXPECT_EQ(http.port, 80);
    EXPECT_FALSE(http.isDefault);
    EXPECT_EQ(http.httpExpectedStatus, 200);
    const Service https = makeHttpsProbeService("HTTPS Probe", 443, 301);
    EXPECT_EQ(https.protocol, Protocol::HTTPS);
    EXPECT_EQ(https.name, "HTTPS Probe");
    EXPECT_EQ(https.httpExpectedStatus, 301);
}

// The JSON library sorts object keys by name, so the text can be compared as a whole whatever
// order toJson() fills them in.
TEST(ServiceJson, WritesEveryKey) {
    Service service("Web", Protocol::HTTP, 8080, true);
    service.httpExpectedStatus = 204;
    EXPECT_EQ(service.toJson().dump(),
              R"({"httpExpectedStatus":204,"isDefault":true,"name":"Web","port":8080,"protocol":"HTTP"})");
}

TEST(ServiceJson, ReadsValidObjectsWithDefaults) {
    // Missing keys fall back to isDefault false and status 200. An expected status outside the
    // range of int is held at its limit instead of wrapping, so 99999999999 becomes the largest
    // int.
    const struct {
        const char* text;
        const char* name;
        Protocol protocol;
        int port;
        bool isDefault;
        int status;
    } cases[] = {
        {R"({"name":"SSH","protocol":"TCP","port":22})", "SSH", Protocol::TCP, 22, false, 200},
        {R"({"name":"Ping","protocol":"ICMP","port":0,"isDefault":true})", "Ping", Protocol::ICMP, 0, true, 200},
        {R"({"name":"W","protocol":"HTTPS","port":65535,"httpExpectedStatus":301})", "W", Protocol::HTTPS, 65535, false,
         301},
        {R"({"name":"W","protocol":"UDP","port":1})", "W", Protocol::UDP, 1, false, 200},
        // The library's lenience: a fraction is cut, a boolean reads as 1.
        {R"({"name":"F","protocol":"TCP","port":80.9})", "F", Protocol::TCP, 80, false, 200},
        {R"({"name":"B","protocol":"TCP","port":true})", "B", Protocol::TCP, 1, false, 200},
        {R"({"name":"S","protocol":"HTTP","port":80,"httpExpectedStatus":99999999999})", "S", Protocol::HTTP, 80, false,
         std::numeric_limits<int>::max()},
        {R"({"name":"S","protocol":"HTTP","port":80,"httpExpectedStatus":-1e300})", "S", Protocol::HTTP, 80, false,
         std::numeric_limits<int>::min()},
        {R"({"name":"S","protocol":"HTTP","port":80,"httpExpectedStatus":404.7})", "S", Protocol::HTTP, 80, false, 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new object for each case, so a default cannot be a value left over from the case
        // before.
        Service service;
        service.fromJson(json::parse(c.text));
        EXPECT_EQ(service.name, c.name);
        EXPECT_EQ(service.protocol, c.protocol);
        EXPECT_EQ(service.port, c.port);
        EXPECT_EQ(service.isDefault, c.isDefault);
        EXPECT_EQ(service.httpExpectedStatus, c.status);
    }
}

TEST(ServiceJson, RefusesBadObjectsWithTheirMessageInCheckOrder) {
    const struct {
        const char* text;
        const char* message;  // nullptr: the JSON library's own error
    } cases[] = {
        {R"({"name":"","protocol":"tcp","port":70000})", "Service has an empty name."},
        {R"({"name":"A","protocol":"tcp","port":70000})", "Invalid protocol string: tcp"},
        {R"({"name":"A","protocol":"TCP","port":65536})", "Service 'A' has invalid port 65536."},
        {R"({"name":"A","protocol":"TCP","port":65616})", "Service 'A' has invalid port 65616."},
        {R"({"name":"A","protocol":"TCP","port":0})", "Service 'A' has invalid port 0."},
        {R"({"name":"A","protocol":"UDP","port":-1})", "Service 'A' has invalid port -1."},
        {R"({"name":"A","protocol":"TCP","port":4294967376})", "Service 'A' has invalid port 4294967376."},
        {R"({"name":"A","protocol":"TCP","port":18446744073709551615})",
         "Service 'A' has invalid port 18446744073709551615."},
        {R"({"name":"A","protocol":"TCP","port":1e300})", "Service 'A' has invalid port 1e+300."},
        {R"({"name":"A","protocol":"TCP","port":0.5})", "Service 'A' has invalid port 0."},
        {R"({"name":"A","protocol":"TCP","port":false})", "Service 'A' has invalid port 0."},
        {R"({"name":"P","protocol":"ICMP","port":65536})", "ICMP service 'P' must have port 0."},
        {R"({"name":"P","protocol":"ICMP","port":7})", "ICMP service 'P' must have port 0."},
        {R"({"name":"P","protocol":"ICMP","port":1e300})", "ICMP service 'P' must have port 0."},
        // A control character in the name is shown escaped: a NUL would end the message.
        {R"({"name":"A\u0000B","protocol":"TCP","port":0})", "Service 'A\\u0000B' has invalid port 0."},
        {R"({"name":"P\u001b\u0085","protocol":"ICMP","port":7})", "ICMP service 'P\\u001b\\u0085' must have port 0."},
        {R"({"protocol":"TCP","port":80})", nullptr},
        {R"({"name":"A","port":80})", nullptr},
        {R"({"name":"A","protocol":"TCP"})", nullptr},
        {R"({"name":"A","protocol":"TCP","port":"80"})", nullptr},
        {R"({"name":"A","protocol":"TCP","port":80,"isDefault":1})", nullptr},
        {R"({"name":5,"protocol":"TCP","port":80})", nullptr},
        {R"({"name":"A","protocol":"TCP","port":80,"httpExpectedStatus":"200"})", nullptr},
        {R"([1,2])", nullptr},
        {R"("text")", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qv::test::jsonReadError<Service>(c.text), c.message ? c.message : "<library>") << c.text;
    }
}

// std::invalid_argument is not a std::runtime_error. Code that catches only the latter misses a
// bad protocol, so callers need both or a common base.
TEST(ServiceJson, InvalidProtocolIsAnInvalidArgument) {
    Service service;
    EXPECT_THROW(service.fromJson(json::parse(R"({"name":"A","protocol":"Tcp","port":1})")), std::invalid_argument);
    EXPECT_THROW(service.fromJson(json::parse(R"({"name":"","protocol":"TCP","port":1})")), std::runtime_error);
}

TEST(ServiceJson, RoundTrip) {
    Service original("Mail", Protocol::TCP, 25, true);
    // A negative status survives the trip, as this field has no range check of its own.
    original.httpExpectedStatus = -7;
    Service copy;
    copy.fromJson(json::parse(original.toJson().dump()));
    // Compared field by field because == looks only at protocol and port and would miss a lost
    // name, flag or status.
    EXPECT_EQ(copy.name, original.name);
    EXPECT_EQ(copy.protocol, original.protocol);
    EXPECT_EQ(copy.port, original.port);
    EXPECT_EQ(copy.isDefault, original.isDefault);
    EXPECT_EQ(copy.httpExpectedStatus, original.httpExpectedStatus);
}
