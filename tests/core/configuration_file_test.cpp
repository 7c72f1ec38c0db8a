// The JSON configuration file: its exact bytes, round trips, the version
// rule, every failure message, files from elsewhere that must be refused
// without harm, and saves that fail without touching the file they replace.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/configuration_file.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using qv::test::makeTempDir;
using qv::test::readFile;
using qv::test::writeFile;

namespace {

// What loading a file gives: "" when it loads, "<library>" for an error of
// the JSON library that is not a parse error, else the message.
std::string loadError(const fs::path& path) {
    // The order of the handlers matters: the library's exceptions derive from std::exception, so
    // the general handler placed first would swallow them and "<library>" would never be returned.
    // Parse errors reach the second handler because the loader reports them with its own "JSON
    // parse error: " text, which the tables below expect. As "" stands for success, each failure
    // must carry a message that is not empty.
    try {
        loadConfiguration(path.string());
        return "";
    } catch (const nlohmann::json::exception&) {
        return "<library>";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Maps the outcome of a save the same way as loadError does for a load. Tests that expect a save
// to succeed call saveConfiguration directly instead, so that an unexpected exception fails them
// with its own text.
std::string saveError(const fs::path& path, const std::vector<Service>& services, const std::vector<Target>& targets) {
    try {
        saveConfiguration(path.string(), services, targets);
        return "";
    } catch (const nlohmann::json::exception&) {
        return "<library>";
    } catch (const std::exception& error) {
        return error.what();
    }
}

Service httpService() {
    // The status 204 differs from the 200 that a service gets when nobody sets it (see the ICMP
    // service in the exact-bytes test), so a status dropped on the way would show up as 200.
    Service web("Web", Protocol::HTTP, 8080, false);
    web.httpExpectedStatus = 204;
    return web;
}

Target officeTarget() {
    // The values here are repeated literally in the expected text of the small configuration test,
    // so a change to one needs the same change there. The accented texts exercise UTF-8 output,
    // and the override's key equals the name of the target's own service.
    Target target;
    target.hostname = "host.example";
    target.ipAddress = "192.0.2.1";
    target.description = "Salle de réunion";
    target.group = "Büro";
    target.enabled = false;
    target.scanPeriod = 45;
    target.alarmModeOverride = 2;
    target.services.push_back(httpService());
    target.httpProbeOverrides["Web"].expectedStatus = 404;
    return target;
}

// The names of the files in a folder.
std::vector<std::string> filesIn(const fs::path& folder) {
    // A directory iterator gives entries in no fixed order, so the names are sorted before callers
    // compare them with a literal list. Subfolders are listed too, but not what they hold.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// --- The format --------------------------------------------------------------

TEST(ConfigurationFile, EmptyConfigurationIsWrittenExactly) {
    const fs::path file = makeTempDir() / "empty.json";
    saveConfiguration(file.string(), {}, {});
    // Empty lists are written as [] and not left out, the indent is two spaces, and no newline
    // follows the last brace.
    EXPECT_EQ(readFile(file), "{\n  \"services\": [],\n  \"targets\": [],\n  \"version\": 1\n}");
}

TEST(ConfigurationFile, SmallConfigurationIsWrittenExactlyWithSortedKeysAndUnescapedText) {
    const fs::path file = makeTempDir() / "small.json";
    Service ping("ICMP Ping", Protocol::ICMP, 0, true);
    saveConfiguration(file.string(), {ping, httpService()}, {officeTarget()});

    // Compared byte for byte, so the indent inside the raw string is part of the expectation. Keys
    // stand in alphabetical order at each level, which puts "version" last. A service's
    // httpExpectedStatus is written for ICMP as well, and a target carries full copies of its
    // services, not references by name into the top list.
    const std::string expected = R"({
  "services": [
    {
      "httpExpectedStatus": 200,
      "isDefault": true,
      "name": "ICMP Ping",
      "port": 0,
      "protocol": "ICMP"
    },
    {
      "httpExpectedStatus": 204,
      "isDefault": false,
      "name": "Web",
      "port": 8080,
      "protocol": "HTTP"
    }
  ],
  "targets": [
    {
      "alarmModeOverride": 2,
      "description": "Salle de réunion",
      "enabled": false,
      "group": "Büro",
      "hostname": "host.example",
      "httpProbeOverrides": {
        "Web": {
          "expectedStatus": 404
        }
      },
      "ipAddress": "192.0.2.1",
      "scanPeriod": 45,
      "services": [
        {
          "httpExpectedStatus": 204,
          "isDefault": false,
          "name": "Web",
          "port": 8080,
          "protocol": "HTTP"
        }
      ]
    }
  ],
  "version": 1
})";
    EXPECT_EQ(readFile(file), expected);
}

TEST(ConfigurationFile, RoundTripKeepsEveryFieldOrderAndDuplicate) {
    // "DNS" and "Dup" share UDP port 53: neither saving nor loading may merge services with the
    // same protocol and port.
    std::vector<Service> services = {Service("ICMP Ping", Protocol::ICMP, 0, true), httpService(),
                                     Service("DNS", Protocol::UDP, 53, true), Service("Dup", Protocol::UDP, 53, false)};
    services.push_back(Service("Sécurisé ✓", Protocol::HTTPS, 8443, false));
    // -7 is no HTTP status. It has to come back as it is, which shows that neither direction
    // checks the range of this field or clamps it.
    services.back().httpExpectedStatus = -7;

    // Only the hostname is set, so this target checks that the default values of the other fields
    // survive the trip too.
    Target plain;
    plain.hostname = "a.example";
    Target office = officeTarget();
    office.services.push_back(Service("SSH", Protocol::TCP, 22, false));
    office.services.push_back(Service("SSH again", Protocol::TCP, 22, false));  // files may bring these
    office.httpProbeOverrides["Sécurisé ✓"].expectedStatus = -1;
    Target unicode;
    unicode.hostname = "東京.example";
    unicode.group = "日本";
    unicode.alarmModeOverride = -1;
    Target sameNameAgain = plain;  // passed on as it is; the import decides
    sameNameAgain.description = "second";
    const std::vector<Target> targets = {office, plain, unicode, sameNameAgain};

    const fs::path file = makeTempDir() / "round.json";
    saveConfiguration(file.string(), services, targets);
    const Configuration loaded = loadConfiguration(file.string());

    // The fatal form of the check ends the test when the counts differ; the loop would otherwise
    // index past the end of the loaded list. Comparing by index also proves that the order is
    // kept.
    ASSERT_EQ(loaded.services.size(), services.size());
    for (std::size_t i = 0; i < services.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded.services[i].name, services[i].name);
        EXPECT_EQ(loaded.services[i].protocol, services[i].protocol);
        EXPECT_EQ(loaded.services[i].port, services[i].port);
        EXPECT_EQ(loaded.services[i].isDefault, services[i].isDefault);
        EXPECT_EQ(loaded.services[i].httpExpectedStatus, services[i].httpExpectedStatus);
    }
    ASSERT_EQ(loaded.targets.size(), targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(i);
        const Target& got = loaded.targets[i];
        const Target& want = targets[i];
        EXPECT_EQ(got.hostname, want.hostname);
        EXPECT_EQ(got.ipAddress, want.ipAddress);
        EXPECT_EQ(got.description, want.description);
        EXPECT_EQ(got.group, want.group);
        EXPECT_EQ(got.enabled, want.enabled);
        EXPECT_EQ(got.scanPeriod, want.scanPeriod);
        EXPECT_EQ(got.alarmModeOverride, want.alarmModeOverride);
        ASSERT_EQ(got.services.size(), want.services.size());
        for (std::size_t s = 0; s < want.services.size(); ++s) {
            EXPECT_EQ(got.services[s].name, want.services[s].name);
            EXPECT_EQ(got.services[s].protocol, want.services[s].protocol);
            EXPECT_EQ(got.services[s].port, want.services[s].port);
            EXPECT_EQ(got.services[s].httpExpectedStatus, want.services[s].httpExpectedStatus);
        }
        ASSERT_EQ(got.httpProbeOverrides.size(), want.httpProbeOverrides.size());
        // Equal sizes, checked just before, together with every wanted name being found mean that
        // no extra override was loaded.
        for (const auto& [name, entry] : want.httpProbeOverrides) {
            // Must stay fatal: at() on the next line throws for a name that is not there.
            ASSERT_TRUE(got.httpProbeOverrides.count(name)) << name;
            EXPECT_EQ(got.httpProbeOverrides.at(name).expectedStatus, entry.expectedStatus);
        }
    }

    // Saving what was loaded gives the same bytes again.
    const fs::path again = file.parent_path() / "again.json";
    saveConfiguration(again.string(), loaded.services, loaded.targets);
    EXPECT_EQ(readFile(again), readFile(file));
    EXPECT_NE(readFile(file).find("東京.example"), std::string::npos) << "written unescaped";
}

// --- Reading -----------------------------------------------------------------

TEST(ConfigurationFile, VersionRuleAndRootShapes) {
    // A root that is not an object, a missing version and a number that does not convert to 1
    // share this message. A version that is a string, null or an array fails in the library's
    // conversion instead, hence "<library>" for those rows. The row with 1e300 needs a range check
    // before any cast, since converting a double that does not fit to an integer is undefined in
    // C++.
    const std::string versionMessage = "Unsupported or missing version field in configuration file.";
    const struct {
        const char* text;
        std::string expected;  // "" loads
    } cases[] = {
        {R"({"version": 1})", ""},
        {R"({"version": 1.0})", ""},
        {R"({"version": 1.9})", ""},   // the library's conversion cuts it to 1
        {R"({"version": true})", ""},  // ... and reads true as 1
        {R"({"services": [], "targets": [], "version": 1, "other": {"x": [1, 2]}})", ""},
        {R"({"version": 2})", versionMessage},
        {R"({"version": 0})", versionMessage},
        {R"({"version": -1})", versionMessage},
        {R"({"version": 4294967297})", versionMessage},  // not 1 in its low 32 bits either
        {R"({"version": 1e300})", versionMessage},
        {R"({"services": []})", versionMessage},
        {R"({})", versionMessage},
        {R"([{"version": 1}])", versionMessage},
        {R"(1)", versionMessage},
        {R"("text")", versionMessage},
        {R"(null)", versionMessage},
        {R"({"version": "1"})", "<library>"},
        {R"({"version": null})", "<library>"},
        {R"({"version": [1]})", "<library>"},
    };
    const fs::path folder = makeTempDir();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // One path serves all rows, so each row's text replaces the one before it.
        const fs::path file = folder / "version.json";
        writeFile(file, c.text);
        EXPECT_EQ(loadError(file), c.expected);
    }
}

TEST(ConfigurationFile, OnlyAVersionLoadsAsEmptyAndOtherMemberTypesAreIgnored) {
    const fs::path file = makeTempDir() / "c.json";
    // Both members are present but neither is an array, and each then counts as an empty list.
    // This leniency ends at the list itself: an element of the wrong type, such as the 7 in
    // "targets": [7] in the next test, is a library error.
    writeFile(file, R"({"version": 1, "services": {"name": "x"}, "targets": "none"})");
    const Configuration loaded = loadConfiguration(file.string());
    EXPECT_TRUE(loaded.services.empty());
    EXPECT_TRUE(loaded.targets.empty());
}

// Rows with a fixed message pin the loader's own checks; "<library>" rows are missing members or
// wrong JSON types. The limits worth knowing: scanPeriod 4294967296 is 2^32 and would become 0 if
// cut to 32 bits, so it must be checked before narrowing. Port 0 is refused for UDP but required
// for ICMP. Protocol names are case-sensitive, so "tcp" fails. The last row shows that services
// inside a target go through the same port check as the top list.
TEST(ConfigurationFile, BadFilesGiveTheirMessage) {
    const std::string bigPrefix = "JSON parse error: the file is larger than";
    const struct {
        std::string text;
        std::string expected;  // the whole message, or a prefix ending in "..."
    } cases[] = {
        {"", "JSON parse error: ..."},
        {"{\"version\": 1,}", "JSON parse error: ..."},
        {"{\"version\": 1} // comment", "JSON parse error: ..."},
        {"{\"version\": 1} {}", "JSON parse error: ..."},
        {"{\"version\": 1, \"targets\": [{\"hostname\": \"caf\xe9\"}]}", "JSON parse error: ..."},       // Latin-1
        {"{\"version\": 1, \"targets\": [{\"hostname\": \"\xed\xa0\x80\"}]}", "JSON parse error: ..."},  // surrogate
        {std::string(200000, '['), "JSON parse error: ..."},
        {"{\"version\": 1, \"targets\": [{\"hostname\": \"a\"}, {\"hostname\": \"\"}]}",
         "A target has an empty hostname."},
        {"{\"version\": 1, \"targets\": [{\"hostname\": \"a\", \"scanPeriod\": -1}]}",
         "Target 'a' has negative scanPeriod."},
        {"{\"version\": 1, \"targets\": [{\"hostname\": \"a\", \"scanPeriod\": 4294967296}]}",
         "Target 'a' has scanPeriod 4294967296, above the largest allowed value 2147483647."},
        {"{\"version\": 1, \"targets\": [{\"ipAddress\": \"a\"}]}", "<library>"},
        {"{\"version\": 1, \"targets\": [7]}", "<library>"},
        {"{\"version\": 1, \"targets\": [{\"hostname\": 7}]}", "<library>"},
        {"{\"version\": 1, \"targets\": [{\"hostname\": \"a\", \"enabled\": 1}]}", "<library>"},
        {"{\"version\": 1, \"targets\": [{\"hostname\": \"a\", \"httpProbeOverrides\": {\"Web\": 5}}]}", "<library>"},
        {"{\"version\": 1, \"services\": [{\"name\": \"s\", \"protocol\": \"TCP\", \"port\": 70000}]}",
         "Service 's' has invalid port 70000."},
        {"{\"version\": 1, \"services\": [{\"name\": \"s\", \"protocol\": \"TCP\", \"port\": -1}]}",
         "Service 's' has invalid port -1."},
        {"{\"version\": 1, \"services\": [{\"name\": \"s\", \"protocol\": \"TCP\", \"port\": 1e30}]}",
         "Service 's' has invalid port 1e+30."},
        {"{\"version\": 1, \"services\": [{\"name\": \"p\", \"protocol\": \"ICMP\", \"port\": 7}]}",
         "ICMP service 'p' must have port 0."},
        {"{\"version\": 1, \"services\": [{\"name\": \"s\", \"protocol\": \"FTP\", \"port\": 21}]}",
         "Invalid protocol string: FTP"},
        {"{\"version\": 1, \"services\": [{\"name\": \"s\", \"protocol\": \"tcp\", \"port\": 21}]}",
         "Invalid protocol string: tcp"},
        {"{\"version\": 1, \"services\": [{\"name\": \"\", \"protocol\": \"TCP\", \"port\": 21}]}",
         "Service has an empty name."},
        {"{\"version\": 1, \"services\": [{\"name\": \"s\", \"protocol\": \"TCP\", \"port\": \"21\"}]}", "<library>"},
        {"{\"version\": 1, \"services\": [{\"name\": \"s\", \"protocol\": \"TCP\"}]}", "<library>"},
        {"{\"version\": 1, \"targets\": [{\"hostname\": \"a\", \"services\": [{\"name\": \"s\", "
         "\"protocol\": \"UDP\", \"port\": 0}]}]}",
         "Service 's' has invalid port 0."},
    };
    const fs::path folder = makeTempDir();
    for (const auto& c : cases) {
        // One row is 200000 brackets long, so the trace shows just the first 120 characters.
        SCOPED_TRACE(c.text.substr(0, 120));
        const fs::path file = folder / "bad.json";
        writeFile(file, c.text);
        const std::string error = loadError(file);
        // A trailing "..." marks a prefix match, used where the rest of the text is the library's
        // wording. For "JSON parse error: ..." the 21 characters less 3 leave an 18-character
        // prefix, and the message must be longer than 18.
        if (c.expected.size() > 3 && c.expected.ends_with("...")) {
            EXPECT_TRUE(error.starts_with(c.expected.substr(0, c.expected.size() - 3))) << error;
            EXPECT_GT(error.size(), c.expected.size() - 3) << "the library's message follows";
        } else {
            EXPECT_EQ(error, c.expected);
        }
    }
}

// The file's own texts come through whole, NUL and all: the import's checks
// of the targets (TargetFault) see the names as the file has them.
TEST(ConfigurationFile, ControlCharactersInNamesAreLoadedWhole) {
    const fs::path file = makeTempDir() / "nul.json";
    writeFile(file, R"({"version": 1, "targets": [
        {"hostname": "127.0.0.1\u0000one", "services": [{"name": "S\u0000", "protocol": "TCP", "port": 1}]},
        {"hostname": "127.0.0.1\u0000two"}]})");
    const Configuration loaded = loadConfiguration(file.string());
    ASSERT_EQ(loaded.targets.size(), 2u);
    EXPECT_EQ(loaded.targets[0].hostname, std::string("127.0.0.1\0one", 13));
    EXPECT_EQ(loaded.targets[1].hostname, std::string("127.0.0.1\0two", 13));
    ASSERT_EQ(loaded.targets[0].services.size(), 1u);
    EXPECT_EQ(loaded.targets[0].services[0].name, std::string("S\0", 2));
}

TEST(ConfigurationFile, DeepNestingInAnIgnoredMemberLoadsWithoutHarm) {
    // The ignored member must still be parsed and disposed of, so 100000 open levels would exhaust
    // the stack if either step recursed once per level. "targets" comes after it in the text,
    // which proves that reading goes on past the nesting.
    const std::size_t depth = 100000;
    std::string nested = std::string(depth, '[') + std::string(depth, ']');
    const fs::path file = makeTempDir() / "deep.json";
    writeFile(file, "{\"version\": 1, \"deep\": " + nested + ", \"targets\": [{\"hostname\": \"h\"}]}");
    const Configuration loaded = loadConfiguration(file.string());
    ASSERT_EQ(loaded.targets.size(), 1u);
    EXPECT_EQ(loaded.targets[0].hostname, "h");

    // The same nesting where a text belongs is the library's type error.
    writeFile(file, "{\"version\": 1, \"targets\": [{\"hostname\": " + nested + "}]}");
    EXPECT_EQ(loadError(file), "<library>");
}

TEST(ConfigurationFile, AFileBeyondTheSizeLimitIsRefusedUnread) {
    const fs::path file = makeTempDir() / "huge.json";
    // Valid JSON, padded with blanks past the limit.
    std::string text = "{\"version\": 1";
    // The opening text is 13 characters, so with the blanks and the closing brace the file is 14
    // bytes over the limit. Being valid JSON, it can be refused for its size only.
    text.append(kMaxConfigurationBytes, ' ');
    text += "}";
    writeFile(file, text);
    const std::string error = loadError(file);
    EXPECT_TRUE(error.starts_with("JSON parse error: the file is larger than ")) << error;

    // At the limit it still loads.
    text.resize(kMaxConfigurationBytes - 1);
    // The resize cut the old brace and the surplus blanks, leaving one byte for this new brace.
    // The file is now exactly kMaxConfigurationBytes long, so the limit itself is allowed.
    text += "}";
    writeFile(file, text);
    EXPECT_EQ(loadError(file), "");
}

TEST(ConfigurationFile, WhatCannotBeOpenedIsNamedWithItsPath) {
    const fs::path folder = makeTempDir();
    const struct {
        fs::path path;
    } cases[] = {
        {folder / "missing.json"},
        {folder / "no-such-folder" / "c.json"},
        {folder},       // a folder is no file
        {"/dev/null"},  // nor is a device
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // On Linux a plain open for reading succeeds on a folder and on /dev/null, and the device
        // then reads as empty, which would come out as a parse error. The expected message
        // therefore requires the loader to look at the kind of file and not just at whether it
        // opens.
        EXPECT_EQ(loadError(c.path), "Cannot open file: " + c.path.string());
    }
}

// --- Writing -----------------------------------------------------------------

TEST(ConfigurationFile, SaveIntoAMissingFolderOrOntoAFolderCannotOpen) {
    const fs::path folder = makeTempDir();
    // A folder already holds the name to be written, so the save cannot put a file there.
    fs::create_directory(folder / "taken.json");
    for (const fs::path& path : {folder / "no-such-folder" / "c.json", folder / "taken.json"}) {
        SCOPED_TRACE(path);
        // The target is valid, so the path is the only thing that can make this save fail.
        EXPECT_EQ(saveError(path, {}, {officeTarget()}), "Cannot open file for writing: " + path.string());
    }
    EXPECT_TRUE(fs::is_directory(folder / "taken.json"));
    // The listing includes the folder "taken.json" itself; anything besides it would be a leftover
    // of the failed saves.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"taken.json"}) << "no temporary file is left";
}

TEST(ConfigurationFile, SaveReplacesAnExistingFileWhole) {
    const fs::path file = makeTempDir() / "c.json";
    // The old content is much longer than the new one, so writing over it in place without
    // truncating would leave a tail of x that the exact comparison catches.
    writeFile(file, std::string(100000, 'x'));
    saveConfiguration(file.string(), {}, {});
    EXPECT_EQ(readFile(file), "{\n  \"services\": [],\n  \"targets\": [],\n  \"version\": 1\n}");
    EXPECT_EQ(filesIn(file.parent_path()), std::vector<std::string>{"c.json"});
}

TEST(ConfigurationFile, InvalidUtf8FailsBeforeTheFileIsTouched) {
    const fs::path file = makeTempDir() / "c.json";
    writeFile(file, "old bytes");
    Target bad = officeTarget();
    // The byte E9 opens a three-byte sequence in UTF-8, and nothing follows it here, so the
    // library throws while turning the text into JSON output. The old bytes survive only if the
    // whole output is built before the destination is opened; keep that order in
    // saveConfiguration.
    bad.description = "caf\xe9";
    EXPECT_EQ(saveError(file, {}, {bad}), "<library>");
    EXPECT_EQ(readFile(file), "old bytes");

    const fs::path fresh = file.parent_path() / "fresh.json";
    // The same rule for a service name and a destination that does not exist yet: the failure must
    // come before any file is created.
    Service badService("x\xff", Protocol::TCP, 1, false);
    EXPECT_EQ(saveError(fresh, {badService}, {}), "<library>");
    EXPECT_FALSE(fs::exists(fresh)) << "no file is made either";
    EXPECT_EQ(filesIn(file.parent_path()), std::vector<std::string>{"c.json"});
}

// A write that the system cuts short (here the process's file size limit,
// which holds for root too) is a write error and leaves the old file.
TEST(ConfigurationFile, AFailedWriteLeavesTheOldFileAsItWas) {
    const fs::path file = makeTempDir() / "c.json";
    writeFile(file, "the old configuration");

    // Each target takes several hundred bytes when written, so 200 of them go far beyond the
    // 4096-byte limit set below.
    std::vector<Target> many(200, officeTarget());
    rlimit old{};
    // Fatal, because the saved value is what gets restored later; going on without it would set a
    // wrong limit for the rest of the process.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // code can report, so this must come before the limit is lowered.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, since a process without privileges
    // could not raise it again.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so nothing between here and the restore may leave the
    // test early. saveError turns exceptions into text, and the checks wait until both settings
    // are back.
    const std::string error = saveError(file, {}, many);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(error, "Write error while saving: " + file.string());
    EXPECT_EQ(readFile(file), "the old configuration");
    // The partly written output must be gone as well, not just kept away from the old file.
    EXPECT_EQ(filesIn(file.parent_path()), std::vector<std::string>{"c.json"});
}
