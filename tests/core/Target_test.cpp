/*
 * Pins down how a Target keeps its services and HTTP overrides, derives effective values, and
 * converts to and from JSON. Tests named Target call the object directly; those named TargetJson
 * go through toJson and fromJson. Optional keys that are absent fall back to the defaults, and
 * refused input throws. The value for "not set" differs by field: 0 for the scan period, -1 for
 * the alarm mode and for an override's status.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "core/Target.h"
#include "tests/support/JsonReadError.h"

using nlohmann::json;

TEST(Target, Defaults) {
    const Target target;
    EXPECT_TRUE(target.hostname.empty());
    EXPECT_TRUE(target.services.empty());
    EXPECT_TRUE(target.enabled);
    EXPECT_EQ(target.scanPeriod, 0);
    EXPECT_EQ(target.alarmModeOverride, -1);
    EXPECT_TRUE(target.httpProbeOverrides.empty());
}

// Two services are equal when protocol and port match; name and default flag play no part. For
// ICMP the port is ignored too, so Ping2 with port 5 counts as the Ping with port 0. Four calls
// therefore leave two services, and the one added first keeps its name and flag.
TEST(Target, AddServiceKeepsOutEqualServicesAndKeepsTheFirstName) {
    Target target;
    target.addService(Service("HTTP", Protocol::TCP, 80, false));
    target.addService(Service("Web", Protocol::TCP, 80, true));
    target.addService(Service("Ping", Protocol::ICMP, 0, false));
    target.addService(Service("Ping2", Protocol::ICMP, 5, false));
    ASSERT_EQ(target.services.size(), 2u);
    EXPECT_EQ(target.services[0].name, "HTTP");
    EXPECT_FALSE(target.services[0].isDefault);
    EXPECT_TRUE(target.hasService(Service("x", Protocol::TCP, 80, false)));
    EXPECT_FALSE(target.hasService(Service("x", Protocol::UDP, 80, false)));
}

TEST(Target, RemoveServiceIgnoresIndexesPastTheEnd) {
    Target target;
    target.addService(Service("a", Protocol::TCP, 1, false));
    target.addService(Service("b", Protocol::TCP, 2, false));
    target.addService(Service("c", Protocol::TCP, 3, false));
    // Index 3 equals the size, so it is the first one past the end.
    target.removeService(3);
    target.removeService(1000);
    ASSERT_EQ(target.services.size(), 3u);
    target.removeService(1);
    ASSERT_EQ(target.services.size(), 2u);
    EXPECT_EQ(target.services[0].name, "a");
    EXPECT_EQ(target.services[1].name, "c");
}

// An override replaces the service's own status only if its key is exactly the service's name and
// its value is not negative. So -1 and -50 leave 200 in force, 0 is a real override and gives 0,
// and the key "web" misses the service "Web".
TEST(Target, ExpectedHttpStatus) {
    Service web("Web", Protocol::HTTP, 80, false);
    web.httpExpectedStatus = 200;
    const struct {
        bool hasEntry;
        const char* key;
        int entry;
        int expected;
    } cases[] = {
        {false, "", 0, 200}, {true, "Web", -1, 200},  {true, "Web", -50, 200},
        {true, "Web", 0, 0}, {true, "Web", 404, 404}, {true, "web", 404, 200},
    };
    for (const auto& c : cases) {
        Target target;
        if (c.hasEntry) target.httpProbeOverrides[c.key].expectedStatus = c.entry;
        EXPECT_EQ(target.expectedHttpStatus(web), c.expected) << c.key << " " << c.entry;
    }
}

// A period of zero or less means the caller's default, here 60, while 1 is already the target's
// own.
TEST(Target, EffectiveScanPeriod) {
    Target target;
    for (const auto& [own, expected] : {std::pair{0, 60}, {-5, 60}, {15, 15}, {1, 1}}) {
        target.scanPeriod = own;
        EXPECT_EQ(target.effectiveScanPeriod(60), expected) << own;
    }
}

TEST(TargetJson, WritesEveryKeyIncludingEmptyCollections) {
    Target target;
    target.hostname = "h";
    // The whole text is compared, so a new, renamed or dropped key fails here. The JSON library's
    // default object sorts its keys, hence the alphabetical order whatever order toJson fills them
    // in.
    EXPECT_EQ(target.toJson().dump(),
              R"({"alarmModeOverride":-1,"description":"","enabled":true,"group":"","hostname":"h",)"
              R"("httpProbeOverrides":{},"ipAddress":"","scanPeriod":0,"services":[]})");
}

TEST(TargetJson, RoundTripKeepsServicesInOrderAndOverrides) {
    Target target;
    target.hostname = "router.lan";
    target.ipAddress = "192.0.2.1";
    target.description = "Häuschen";
    target.group = "Core";
    target.enabled = false;
    target.scanPeriod = 120;
    target.alarmModeOverride = 2;
    target.addService(Service("SSH", Protocol::TCP, 22, false));
    target.addService(Service("Ping", Protocol::ICMP, 0, true));
    target.addService(makeHttpsProbeService("Web", 443, 301));
    target.httpProbeOverrides["Web"].expectedStatus = 404;
    target.httpProbeOverrides["Other"].expectedStatus = -1;

    Target copy;
    copy.fromJson(json::parse(target.toJson().dump()));
    // A field that neither toJson nor fromJson handled would still compare equal here, which is
    // why single fields are checked as well.
    EXPECT_EQ(copy.toJson(), target.toJson());
    ASSERT_EQ(copy.services.size(), 3u);
    EXPECT_EQ(copy.services[0].name, "SSH");
    EXPECT_EQ(copy.services[2].httpExpectedStatus, 301);
    EXPECT_EQ(copy.httpProbeOverrides.at("Web").expectedStatus, 404);
    EXPECT_EQ(copy.description, "Häuschen");
}

TEST(TargetJson, ReadsOptionalKeysWithDefaultsAndClearsOldContent) {
    // The old service and override must go although the new object has neither key.
    Target target;
    target.addService(Service("old", Protocol::TCP, 1, false));
    target.httpProbeOverrides["old"].expectedStatus = 5;
    target.fromJson(json::parse(R"({"hostname":"a"})"));
    EXPECT_EQ(target.hostname, "a");
    EXPECT_TRUE(target.services.empty());
    EXPECT_TRUE(target.httpProbeOverrides.empty());
    EXPECT_TRUE(target.enabled);
    EXPECT_EQ(target.scanPeriod, 0);
    EXPECT_EQ(target.alarmModeOverride, -1);

    // Collections of another type are ignored; duplicates from a file are kept.
    target.fromJson(json::parse(R"({"hostname":"a","services":{"x":1},"httpProbeOverrides":[1]})"));
    EXPECT_TRUE(target.services.empty());
    // Both services use TCP port 1, which addService would treat as one; fromJson does not filter,
    // so two remain. The empty override object for x still makes an entry, with -1 as its status.
    target.fromJson(json::parse(
        R"({"hostname":"a","services":[{"name":"x","protocol":"TCP","port":1},{"name":"y","protocol":"TCP","port":1}],)"
        R"("httpProbeOverrides":{"x":{},"y":{"expectedStatus":204}}})"));
    EXPECT_EQ(target.services.size(), 2u);
    EXPECT_EQ(target.httpProbeOverrides.at("x").expectedStatus, -1);
    EXPECT_EQ(target.httpProbeOverrides.at("y").expectedStatus, 204);
}

TEST(TargetJson, RefusesBadObjects) {
    const struct {
        const char* text;
        const char* message;  // nullptr: the JSON library's own error
    } cases[] = {
        {R"({"hostname":""})", "A target has an empty hostname."},
        {R"({"hostname":"","scanPeriod":-1})", "A target has an empty hostname."},
        {R"({"hostname":"h","scanPeriod":-1})", "Target 'h' has negative scanPeriod."},
        {R"({"hostname":"h","scanPeriod":-2147483649})", "Target 'h' has negative scanPeriod."},
        {R"({"hostname":"h","scanPeriod":-4294967296})", "Target 'h' has negative scanPeriod."},
        {R"({"hostname":"h","scanPeriod":-1.5})", "Target 'h' has negative scanPeriod."},
        {R"({"hostname":"h","scanPeriod":-1e30})", "Target 'h' has negative scanPeriod."},
        {R"({"hostname":"h","scanPeriod":2147483648})",
         "Target 'h' has scanPeriod 2147483648, above the largest allowed value 2147483647."},
        {R"({"hostname":"h","scanPeriod":4294967296})",
         "Target 'h' has scanPeriod 4294967296, above the largest allowed value 2147483647."},
        {R"({"hostname":"h","scanPeriod":2147483648.7})",
         "Target 'h' has scanPeriod 2147483648, above the largest allowed value 2147483647."},
        {R"({"hostname":"h","scanPeriod":9223372036854775807})",
         "Target 'h' has scanPeriod 9223372036854775807, above the largest allowed value 2147483647."},
        {R"({"hostname":"h","scanPeriod":18446744073709551615})",
         "Target 'h' has scanPeriod 18446744073709551615, above the largest allowed value 2147483647."},
        {R"({"hostname":"h","scanPeriod":1e30})",
         "Target 'h' has scanPeriod 1e+30, above the largest allowed value 2147483647."},
        {R"({"hostname":"h","scanPeriod":1e400})", nullptr},  // not even valid JSON for the parser
        // A control character in the name is shown escaped: a NUL would end the message.
        {R"({"hostname":"a\u0000b","scanPeriod":-1})", "Target 'a\\u0000b' has negative scanPeriod."},
        {R"({"hostname":"a\u007f\u0085","scanPeriod":4294967296})",
         "Target 'a\\u007f\\u0085' has scanPeriod 4294967296, above the largest allowed value 2147483647."},
        {R"({"hostname":"h","services":[{"name":"a","protocol":"TCP","port":1},{"name":"b","protocol":"TCP","port":0}]})",
         "Service 'b' has invalid port 0."},
        {R"({"hostname":"h","services":[{"name":"a","protocol":"tcp","port":1}]})", "Invalid protocol string: tcp"},
        {R"({"hostname":"h","httpProbeOverrides":{"Web":5}})", nullptr},
        {R"({"hostname":"h","enabled":1})", nullptr},
        {R"({"hostname":"h","scanPeriod":"30"})", nullptr},
        {R"({"hostname":7})", nullptr},
        {R"({"ipAddress":"1.2.3.4"})", nullptr},
        {R"([])", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qv::test::jsonReadError<Target>(c.text), c.message ? c.message : "<library>") << c.text;
    }
}

TEST(Target, HasServiceNamedComparesNamesExactly) {
    Target target;
    target.addService(Service("SSH", Protocol::TCP, 22, false));
    // The explicit length of 7 keeps the NUL and what follows it. The name "Web" must not match
    // below, as it would if the comparison stopped at the NUL.
    target.addService(Service(std::string("Web\0one", 7), Protocol::TCP, 80, false));
    EXPECT_TRUE(target.hasServiceNamed("SSH"));
    EXPECT_TRUE(target.hasServiceNamed(std::string("Web\0one", 7)));
    for (const std::string& other : {std::string("ssh"), std::string("SSH "), std::string("Web"), std::string()}) {
        EXPECT_FALSE(target.hasServiceNamed(other)) << other;
    }
}

// An alarm mode is clamped to the limits of int and otherwise taken as it comes: 99 stays 99 and
// -9999999999 becomes the smallest int instead of wrapping round. Fractions of a period are
// dropped, so 30.9 gives 30.
TEST(TargetJson, PeriodAtThe32BitLimitAndAlarmModeWithoutRangeTest) {
    Target target;
    target.fromJson(json::parse(R"({"hostname":"h","scanPeriod":2147483647,"alarmModeOverride":99})"));
    EXPECT_EQ(target.scanPeriod, 2147483647);
    EXPECT_EQ(target.alarmModeOverride, 99);
    target.fromJson(json::parse(R"({"hostname":"h","scanPeriod":30.9,"alarmModeOverride":-9999999999})"));
    EXPECT_EQ(target.scanPeriod, 30);
    EXPECT_EQ(target.alarmModeOverride, std::numeric_limits<int>::min());
    // The library reads -0.5 as 0, which is no negative period.
    target.fromJson(json::parse(R"({"hostname":"h","scanPeriod":-0.5})"));
    EXPECT_EQ(target.scanPeriod, 0);
}

// JSON text cannot express NaN or infinity, so the values are put into the object directly.
TEST(TargetJson, NonFiniteNumbersBuiltInMemoryAreHandled) {
    json object = json::parse(R"({"hostname":"h"})");
    object["scanPeriod"] = std::numeric_limits<double>::quiet_NaN();
    Target target;
    EXPECT_THROW(target.fromJson(object), std::runtime_error);
    // A valid period comes first, since the NaN left there would make fromJson throw again before
    // the alarm mode could be checked.
    object["scanPeriod"] = 10;
    object["alarmModeOverride"] = std::numeric_limits<double>::infinity();
    target.fromJson(object);
    EXPECT_EQ(target.alarmModeOverride, std::numeric_limits<int>::max());
    object["alarmModeOverride"] = std::numeric_limits<double>::quiet_NaN();
    target.fromJson(object);
    EXPECT_EQ(target.alarmModeOverride, std::numeric_limits<int>::max());
}
