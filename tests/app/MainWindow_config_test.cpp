// ctest-labels: gui
// Exporting and importing the configuration from the main window, built for
// real under Xvfb on a real database file: the file requests, the question,
// the messages with their captions, a store and a database that change
// together or not at all, and the engine stopped and started around an
// import (probing loopback hosts only).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include "app/MainWindow.h"
#include "app/command_ids.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "core/configuration_file.h"
#include "core/translate_format.h"
#include "engine/ProbeResult.h"
#include "engine/ScanScheduler.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/MainWindowInspector.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/FakeSensor.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SqliteConnection.h"
#include "tests/support/TcpTestListener.h"
#include "tests/support/TestEnvironment.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/wxBeveledPanel.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"
#include "ui/toolkit/wxMessageDialogEx.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qv::test::pumpUntil;

namespace {

wxString tr(const char* key) { return Translator::instance().translateWx(key); }

// The message box wraps long lines; texts are compared with every line break
// as a blank.
wxString flat(wxString text) {
    text.Replace("\n", " ");
    return text;
}

// Answers every themed message box shown while it exists: a question
// (caption "dialog.confirm") with the next of the scripted answers (Yes when
// none is left), anything else with OK; keeps what each box said.
class MessageBoxes : public wxTimer {
public:
    struct Seen {
        wxString caption;
        wxString text;
    };

    MessageBoxes() { Start(5); }
    ~MessageBoxes() override { Stop(); }

    void answerQuestionsWith(std::initializer_list<int> answers) { questionAnswers.assign(answers); }
    const std::vector<Seen>& seen() const { return boxes; }
    // "caption: text" of each box, line breaks flattened.
    std::vector<wxString> lines() const {
        std::vector<wxString> out;
        for (const Seen& box : boxes) out.push_back(box.caption + ": " + flat(box.text));
        return out;
    }

    void Notify() override {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* box = dynamic_cast<wxMessageDialogEx*>(window);
            if (box == nullptr || !box->IsModal() || box->GetName() == kAnswered || !box->IsShownOnScreen()) continue;
            box->SetName(kAnswered);
            Seen seen{box->GetTitle(), wxString()};
            for (wxWindow* child : box->GetChildren()) {
                if (auto* text = dynamic_cast<wxStaticText*>(child)) seen.text = text->GetLabelText();
            }
            int answer = wxOK;
            if (seen.caption == tr("dialog.confirm")) {
                answer = wxYES;
                if (!questionAnswers.empty()) {
                    answer = questionAnswers.front();
                    questionAnswers.pop_front();
                }
            }
            boxes.push_back(seen);
            box->EndModal(answer);
            return;
        }
    }

private:
    static constexpr const char* kAnswered = "answered-by-test";
    std::deque<int> questionAnswers;
    std::vector<Seen> boxes;
};

Service tcpService(const std::string& name, std::uint16_t port) { return Service(name, Protocol::TCP, port, false); }

Target targetOf(const std::string& host, std::vector<Service> services) {
    Target target;
    target.hostname = host;
    target.services = std::move(services);
    return target;
}

std::vector<std::string> hostnames(const std::vector<Target>& targets) {
    std::vector<std::string> names;
    for (const Target& target : targets) names.push_back(target.hostname);
    return names;
}

std::vector<std::string> serviceNames(const std::vector<Service>& services) {
    std::vector<std::string> names;
    for (const Service& service : services) names.push_back(service.name);
    return names;
}

class MainWindowConfigTest : public qv::test::MainWindowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(useShippedLanguages());
        ASSERT_NO_FATAL_FAILURE(openDatabaseFile("config"));
        store().setDatabase(database);  // an empty catalogue and no targets
        store().addService(tcpService("Old service", 7001));
        store().addTarget(targetOf("127.0.0.2", {tcpService("Old service", 7001)}));
        makeParts();
        qv::test::LogCapture::instance().clear();
    }

    void TearDown() override {
        closeWindow();
        // The store is the process's own: leave it empty and without a file.
        detachTheStore();
    }

    // The scripted sensor, or the platform's own.
    MainWindow& openWindow(bool realSensor = false) {
        MainWindowSeams with = seams();
        if (realSensor) with.sensor = nullptr;
        return MainWindowFixture::openWindow(with);
    }

    ScanScheduler& engine() { return MainWindowInspector::scheduler(*window); }

    // Whether the engine was stopped since the log was last cleared.
    static bool engineWasStopped() {
        for (const std::string& line : qv::test::LogCapture::instance().messages(LogLevel::Info)) {
            if (line == "Scan scheduler stopped") return true;
        }
        return false;
    }

    // The stored targets and catalogue, row by row.
    std::vector<std::string> storedRows() {
        qv::test::SqliteConnection connection(databasePath);
        std::vector<std::string> rows = connection.rows("SELECT * FROM targets ORDER BY hostname;");
        for (const std::string& row : connection.rows("SELECT hostname, svc_name, protocol, port FROM target_services "
                                                      "ORDER BY id;"))
            rows.push_back(row);
        for (const std::string& row : connection.rows("SELECT svc_name, protocol, port FROM services ORDER BY id;"))
            rows.push_back(row);
        return rows;
    }

    // What the grid shows of the targets: the column titles, then the host
    // cell of every row (the service cells change as results come in).
    std::vector<std::string> gridHosts() {
        std::vector<std::string> shown;
        const wxCellViewDefaultDataSource& source = *gridSource();
        for (std::uint32_t column = 0; column < source.getColumnCount(); ++column) {
            shown.push_back("column " + source.getColumnTitle(column).utf8_string());
        }
        for (std::uint32_t row = 0; row < source.getRowCount(); ++row) {
            shown.push_back(source.getCellText(row, 0).utf8_string());
        }
        return shown;
    }

    // Loads the file with the command, answering Yes, and expects it refused
    // with the message and nothing changed: the database, the store, the
    // grid and the running engine.
    void expectRefused(const fs::path& path, const wxString& message) {
        const std::vector<std::string> rowsBefore = storedRows();
        const std::vector<std::string> gridBefore = gridHosts();
        ASSERT_FALSE(gridBefore.empty());
        desktop->chosenFile = wxString::FromUTF8(path.string());
        MessageBoxes boxes;
        command(qv::kIdLoadConfig);
        ASSERT_EQ(boxes.seen().size(), 2u);
        EXPECT_EQ(boxes.seen()[0].caption, tr("dialog.confirm"));
        EXPECT_EQ(boxes.seen()[1].caption, tr("dialog.error"));
        EXPECT_EQ(flat(boxes.seen()[1].text).utf8_string(), flat(message).utf8_string());
        EXPECT_EQ(storedRows(), rowsBefore);
        EXPECT_EQ(hostnames(TargetStore::instance().targets()), std::vector<std::string>{"127.0.0.2"});
        EXPECT_EQ(serviceNames(TargetStore::instance().services()), std::vector<std::string>{"Old service"});
        EXPECT_EQ(gridHosts(), gridBefore);
        EXPECT_FALSE(engineWasStopped());
        EXPECT_TRUE(engine().isRunning());
    }

    fs::path writeConfiguration(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        qv::test::writeFile(path, text);
        return path;
    }
};

// A file of two loopback hosts and a catalogue that names one service twice.
const char* const kLoopbackFile = R"({
  "services": [
    {"name": "Echo", "protocol": "TCP", "port": 7101},
    {"name": "Ping", "protocol": "ICMP", "port": 0, "isDefault": true},
    {"name": "Echo again", "protocol": "TCP", "port": 7101}
  ],
  "targets": [
    {"hostname": "::1", "group": "Zeta", "services": [{"name": "Echo", "protocol": "TCP", "port": 7101}],
     "httpProbeOverrides": {"Echo": {"expectedStatus": 204}}},
    {"hostname": "127.0.0.1", "group": "Alpha", "services": [{"name": "Echo", "protocol": "TCP", "port": 7101}]}
  ],
  "version": 1
})";

// --- Export ------------------------------------------------------------------

TEST_F(MainWindowConfigTest, SaveAsksForAFileAndWritesTheStoreThere) {
    openWindow();
    const fs::path path = folder / "exported ü.json";
    desktop->chosenFile = wxString::FromUTF8(path.string());
    MessageBoxes boxes;
    command(qv::kIdSaveConfig);

    ASSERT_EQ(desktop->fileRequests.size(), 1u);
    const auto& request = desktop->fileRequests[0];
    EXPECT_EQ(request.message, "Save configuration");
    EXPECT_EQ(request.defaultFile, "quorvantile_config.json");
    EXPECT_EQ(request.wildcard, "JSON files (*.json)|*.json");
    EXPECT_EQ(request.style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(request.style, 6);

    EXPECT_EQ(boxes.lines(), std::vector<wxString>{tr("dialog.information") + ": " + flat(tr("config.saved"))});
    const fs::path reference = folder / "reference.json";
    saveConfiguration(reference.string(), TargetStore::instance().services(), TargetStore::instance().targets());
    EXPECT_EQ(qv::test::readFile(path), qv::test::readFile(reference));
    EXPECT_TRUE(engine().isRunning());
    EXPECT_FALSE(engineWasStopped());
}

TEST_F(MainWindowConfigTest, AFailedSaveShowsTheErrorAndKeepsTheOldFile) {
    openWindow();
    const struct {
        fs::path path;
        std::string expected;
    } cases[] = {
        {folder / "missing" / "c.json", "Cannot open file for writing: " + (folder / "missing" / "c.json").string()},
        {folder, "Cannot open file for writing: " + folder.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        desktop->chosenFile = wxString::FromUTF8(c.path.string());
        MessageBoxes boxes;
        command(qv::kIdSaveConfig);
        EXPECT_EQ(boxes.lines(), std::vector<wxString>{tr("dialog.error") + ": " + wxString::FromUTF8(c.expected)});
    }

    // A text that is not UTF-8 fails before the chosen file is touched.
    const fs::path existing = writeConfiguration("existing.json", "old bytes");
    Target bad = targetOf("bad", {});
    bad.description = "caf\xe9";
    TargetStore::instance().addTarget(bad);
    desktop->chosenFile = wxString::FromUTF8(existing.string());
    MessageBoxes boxes;
    command(qv::kIdSaveConfig);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].caption, tr("dialog.error"));
    EXPECT_FALSE(boxes.seen()[0].text.empty()) << "the library's message";
    EXPECT_EQ(qv::test::readFile(existing), "old bytes");
}

TEST_F(MainWindowConfigTest, CancelledFileDialogsDoNothing) {
    openWindow();
    const std::vector<std::string> before = storedRows();
    desktop->chosenFile.clear();
    MessageBoxes boxes;
    command(qv::kIdSaveConfig);
    command(qv::kIdLoadConfig);
    EXPECT_TRUE(boxes.seen().empty());
    ASSERT_EQ(desktop->fileRequests.size(), 2u);
    EXPECT_EQ(desktop->fileRequests[1].message, "Load configuration");
    EXPECT_EQ(desktop->fileRequests[1].defaultFile, "");
    EXPECT_EQ(desktop->fileRequests[1].wildcard, "JSON files (*.json)|*.json");
    EXPECT_EQ(desktop->fileRequests[1].style, 17);
    EXPECT_EQ(storedRows(), before);
    EXPECT_EQ(hostnames(TargetStore::instance().targets()), std::vector<std::string>{"127.0.0.2"});
    EXPECT_FALSE(engineWasStopped());
}

// --- Import ------------------------------------------------------------------

TEST_F(MainWindowConfigTest, AnsweringNoReadsNothing) {
    openWindow();
    // A file that would fail to load: reading it would show a second box.
    desktop->chosenFile = wxString::FromUTF8((folder / "not-there.json").string());
    MessageBoxes boxes;
    boxes.answerQuestionsWith({wxNO});
    command(qv::kIdLoadConfig);
    EXPECT_EQ(boxes.lines(),
              std::vector<wxString>{tr("dialog.confirm") + ": " + flat(tr("config.load_replace_confirm"))});
    EXPECT_EQ(hostnames(TargetStore::instance().targets()), std::vector<std::string>{"127.0.0.2"});
    EXPECT_FALSE(engineWasStopped());
    EXPECT_TRUE(engine().isRunning());
}

TEST_F(MainWindowConfigTest, ABadFileChangesNothingAndNeverStopsTheEngine) {
    openWindow();
    const std::vector<std::string> before = storedRows();
    const struct {
        const char* name;
        std::string text;
        wxString expected;
    } cases[] = {
        {"version 2", R"({"version": 2, "targets": [{"hostname": "x"}]})",
         "Unsupported or missing version field in configuration file."},
        {"bad port", R"({"version": 1, "services": [{"name": "S", "protocol": "TCP", "port": 65536}]})",
         "Service 'S' has invalid port 65536."},
        {"unknown protocol", R"({"version": 1, "services": [{"name": "S", "protocol": "SCTP", "port": 1}]})",
         "Invalid protocol string: SCTP"},
        {"second target bad", R"({"version": 1, "targets": [{"hostname": "a"}, {"hostname": ""}]})",
         "A target has an empty hostname."},
        {"negative period", R"({"version": 1, "targets": [{"hostname": "a", "scanPeriod": -30}]})",
         "Target 'a' has negative scanPeriod."},
        {"period beyond 32 bits", R"({"version": 1, "targets": [{"hostname": "a", "scanPeriod": 2147483648}]})",
         "Target 'a' has scanPeriod 2147483648, above the largest allowed value 2147483647."},
        {"two targets of one host",
         R"({"version": 1, "targets": [{"hostname": "a"}, {"hostname": "127.0.0.1"}, {"hostname": "127.0.0.1"}]})",
         qv::translateFormatWx("config.duplicate_host", std::string("127.0.0.1"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = writeConfiguration("bad.json", c.text);
        desktop->chosenFile = wxString::FromUTF8(path.string());
        MessageBoxes boxes;
        command(qv::kIdLoadConfig);
        ASSERT_EQ(boxes.seen().size(), 2u);
        EXPECT_EQ(boxes.seen()[0].caption, tr("dialog.confirm"));
        EXPECT_EQ(boxes.seen()[1].caption, tr("dialog.error"));
        EXPECT_EQ(flat(boxes.seen()[1].text), flat(c.expected));
        EXPECT_EQ(storedRows(), before);
        EXPECT_EQ(hostnames(TargetStore::instance().targets()), std::vector<std::string>{"127.0.0.2"});
        EXPECT_EQ(serviceNames(TargetStore::instance().services()), std::vector<std::string>{"Old service"});
        EXPECT_FALSE(engineWasStopped());
        EXPECT_TRUE(engine().isRunning());
    }

    // Not JSON at all, and a file of another kind: the library's message
    // after the Part's prefix.
    for (const std::string& text : {std::string(""), std::string("\x89PNG\r\n\x1a\n")}) {
        const fs::path path = writeConfiguration("bad.json", text);
        desktop->chosenFile = wxString::FromUTF8(path.string());
        MessageBoxes boxes;
        command(qv::kIdLoadConfig);
        ASSERT_EQ(boxes.seen().size(), 2u);
        EXPECT_TRUE(boxes.seen()[1].text.StartsWith("JSON parse error: ")) << boxes.seen()[1].text;
        EXPECT_EQ(storedRows(), before);
        EXPECT_FALSE(engineWasStopped());
    }
}

// Two host names that agree up to a NUL: before, the window showed both
// while the database, binding texts up to their first NUL, kept one, and a
// target was gone at the next start. The file is refused, naming the first.
TEST_F(MainWindowConfigTest, HostNamesWithANulAreRefusedNamingTheTarget) {
    openWindow();
    const fs::path path = writeConfiguration("nul.json", R"({
  "services": [{"name": "Echo", "protocol": "TCP", "port": 7101}],
  "targets": [
    {"hostname": "127.0.0.1\u0000one", "services": [{"name": "Echo", "protocol": "TCP", "port": 7101}]},
    {"hostname": "127.0.0.1\u0000two", "services": [{"name": "Echo", "protocol": "TCP", "port": 7101}]}
  ],
  "version": 1
})");
    const wxString expected = qv::translateFormatWx("config.hostname_control_character", "127.0.0.1\\u0000one");
    EXPECT_TRUE(expected.Contains("127.0.0.1\\u0000one")) << expected;
    expectRefused(path, expected);
    EXPECT_TRUE(sensor->callsFor(std::string("127.0.0.1\0one", 13)).empty());
}

TEST_F(MainWindowConfigTest, HostNamesWithOtherControlCharactersAreRefusedNamingTheTarget) {
    openWindow();
    const struct {
        const char* inFile;  // the host name as the JSON file writes it
        const char* shown;   // as the message shows it
    } cases[] = {
        // Escaped in the file, as JSON requires of C0 controls.
        {R"(\u0001lead)", R"(\u0001lead)"},
        {R"(tab\there)", R"(tab\u0009here)"},
        {R"(line\nfeed)", R"(line\u000afeed)"},
        {R"(cr\r)", R"(cr\u000d)"},
        {R"(esc\u001b[0m)", R"(esc\u001b[0m)"},
        {R"(unit\u001f)", R"(unit\u001f)"},
        {R"(del\u007f)", R"(del\u007f)"},
        {R"(c1 \u0080)", R"(c1 \u0080)"},
        {R"(\u009fc1)", R"(\u009fc1)"},
        // Written as they are, which JSON allows of DEL and C1.
        {"raw del\x7f", R"(raw del\u007f)"},
        {"next\xc2\x85line", R"(next\u0085line)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // The first target is sound: the message names the second.
        const std::string text =
            std::string(R"({"version": 1, "targets": [{"hostname": "127.0.0.5"}, {"hostname": ")") + c.inFile +
            R"("}, {"hostname": "127.0.0.6"}]})";
        expectRefused(writeConfiguration("control.json", text),
                      qv::translateFormatWx("config.hostname_control_character", c.shown));
    }
}

// Results are kept by host and service name: "SSH" on two ports of one
// target would write both probes into one row and one cell. The catalogue
// itself may hold both.
TEST_F(MainWindowConfigTest, ATargetWithTwoServicesOfOneNameIsRefusedNamingTargetAndService) {
    openWindow();
    const char* const catalogue = R"("services": [{"name": "SSH", "protocol": "TCP", "port": 22},
                                                  {"name": "SSH", "protocol": "TCP", "port": 2222}])";
    const fs::path twins = writeConfiguration("twins.json", std::string("{") + catalogue + R"(, "targets": [
    {"hostname": "127.0.0.5", "services": [{"name": "SSH", "protocol": "TCP", "port": 22}]},
    {"hostname": "127.0.0.6", "services": [{"name": "SSH", "protocol": "TCP", "port": 22},
                                           {"name": "SSH", "protocol": "TCP", "port": 2222}]}
  ], "version": 1})");
    expectRefused(twins, qv::translateFormatWx("config.duplicate_service_name", "127.0.0.6", "SSH"));

    // One service listed twice is two services of one name as well; a NUL in
    // the names is shown escaped.
    const fs::path same = writeConfiguration("same.json", R"({"version": 1, "targets": [
    {"hostname": "127.0.0.5", "services": [{"name": "S\u0000", "protocol": "TCP", "port": 22},
                                           {"name": "S\u0000", "protocol": "TCP", "port": 22}]}]})");
    expectRefused(same, qv::translateFormatWx("config.duplicate_service_name", "127.0.0.5", "S\\u0000"));

    // Each target with one of them, and the catalogue with both: loaded.
    const fs::path apart = writeConfiguration("apart.json", std::string("{") + catalogue + R"(, "targets": [
    {"hostname": "127.0.0.5", "services": [{"name": "SSH", "protocol": "TCP", "port": 22}]},
    {"hostname": "127.0.0.6", "services": [{"name": "SSH", "protocol": "TCP", "port": 2222}]}
  ], "version": 1})");
    desktop->chosenFile = wxString::FromUTF8(apart.string());
    MessageBoxes boxes;
    command(qv::kIdLoadConfig);
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[1].caption, tr("dialog.information"));
    EXPECT_EQ(hostnames(TargetStore::instance().targets()), (std::vector<std::string>{"127.0.0.5", "127.0.0.6"}));
    EXPECT_EQ(serviceNames(TargetStore::instance().services()), (std::vector<std::string>{"SSH", "SSH"}));
}

TEST_F(MainWindowConfigTest, ImportReplacesEverythingAndTheEngineProbesTheNewHostsAtOnce) {
    openWindow();
    ASSERT_TRUE(pumpUntil([&] { return !sensor->callsFor("127.0.0.2").empty(); }));
    const fs::path path = writeConfiguration("loopback.json", kLoopbackFile);
    desktop->chosenFile = wxString::FromUTF8(path.string());
    MessageBoxes boxes;
    command(qv::kIdLoadConfig);

    // Two targets and three services read; the catalogue keeps one of the two equal ones.
    const wxString loaded = qv::translateFormatWx("config.loaded", std::uint64_t{2}, std::uint64_t{3});
    EXPECT_EQ(boxes.lines(),
              (std::vector<wxString>{tr("dialog.confirm") + ": " + flat(tr("config.load_replace_confirm")),
                                     tr("dialog.information") + ": " + flat(loaded)}));
    EXPECT_TRUE(loaded.Contains("2") && loaded.Contains("3"));

    const TargetStore& store = TargetStore::instance();
    EXPECT_EQ(hostnames(store.targets()), (std::vector<std::string>{"::1", "127.0.0.1"}));  // the file's order
    EXPECT_EQ(serviceNames(store.services()), (std::vector<std::string>{"Echo", "Ping"}));
    EXPECT_EQ(store.targets()[0].httpProbeOverrides.at("Echo").expectedStatus, 204);

    qv::test::SqliteConnection connection(databasePath);
    EXPECT_EQ(connection.rows("SELECT hostname, group_name FROM targets ORDER BY hostname;"),
              (std::vector<std::string>{"127.0.0.1|Alpha", "::1|Zeta"}));
    EXPECT_EQ(connection.rows("SELECT svc_name, port FROM services ORDER BY id;"),
              (std::vector<std::string>{"Echo|7101", "Ping|0"}));
    EXPECT_EQ(connection.integer("SELECT COUNT(*) FROM target_services;"), 2);

    EXPECT_TRUE(engineWasStopped());
    EXPECT_TRUE(engine().isRunning());
    EXPECT_TRUE(pumpUntil([&] { return !sensor->callsFor("::1").empty() && !sensor->callsFor("127.0.0.1").empty(); }));
}

// The real sensor, probing the loopback addresses of both families.
TEST_F(MainWindowConfigTest, AfterAnImportTheRealEngineProbesLoopbackHosts) {
    qv::test::TcpTestListener v4("127.0.0.1");
    qv::test::TcpTestListener v6("::1");
    ASSERT_TRUE(TargetStore::instance().replaceAll(database, {}, {}));
    openWindow(true);

    const std::string text = std::string(R"({"version": 1, "targets": [)") +
                             R"({"hostname": "127.0.0.1", "services": [{"name": "v4", "protocol": "TCP", "port": )" +
                             std::to_string(v4.port()) + R"(}]},)" +
                             R"({"hostname": "::1", "services": [{"name": "v6", "protocol": "TCP", "port": )" +
                             std::to_string(v6.port()) + R"(}]}]})";
    desktop->chosenFile = wxString::FromUTF8(writeConfiguration("real.json", text).string());
    MessageBoxes boxes;
    command(qv::kIdLoadConfig);
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[1].caption, tr("dialog.information"));

    EXPECT_TRUE(pumpUntil([&] { return v4.acceptedCount() > 0; }, 10s));
    // Both are probed and their results stored (what the IPv6 one gives is
    // the probes' concern).
    std::vector<std::string> latest;
    EXPECT_TRUE(pumpUntil(
        [&] {
            qv::test::SqliteConnection connection(databasePath);
            latest = connection.rows(
                "SELECT hostname, svc_name, status = 0 FROM latest_scan_results "
                "ORDER BY hostname;");
            return latest.size() == 2;
        },
        10s));
    ASSERT_EQ(latest.size(), 2u);
    EXPECT_EQ(latest[0], "127.0.0.1|v4|1");
    EXPECT_TRUE(latest[1].starts_with("::1|v6|"));
}

TEST_F(MainWindowConfigTest, ImportWhilePausedResumesMonitoringAndRemovesTheBanner) {
    openWindow();
    command(qv::kIdStartStop);
    ASSERT_FALSE(engine().isRunning());
    ASSERT_TRUE(MainWindowInspector::bannerPanel(*window)->IsShown());
    const wxString pausedTitle = window->GetTitle();
    const fs::path path = writeConfiguration("loopback.json", kLoopbackFile);
    desktop->chosenFile = wxString::FromUTF8(path.string());
    MessageBoxes boxes;
    command(qv::kIdLoadConfig);
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[1].caption, tr("dialog.information"));
    EXPECT_TRUE(engine().isRunning());
    EXPECT_FALSE(MainWindowInspector::bannerPanel(*window)->IsShown());
    EXPECT_NE(window->GetTitle(), pausedTitle);
    EXPECT_EQ(window->GetToolBar()->GetToolShortHelp(qv::kIdStartStop), tr("toolbar.stop_help"));
    EXPECT_TRUE(pumpUntil([&] { return !sensor->callsFor("127.0.0.1").empty(); }));
}

// A host kept by the import shows its last result again as soon as the grid
// is rebuilt, before the engine has probed it anew.
TEST_F(MainWindowConfigTest, AHostInBothSetsShowsItsLastResultAtOnce) {
    ProbeResult refused;
    refused.status = ProbeStatus::Refused;
    refused.latencyMs = 3;
    sensor->script("127.0.0.2", refused);
    openWindow();
    wxCellViewDefaultDataSource& source = *gridSource();
    const auto cellOf = [&](const std::string& host) -> wxString {
        for (std::uint32_t row = 0; row < source.getRowCount(); ++row) {
            const std::int32_t index = window->targetIndexForRow(static_cast<std::int32_t>(row));
            if (index < 0) continue;
            if (TargetStore::instance().targetAt(static_cast<std::size_t>(index)).hostname == host) {
                return source.getCellText(row, source.getColumnCount() - 1);
            }
        }
        return "(no row)";
    };
    ScanResult expected;
    expected.hostname = "127.0.0.2";
    expected.svcName = "Old service";
    expected.status = ProbeStatus::Refused;
    expected.latencyMs = 3;
    const wxString shown = window->resultCellText(expected);
    ASSERT_TRUE(pumpUntil([&] { return cellOf("127.0.0.2") == shown; })) << cellOf("127.0.0.2");

    // From here on no probe ends until the test lets it.
    sensor->hold();
    const std::size_t probesBefore = sensor->callsFor("127.0.0.2").size();
    const fs::path path = writeConfiguration("kept.json", R"({
  "services": [{"name": "Old service", "protocol": "TCP", "port": 7001}],
  "targets": [
    {"hostname": "127.0.0.3", "services": [{"name": "Old service", "protocol": "TCP", "port": 7001}]},
    {"hostname": "127.0.0.2", "services": [{"name": "Old service", "protocol": "TCP", "port": 7001}]}
  ],
  "version": 1
})");
    desktop->chosenFile = wxString::FromUTF8(path.string());
    MessageBoxes boxes;
    command(qv::kIdLoadConfig);

    EXPECT_EQ(hostnames(TargetStore::instance().targets()), (std::vector<std::string>{"127.0.0.3", "127.0.0.2"}));
    EXPECT_EQ(cellOf("127.0.0.2"), shown);
    EXPECT_NE(cellOf("127.0.0.3"), shown);
    // Shown from what was stored, not from a new probe's result.
    for (std::size_t i = probesBefore; i < sensor->callsFor("127.0.0.2").size(); ++i) {
        EXPECT_EQ(sensor->callsFor("127.0.0.2")[i].endedAt, 0u);
    }
    sensor->release();
}

// An insert that fails inside the transaction (a trigger a second connection
// adds) rolls it all back: the error shows, the database, the store and the
// engine's state are as before.
TEST_F(MainWindowConfigTest, AFailingInsertRollsEverythingBack) {
    openWindow();
    const std::vector<std::string> before = storedRows();
    {
        qv::test::SqliteConnection connection(databasePath);
        connection.exec(
            "CREATE TRIGGER refuse BEFORE INSERT ON target_services WHEN NEW.hostname = '127.0.0.1' "
            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    }
    const fs::path path = writeConfiguration("loopback.json", kLoopbackFile);
    desktop->chosenFile = wxString::FromUTF8(path.string());

    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        if (paused) command(qv::kIdStartStop);
        MessageBoxes boxes;
        command(qv::kIdLoadConfig);
        ASSERT_EQ(boxes.seen().size(), 2u);
        EXPECT_EQ(boxes.seen()[1].caption, tr("dialog.error"));
        EXPECT_EQ(flat(boxes.seen()[1].text), flat(tr("config.store_failed")));

        EXPECT_EQ(storedRows(), before);
        EXPECT_EQ(hostnames(TargetStore::instance().targets()), std::vector<std::string>{"127.0.0.2"});
        EXPECT_EQ(serviceNames(TargetStore::instance().services()), std::vector<std::string>{"Old service"});
        EXPECT_EQ(engine().isRunning(), !paused) << "the engine is back in the state it was in";
        EXPECT_EQ(MainWindowInspector::bannerPanel(*window)->IsShown(), paused);
    }
}

TEST_F(MainWindowConfigTest, SavingThenLoadingGivesTheSameCatalogueAndTargetsInOrder) {
    TargetStore& store = TargetStore::instance();
    store.addService(Service("Ping", Protocol::ICMP, 0, true));
    Target second = targetOf("127.0.0.3", {tcpService("Old service", 7001), Service("Ping", Protocol::ICMP, 0, false)});
    second.group = "A group";
    second.description = "Zweiter Rechner";
    second.httpProbeOverrides["Web"].expectedStatus = 301;
    store.addTarget(second);
    openWindow();

    const fs::path path = folder / "round.json";
    desktop->chosenFile = wxString::FromUTF8(path.string());
    MessageBoxes boxes;
    command(qv::kIdSaveConfig);
    const std::string saved = qv::test::readFile(path);
    command(qv::kIdLoadConfig);
    ASSERT_EQ(boxes.seen().size(), 3u);
    EXPECT_EQ(boxes.seen()[2].caption, tr("dialog.information"));

    const fs::path again = folder / "again.json";
    saveConfiguration(again.string(), store.services(), store.targets());
    EXPECT_EQ(qv::test::readFile(again), saved);
    EXPECT_EQ(hostnames(store.targets()), (std::vector<std::string>{"127.0.0.2", "127.0.0.3"}));
}

// Names from a file reach the messages; a huge one is shown cut short, since
// laying out a message box of such a text would hold the window for minutes.
TEST_F(MainWindowConfigTest, HugeNamesInMessagesAreShownCutShort) {
    openWindow();
    std::string name(200000, 'n');
    for (std::size_t i = 50; i < name.size(); i += 60) name[i] = ' ';
    const struct {
        const char* label;
        std::string text;
        wxString expectedStart;
    } cases[] = {
        {"model message", R"({"version": 1, "services": [{"name": ")" + name + R"(", "protocol": "TCP", "port": 0}]})",
         "Service 'nnnn"},
        {"shared host name",
         R"({"version": 1, "targets": [{"hostname": ")" + name + R"("}, {"hostname": ")" + name + R"("}]})",
         flat(qv::translateFormatWx("config.duplicate_host", std::string("nnnn"))).BeforeLast('\'')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        desktop->chosenFile = wxString::FromUTF8(writeConfiguration("long.json", c.text).string());
        MessageBoxes boxes;
        command(qv::kIdLoadConfig);
        ASSERT_EQ(boxes.seen().size(), 2u);
        const wxString shown = flat(boxes.seen()[1].text);
        EXPECT_TRUE(shown.StartsWith(c.expectedStart)) << shown.Left(80);
        EXPECT_LT(shown.length(), 1000u);
        EXPECT_TRUE(shown.Contains(wxString::FromUTF8("\u2026")));
        EXPECT_EQ(hostnames(TargetStore::instance().targets()), std::vector<std::string>{"127.0.0.2"});
    }
}

}  // namespace
