// ctest-labels: gui
// The statistics window on a real database file and a clock the test sets:
// the frame and its host box, every card text over each of the four ranges
// (the all-time one from the daily roll-up), the recent list line by line,
// the chart's samples (compared with a chart fed the expected list), the
// no-data state, windows without a database, two windows on one target and
// each window's own lifetime.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "core/DatabaseManager.h"
#include "core/Translator.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/GuiTest.h"
#include "tests/support/SqliteConnection.h"
#include "tests/support/TestEnvironment.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/wxLatencyChart.h"
#include "ui/windows/HostStatisticsWindow.h"

// Texts in failure messages as text, not as lists of code points.
void PrintTo(const wxString& text, std::ostream* out) { *out << '"' << text.utf8_string() << '"'; }

namespace {

using qv::test::FakeDesktopServices;
using qv::test::pumpEvents;
using qv::test::pumpUntil;

// The fake clock's now: 2023-11-14 22:13:20 UTC (the tests run in UTC).
constexpr std::int64_t kNow = FakeDesktopServices::kStartUnixSeconds;

// Values double as positions in the window's range choice and as row numbers in the figure tables
// below, so the order must match the choice's items.
enum Range { LastHour = 0, Last24Hours = 1, Last7Days = 2, AllTime = 3 };

// Decodes explicitly as UTF-8, so literals such as the bullet or the check mark do not depend on
// the locale's conversion. Used for the expected texts with characters outside ASCII.
wxString u8(const char* text) { return wxString::FromUTF8(text); }

// Name, protocol and port form the card headings, as in "HTTP (HTTP:80)". The name "HTTP" is also
// written literally into the roll-up row of EveryRangeShowsItsFigures, so both have to change
// together.
const Service kHttp("HTTP", Protocol::HTTP, 80, false);
const Service kDns("DNS", Protocol::UDP, 53, false);
const Service kSsh("SSH", Protocol::TCP, 22, false);
const Service kPing("Ping", Protocol::ICMP, 0, false);

// The default description contains an ampersand, which a wx label would take as a mnemonic marker
// unless it is escaped. FrameHostBoxCardsAndRangeChoice relies on it.
Target makeTarget(const std::string& host, const std::vector<Service>& services,
                  const std::string& address = "192.0.2.7", const std::string& description = "Rack 4 & door") {
    Target target;
    target.hostname = host;
    target.ipAddress = address;
    target.description = description;
    target.services = services;
    return target;
}

// Every static text under window, depth first.
void collectTexts(wxWindow* window, std::vector<wxStaticText*>& out) {
    for (wxWindow* child : window->GetChildren()) {
        // The children of a match are visited too, and a parent comes before its children, so
        // findText returns the first match in that order.
        if (auto* text = dynamic_cast<wxStaticText*>(child)) out.push_back(text);
        collectTexts(child, out);
    }
}

// Compares GetLabelText, which has the mnemonic markers removed: a label stored as "Rack 4 &&
// door" matches "Rack 4 & door". Returns null when no text matches.
wxStaticText* findText(wxWindow* window, const wxString& label) {
    std::vector<wxStaticText*> texts;
    collectTexts(window, texts);
    const auto found =
        std::find_if(texts.begin(), texts.end(), [&](wxStaticText* t) { return t->GetLabelText() == label; });
    return found == texts.end() ? nullptr : *found;
}

bool showsText(wxWindow* window, const wxString& label) { return findText(window, label) != nullptr; }

// False for a missing text as well as for one that is not bold, so an EXPECT_FALSE on it proves
// something only beside a showsText check of the same label.
bool isBold(wxWindow* window, const wxString& label) {
    const wxStaticText* text = findText(window, label);
    return text != nullptr && text->GetFont().GetWeight() == wxFONTWEIGHT_BOLD;
}

// Largest difference of a single channel, not a sum: (34,170,68) against (40,160,68) gives 10.
int distance(const wxColour& a, const wxColour& b) {
    return std::max({std::abs(a.Red() - b.Red()), std::abs(a.Green() - b.Green()), std::abs(a.Blue() - b.Blue())});
}

// The chart drawn onto a memory bitmap of its size, as its paint handler draws it.
wxImage renderChart(wxLatencyChart* chart) {
    const wxSize size = chart->GetClientSize();
    // A chart that has no size yet would ask for an empty bitmap, which wx treats as invalid,
    // hence at least one pixel each way.
    wxBitmap bitmap(std::max(size.x, 1), std::max(size.y, 1), 24);
    {
        // The inner scope ends both contexts before the bitmap is read: the graphics context has
        // then written out its drawing and the bitmap is no longer selected into a DC.
        wxMemoryDC memory(bitmap);
        wxGCDC dc(memory);
        chart->draw(dc);
    }
    return bitmap.ConvertToImage();
}

// What a chart of the same size, in the same parent, shows for samples.
wxImage renderReference(wxLatencyChart* like, const std::vector<ScanResult>& samples) {
    // The reference is a temporary sibling of the chart under test, so both start from the same
    // parent. It stays hidden, since renderChart calls draw directly and needs nothing on screen.
    auto* reference = new wxLatencyChart(like->GetParent(), wxID_ANY, wxDefaultPosition, like->GetSize());
    reference->Hide();
    // renderChart sizes its bitmap by the client area, so that is what has to agree. With
    // differing sizes sameImage would fail before looking at a pixel.
    reference->SetClientSize(like->GetClientSize());
    reference->setData(samples);
    const wxImage image = renderChart(reference);
    // A child window is deleted at once by Destroy, so the parent's list of children is as before
    // when the next check runs.
    reference->Destroy();
    return image;
}

// Exact comparison of the RGB data, three bytes a pixel. The size check comes first and keeps
// memcmp from reading past the smaller image.
bool sameImage(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetData(), b.GetData(), static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

std::vector<wxString> linesOf(const wxString& text) {
    std::vector<wxString> lines;
    // Empty tokens are kept, the one after a final line break included. A text of 20 lines that
    // each end in a line break therefore gives 21 entries, which is why the tests below expect one
    // more than the rows.
    wxStringTokenizer tokens(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (tokens.HasMoreTokens()) lines.push_back(tokens.GetNextToken());
    return lines;
}

// One row of a test history, relative to the fake clock; save turns it into a ScanResult. With ago
// = 90 the probe is stamped 22:11:50.
struct Probe {
    std::int64_t ago;  // seconds before kNow
    ProbeStatus status;
    // -1 means that nothing was measured. This goes with failed probes, but also with some that
    // answered: those count for uptime and not for the response time.
    std::int64_t latencyMs;
};

// Gives each test a database file, a fake clock, a theme manager and a parent frame. Tests fill
// the history with save, show the window with open, switch with chooseRange and read the result
// through card.
class HostStatisticsWindowTest : public ::testing::Test {
protected:
    // The expected texts are English literals, so the suite cannot run without the en language
    // file from the source tree.
    static void SetUpTestSuite() {
        Translator::instance().loadLanguages(qv::test::sourceDir() / "lang");
        ASSERT_TRUE(Translator::instance().setLanguage("en"));
    }

    // The frame is created last. If a database step fails, the assertion leaves SetUp with parent
    // still null, and TearDown, which googletest runs even then, copes with that.
    void SetUp() override {
        path = qv::test::makeTempDir("stats") / "quorvantile.db";
        database = std::make_shared<DatabaseManager>();
        ASSERT_TRUE(database->open(path.string()));
        ASSERT_TRUE(database->initialize());
        ASSERT_TRUE(database->seedDefaultServices());
        desktop = std::make_shared<FakeDesktopServices>();
        themes = std::make_shared<ThemeManager>();
        parent = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(0, 0), wxSize(300, 200));
        parent->Show();
    }

    void TearDown() override {
        // Destroying the frame takes the statistics windows with it, as they are its children.
        // Deletion of a top-level window is deferred, so events are pumped here, while the
        // database and the clock still exist.
        if (parent) parent->Destroy();
        pumpEvents();
        // The translator is shared by the whole process, and a test may have loaded another folder
        // and language. Without this step the following tests would see its texts.
        Translator::instance().loadLanguages(qv::test::sourceDir() / "lang");
        Translator::instance().setLanguage("en");
    }

    // Stores the probes through the manager's own saveScanResult. A failed write leaves only this
    // helper, with the failure recorded; the calling test goes on.
    void save(const std::string& host, const Service& service, const std::vector<Probe>& probes) {
        for (const Probe& probe : probes) {
            ScanResult result;
            result.hostname = host;
            result.svcName = service.name;
            result.protocol = service.protocol;
            result.port = service.port;
            result.status = probe.status;
            result.latencyMs = probe.latencyMs;
            result.scannedAt = kNow - probe.ago;
            ASSERT_TRUE(database->saveScanResult(result));
        }
    }

    // The small history of "web-01": HTTP answers and fails over an hour, a
    // day, a week and longer; DNS fails throughout the last hour.
    void saveWebHistory() {
        // The last hour, 24 hours, 7 days and all time hold 4, 7, 9 and 11 of these probes, with
        // 2, 4, 5 and 7 answers. Moving or adding a row changes figures in several tests.
        save("web-01", kHttp,
             {{3000000, ProbeStatus::Available, 3},
              {2000000, ProbeStatus::Available, 500},
              {500000, ProbeStatus::Timeout, -1},
              {200000, ProbeStatus::Available, 7},
              {40000, ProbeStatus::Error, -1},
              {20000, ProbeStatus::Available, 60},
              {7200, ProbeStatus::Available, 100},
              {1200, ProbeStatus::Available, 40},
              {600, ProbeStatus::Timeout, -1},
              {90, ProbeStatus::Available, 20},
              {30, ProbeStatus::Refused, -1}});
        // The same ranges hold 2, 3, 4 and 4 of these. The answer 4000 s ago lies just outside the
        // last hour and has no latency, so the 24 hours have an answer but no measurement.
        save("web-01", kDns,
             {{100000, ProbeStatus::Available, 15},
              {4000, ProbeStatus::Available, -1},
              {200, ProbeStatus::Error, -1},
              {100, ProbeStatus::Timeout, -1}});
    }

    // Without db the window gets the fixture's database. useDatabase = false passes a null pointer
    // instead, which is a different case from a manager that was not opened. The window belongs to
    // parent, so the caller does not delete it.
    HostStatisticsWindow* open(const Target& target, std::shared_ptr<DatabaseManager> db = nullptr,
                               bool useDatabase = true) {
        auto* window =
            new HostStatisticsWindow(parent, target, useDatabase ? (db ? db : database) : nullptr, themes, desktop);
        EXPECT_TRUE(qv::test::showAndWait(window));
        return window;
    }

    // Selects a range the way the choice does when the user picks an item.
    static void chooseRange(HostStatisticsWindow* window, int position) {
        wxChoice* choice = window->rangeControl();
        // SetSelection sends no event, so the choice event is built and sent by hand. The
        // selection is set first, so that a handler finds the same position in the control and in
        // the event.
        choice->SetSelection(position);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(position);
        choice->ProcessWindowEvent(event);
        pumpEvents();
    }

    // at() throws for a missing card, so the test fails instead of reading past the end. Tests
    // keep the reference across chooseRange, which relies on a reload updating the cards in place.
    static const ServiceCard& card(HostStatisticsWindow* window, std::size_t index) {
        return window->serviceCards().at(index);
    }

    // Kept so that a test can open a second connection to the same file.
    std::filesystem::path path;
    std::shared_ptr<DatabaseManager> database;
    // Shared with the window: changing its now member moves the time that the next load sees.
    std::shared_ptr<FakeDesktopServices> desktop;
    std::shared_ptr<ThemeManager> themes;
    // Owned by wx and deleted through Destroy. A test that destroys it itself must set this to
    // null.
    wxFrame* parent = nullptr;
};

TEST_F(HostStatisticsWindowTest, FrameHostBoxCardsAndRangeChoice) {
    HostStatisticsWindow* window = open(makeTarget("web-01", {kHttp, kDns, kSsh}));

    EXPECT_EQ(window->GetTitle(), "Statistics for web-01");
    // "frame" is the wx default name for frames, as are "text", "choice" and "panel" further down
    // for their controls.
    EXPECT_EQ(window->GetName(), "frame");
    EXPECT_EQ(window->GetParent(), parent);
    EXPECT_EQ(window->GetMinSize(), window->FromDIP(wxSize(500, 380)));
    EXPECT_EQ(window->GetSize(), window->FromDIP(wxSize(640, 540)));
    EXPECT_EQ(window->GetIcons().GetIconCount(), 2u);
    // Masking first checks that the default style bits are all present and lets additional ones
    // through.
    EXPECT_EQ(window->GetWindowStyleFlag() & wxDEFAULT_FRAME_STYLE, wxDEFAULT_FRAME_STYLE);

    EXPECT_TRUE(showsText(window, "Host: web-01"));
    EXPECT_TRUE(showsText(window, "IP address: 192.0.2.7"));
    // The ampersand is part of the description, not a mnemonic.
    EXPECT_TRUE(showsText(window, "Description: Rack 4 & door"));
    EXPECT_TRUE(showsText(window, "HTTP (HTTP:80)"));
    EXPECT_TRUE(showsText(window, "DNS (UDP:53)"));
    EXPECT_TRUE(showsText(window, "SSH (TCP:22)"));
    EXPECT_TRUE(showsText(window, "Time range:"));
    EXPECT_TRUE(isBold(window, "Host: web-01"));
    EXPECT_FALSE(isBold(window, "IP address: 192.0.2.7"));
    EXPECT_TRUE(isBold(window, "HTTP (HTTP:80)"));
    EXPECT_TRUE(isBold(window, "Recent checks"));
    EXPECT_FALSE(isBold(window, "Time range:"));

    // An assertion rather than an expectation, as the lines below index the cards. Their order is
    // that of the target's services.
    ASSERT_EQ(window->serviceCards().size(), 3u);
    EXPECT_EQ(card(window, 0).svcName, "HTTP");
    EXPECT_EQ(card(window, 1).svcName, "DNS");
    EXPECT_EQ(card(window, 2).svcName, "SSH");
    for (const ServiceCard& c : window->serviceCards()) {
        EXPECT_EQ(c.bullet->GetLabel(), u8("\u25CF"));
        EXPECT_EQ(c.recentList->GetName(), "text");
        EXPECT_TRUE(c.recentList->IsMultiLine());
        EXPECT_FALSE(c.recentList->IsEditable());
        // The rows are aligned with spaces, which works only in a fixed-width font.
        EXPECT_EQ(c.recentList->GetFont().GetFamily(), wxFONTFAMILY_TELETYPE);
        EXPECT_EQ(c.recentList->GetFont().GetPointSize(), 9);
        EXPECT_EQ(c.chart->GetSize().y, window->FromDIP(120));
        EXPECT_EQ(c.recentList->GetSize().y, window->FromDIP(110));
    }

    wxChoice* choice = window->rangeControl();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetName(), "choice");
    ASSERT_EQ(choice->GetCount(), 4u);
    EXPECT_EQ(choice->GetString(0), "Last hour");
    EXPECT_EQ(choice->GetString(1), "Last 24 hours");
    EXPECT_EQ(choice->GetString(2), "Last 7 days");
    EXPECT_EQ(choice->GetString(3), "All time");
    // Position 1 is the last 24 hours; tests that do not choose a range check against that one.
    EXPECT_EQ(choice->GetSelection(), 1);

    auto* closeButton = window->FindWindow(wxID_CLOSE);
    ASSERT_NE(closeButton, nullptr);
    EXPECT_EQ(closeButton->GetLabel(), "Close");

    EXPECT_EQ(window->cardsArea()->GetName(), "panel");
    EXPECT_TRUE(window->cardsArea()->HasScrollbar(wxVERTICAL));
}

TEST_F(HostStatisticsWindowTest, EmptyAddressAndDescriptionShowDashes) {
    HostStatisticsWindow* window = open(makeTarget("bare", {kHttp}, "", ""));
    EXPECT_TRUE(showsText(window, "Host: bare"));
    EXPECT_TRUE(showsText(window, "IP address: --"));
    EXPECT_TRUE(showsText(window, "Description: --"));
}

TEST_F(HostStatisticsWindowTest, TargetWithoutServicesHasAnEmptyCardArea) {
    HostStatisticsWindow* window = open(makeTarget("lonely", {}));
    EXPECT_TRUE(window->serviceCards().empty());
    // No placeholder is expected either: the area has no child window of any kind.
    EXPECT_TRUE(window->cardsArea()->GetChildren().empty());
}

// Each range over the same history: the texts of an answering service and of
// one that only failed lately.
TEST_F(HostStatisticsWindowTest, EveryRangeShowsItsFigures) {
    saveWebHistory();
    // A day of the roll-up with no history rows behind it: only the all-time
    // range, which reads the roll-ups, can count it.
    {
        // This lies on an earlier UTC day than the oldest saved probe, 3000000 s ago, so the
        // inserted row shares its day with none of them.
        const std::int64_t old = kNow - 5000000;
        qv::test::SqliteConnection second(path);
        // Nine answers with a latency sum of 891. Added to the 11 saved HTTP probes, 7 of them
        // answered with a sum of 730 ms, this gives 16 of 20 checks, or 80.0%, and 1621 / 16 = 101
        // ms on average. The row also supplies the minimum of 1 and the maximum of 900.
        second.exec(
            "INSERT INTO scan_daily (hostname, svc_name, day, total, available, timeouts, refused, errors, "
            "lat_min, lat_max, lat_sum, lat_count, last_available_at, last_scanned_at) VALUES "
            "('web-01', 'HTTP', " +
            std::to_string(old / 86400) + ", 9, 9, 0, 0, 0, 1, 900, 891, 9, " + std::to_string(old) + ", " +
            std::to_string(old) + ");");
    }

    // The loop picks rows by the choice's position, so the rows of both tables must stay in the
    // order of Range.
    struct Expected {
        Range range;
        const char* uptime;
        const char* lastSeen;
        const char* response;
        const char* breakdown;
    };
    // HTTP's newest probe was refused; its last answer came 90 s ago.
    const Expected http[] = {
        {LastHour, "Uptime: 50.0% of 4 checks", "Last seen: 1 min ago  (22:11:50)",
         "Response time: min 20 ms, avg 30 ms, max 40 ms", "Checks: 2 available, 1 timeouts, 1 refused, 0 errors"},
        {Last24Hours, "Uptime: 57.1% of 7 checks", "Last seen: 1 min ago  (22:11:50)",
         "Response time: min 20 ms, avg 55 ms, max 100 ms", "Checks: 4 available, 1 timeouts, 1 refused, 1 errors"},
        {Last7Days, "Uptime: 55.6% of 9 checks", "Last seen: 1 min ago  (22:11:50)",
         "Response time: min 7 ms, avg 45 ms, max 100 ms", "Checks: 5 available, 2 timeouts, 1 refused, 1 errors"},
        {AllTime, "Uptime: 80.0% of 20 checks", "Last seen: 1 min ago  (22:11:50)",
         "Response time: min 1 ms, avg 101 ms, max 900 ms", "Checks: 16 available, 2 timeouts, 1 refused, 1 errors"},
    };
    // DNS timed out last; in the last hour it never answered, an hour before
    // that it answered without a latency, and a day before that with 15 ms.
    const Expected dns[] = {
        {LastHour, "Uptime: 0.0% of 2 checks", "Last seen: never", "Response time: no measurements",
         "Checks: 0 available, 1 timeouts, 0 refused, 1 errors"},
        {Last24Hours, "Uptime: 33.3% of 3 checks", "Last seen: 1 h ago  (21:06:40)", "Response time: no measurements",
         "Checks: 1 available, 1 timeouts, 0 refused, 1 errors"},
        {Last7Days, "Uptime: 50.0% of 4 checks", "Last seen: 1 h ago  (21:06:40)",
         "Response time: min 15 ms, avg 15 ms, max 15 ms", "Checks: 2 available, 1 timeouts, 0 refused, 1 errors"},
        {AllTime, "Uptime: 50.0% of 4 checks", "Last seen: 1 h ago  (21:06:40)",
         "Response time: min 15 ms, avg 15 ms, max 15 ms", "Checks: 2 available, 1 timeouts, 0 refused, 1 errors"},
    };

    HostStatisticsWindow* window = open(makeTarget("web-01", {kHttp, kDns}));
    // The window opens on the last 24 hours; then every range in turn, and
    // back to the first to see that a reload replaces every text.
    for (const int position : {1, 0, 1, 2, 3, 0}) {
        // The window already shows position 1 on the first pass. Skipping the event there means
        // that the first comparison covers the load done on opening.
        if (position != window->rangeControl()->GetSelection()) chooseRange(window, position);
        SCOPED_TRACE("range " + std::to_string(position));
        const ServiceCard& h = card(window, 0);
        // The status is that of the newest probe in the range. The refusal 30 s ago lies in all
        // four ranges, so status and colour stay the same while the figures change.
        EXPECT_EQ(h.statusText->GetLabelText(), "Status: Refused");
        EXPECT_EQ(h.bullet->GetForegroundColour(), wxColour(204, 34, 34));
        EXPECT_EQ(h.uptimeText->GetLabelText(), http[position].uptime);
        EXPECT_EQ(h.lastSeenText->GetLabelText(), http[position].lastSeen);
        EXPECT_EQ(h.responseText->GetLabelText(), http[position].response);
        EXPECT_EQ(h.breakdownText->GetLabelText(), http[position].breakdown);

        const ServiceCard& d = card(window, 1);
        EXPECT_EQ(d.statusText->GetLabelText(), "Status: Timeout");
        EXPECT_EQ(d.bullet->GetForegroundColour(), wxColour(221, 136, 0));
        EXPECT_EQ(d.uptimeText->GetLabelText(), dns[position].uptime);
        EXPECT_EQ(d.lastSeenText->GetLabelText(), dns[position].lastSeen);
        EXPECT_EQ(d.responseText->GetLabelText(), dns[position].response);
        EXPECT_EQ(d.breakdownText->GetLabelText(), dns[position].breakdown);
    }
}

// A range starts exactly its length before now: a probe at that second
// counts, one a second earlier does not.
TEST_F(HostStatisticsWindowTest, RangesStartTheirLengthBeforeNow) {
    const struct {
        Range range;
        std::int64_t length;
    } cases[] = {{LastHour, 3600}, {Last24Hours, 86400}, {Last7Days, 604800}};
    std::vector<Service> services;
    for (const auto& c : cases) {
        // One service for each range, with its two probes on either side of that range's start.
        // For the last hour, "len3600" has an answer at 3600 s and a timeout at 3601 s.
        services.emplace_back("len" + std::to_string(c.length), Protocol::TCP,
                              static_cast<std::uint16_t>(c.range + 2000), false);
        save("edges", services.back(),
             {{c.length + 1, ProbeStatus::Timeout, -1}, {c.length, ProbeStatus::Available, 9}});
    }
    HostStatisticsWindow* window = open(makeTarget("edges", services));
    for (std::size_t i = 0; i < 3; ++i) {
        // Only the card made for this range is checked. The others differ: over the last 24 hours
        // "len3600" already has both its probes.
        chooseRange(window, cases[i].range);
        SCOPED_TRACE(cases[i].length);
        EXPECT_EQ(card(window, i).uptimeText->GetLabelText(), "Uptime: 100.0% of 1 checks");
    }
    // Shows that the timeouts left out above had been stored: each card now counts one answer in
    // two checks.
    chooseRange(window, AllTime);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(card(window, i).uptimeText->GetLabelText(), "Uptime: 50.0% of 2 checks");
}

// The current status sets the bullet's colour; the bullet is drawn in it.
TEST_F(HostStatisticsWindowTest, BulletShowsTheCurrentStatusColour) {
    const struct {
        ProbeStatus status;
        wxColour colour;
        const char* text;
    } cases[] = {
        {ProbeStatus::Available, wxColour(34, 170, 68), "Status: Available"},
        {ProbeStatus::Timeout, wxColour(221, 136, 0), "Status: Timeout"},
        {ProbeStatus::Refused, wxColour(204, 34, 34), "Status: Refused"},
        {ProbeStatus::Error, wxColour(170, 34, 34), "Status: Error"},
    };
    std::vector<Service> services;
    for (int i = 0; i < 4; ++i) {
        services.emplace_back("svc" + std::to_string(i), Protocol::TCP, static_cast<std::uint16_t>(1000 + i), false);
        // The older answer is there to be outdated: a card that took its status from it would show
        // Available in all four cases.
        save("colours", services.back(), {{300, ProbeStatus::Available, 5}, {60, cases[i].status, -1}});
    }
    HostStatisticsWindow* window = open(makeTarget("colours", services));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].text);
        const ServiceCard& c = card(window, static_cast<std::size_t>(i));
        EXPECT_EQ(c.statusText->GetLabelText(), cases[i].text);
        EXPECT_EQ(c.bullet->GetForegroundColour(), cases[i].colour);
    }

    // The first card is on screen: its bullet's glyph has pixels of its
    // colour, read back from the card's panel.
    wxStaticText* bullet = card(window, 0).bullet;
    // GetRect is relative to the parent, and so are the pixels of the parent's captured image.
    const wxRect area = bullet->GetRect();
    // Painting may lag behind showing the window, so the capture is repeated until a fitting pixel
    // turns up or pumpUntil gives up.
    const bool drawn = pumpUntil([&] {
        const wxImage image = qv::test::captureWindow(bullet->GetParent());
        // One close pixel is enough. The tolerance of 12 per channel allows for smoothed glyph
        // edges and small colour shifts.
        for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
            for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
                if (distance(qv::test::pixelAt(image, x, y), cases[0].colour) <= 12) return true;
        return false;
    });
    EXPECT_TRUE(drawn);
}

// 70 probes, one a minute: the list shows the newest 20, newest first; the
// chart the newest 60, oldest first.
TEST_F(HostStatisticsWindowTest, RecentListAndChartSamples) {
    std::vector<Probe> probes;
    std::vector<ScanResult> newest60;  // oldest first
    int answered = 0;                  // of the newest 60
    for (int i = 69; i >= 0; --i) {
        // i is the age in minutes, and the latency follows from it: i = 0 is 10 s old with 10 ms,
        // i = 19 is 1150 s old. A wrong order or a lost probe therefore shows in the texts.
        Probe probe{10 + 60 * i, ProbeStatus::Available, 10 + i};
        // The first matching rule wins. For i = 19 both the rule for Refused (19 % 7 = 5) and the
        // one for Error (19 % 13 = 6) hold, and the probe is refused, as the last list line
        // expects.
        if (i % 7 == 3)
            probe = {probe.ago, ProbeStatus::Timeout, -1};
        else if (i % 7 == 5)
            probe = {probe.ago, ProbeStatus::Refused, -1};
        else if (i % 13 == 6)
            probe = {probe.ago, ProbeStatus::Error, -1};
        else if (i % 11 == 4)
            probe.latencyMs = -1;  // answered without a measurement
        probes.push_back(probe);
        if (i < 60) {
            // Only status, latency and time are filled in. The comparison with the window's chart
            // thus also requires that host, service and port make no difference to the drawing.
            ScanResult r;
            r.status = probe.status;
            r.latencyMs = probe.latencyMs;
            r.scannedAt = kNow - probe.ago;
            newest60.push_back(r);
            if (probe.status == ProbeStatus::Available) ++answered;
        }
    }
    save("db-02", kPing, probes);
    HostStatisticsWindow* window = open(makeTarget("db-02", {kPing}));
    const ServiceCard& c = card(window, 0);

    const wxString text = c.recentList->GetValue();
    // Each row ends in a line break, the last one too, so linesOf returns an empty final entry,
    // which is dropped before counting.
    ASSERT_TRUE(text.EndsWith("\n"));
    std::vector<wxString> lines = linesOf(text);
    ASSERT_EQ(lines.back(), "");
    lines.pop_back();
    ASSERT_EQ(lines.size(), 20u);
    // The status is padded to 12 characters: three spaces follow "Available" and seven follow
    // "Error".
    EXPECT_EQ(lines[0], u8("22:13:10  \u2713 Available   10ms"));
    EXPECT_EQ(lines[1], u8("22:12:10  \u2713 Available   11ms"));
    EXPECT_EQ(lines[3], u8("22:10:10  \u2717 Timeout     \u2014"));
    // i = 4 answered without a measurement: it has the check mark of an answer and the dash of a
    // missing latency.
    EXPECT_EQ(lines[4], u8("22:09:10  \u2713 Available   \u2014"));
    EXPECT_EQ(lines[5], u8("22:08:10  \u2717 Refused     \u2014"));
    EXPECT_EQ(lines[6], u8("22:07:10  \u2717 Error       \u2014"));
    // The twentieth row is i = 19: 1150 s before 22:13:20 is 21:54:10.
    EXPECT_EQ(lines[19], u8("21:54:10  \u2717 Refused     \u2014"));

    // What a chart given the newest 60, oldest first, shows; and not what it
    // shows for them newest first.
    const wxImage shown = renderChart(c.chart);
    EXPECT_TRUE(sameImage(shown, renderReference(c.chart, newest60)));
    // Guards the comparison itself: if reversed or empty data gave the same picture, the match
    // above would prove nothing about the samples or their order.
    std::vector<ScanResult> reversed(newest60.rbegin(), newest60.rend());
    EXPECT_FALSE(sameImage(shown, renderReference(c.chart, reversed)));
    EXPECT_FALSE(sameImage(shown, renderReference(c.chart, {})));

    // The chart shows the newest 60 whatever the range: the last hour holds
    // 60 of them, the list still 20.
    chooseRange(window, LastHour);
    // i = 59 is 3550 s old and inside the hour, i = 60 is 3610 s old and outside. Of the 60
    // inside, 20 failed, so answered is 40 and the text reads 66.7%. Answers without a latency
    // count.
    EXPECT_EQ(c.uptimeText->GetLabelText(), wxString::Format("Uptime: %.1f%% of 60 checks", 100.0 * answered / 60));
    EXPECT_TRUE(sameImage(renderChart(c.chart), renderReference(c.chart, newest60)));
    // 20 rows and the empty entry after the last line break.
    EXPECT_EQ(linesOf(c.recentList->GetValue()).size(), 21u);
}

// A status text outside ASCII is padded to its column by characters.
TEST_F(HostStatisticsWindowTest, ListPadsStatusByCharacters) {
    const std::filesystem::path folder = qv::test::makeTempDir("lang");
    std::filesystem::copy_file(qv::test::sourceDir() / "lang" / "en.lng", folder / "en.lng");
    // The file translates just two statuses. The "Status: " prefix checked at the end is still
    // English, so keys missing here have to come from the English file copied beside it.
    qv::test::writeFile(folder / "xx.lng",
                        "_language_name = Test\n"
                        "probe.available = Verf\xC3\xBC"
                        "gbar\n"
                        "probe.timeout = D\xC3\xA9lai\n");
    // This replaces the languages of the process-wide translator, and it happens before the window
    // is built so that its texts use them. TearDown loads the regular folder again.
    Translator::instance().loadLanguages(folder);
    ASSERT_TRUE(Translator::instance().setLanguage("xx"));

    save("intl", kHttp, {{130, ProbeStatus::Timeout, -1}, {70, ProbeStatus::Available, 8}});
    HostStatisticsWindow* window = open(makeTarget("intl", {kHttp}));
    const ServiceCard& c = card(window, 0);
    const std::vector<wxString> lines = linesOf(c.recentList->GetValue());
    ASSERT_EQ(lines.size(), 3u);
    // The word has 9 characters but 10 bytes in UTF-8. Padding by bytes would leave two spaces
    // before the latency instead of three.
    EXPECT_EQ(lines[0], u8("22:12:10  \u2713 Verf\u00FCgbar   8ms"));
    EXPECT_EQ(lines[1], u8("22:11:10  \u2717 D\u00E9lai       \u2014"));
    EXPECT_EQ(c.statusText->GetLabelText(), u8("Status: Verf\u00FCgbar"));
}

// From a range with data to one without: the card's texts go, the chart
// keeps what it showed; and back.
TEST_F(HostStatisticsWindowTest, RangeWithoutDataShowsNoDataAndKeepsTheChart) {
    // Both probes are about 14 hours old: inside the 24 hours the window opens on, outside the
    // last hour chosen later.
    save("old-03", kHttp, {{50000, ProbeStatus::Available, 30}, {49000, ProbeStatus::Timeout, -1}});
    HostStatisticsWindow* window = open(makeTarget("old-03", {kHttp, kSsh}));
    const ServiceCard& http = card(window, 0);
    const ServiceCard& ssh = card(window, 1);

    // Oldest first, the order in which the chart gets its samples.
    std::vector<ScanResult> samples(2);
    samples[0].scannedAt = kNow - 50000;
    samples[0].status = ProbeStatus::Available;
    samples[0].latencyMs = 30;
    samples[1].scannedAt = kNow - 49000;
    samples[1].status = ProbeStatus::Timeout;
    samples[1].latencyMs = -1;

    EXPECT_EQ(http.statusText->GetLabelText(), "Status: Timeout");
    EXPECT_EQ(http.uptimeText->GetLabelText(), "Uptime: 50.0% of 2 checks");
    // Kept as a picture, to be compared with the chart after the range has lost its data.
    const wxImage withData = renderChart(http.chart);
    EXPECT_TRUE(sameImage(withData, renderReference(http.chart, samples)));

    // SSH has no probe at all: the no-data state from the start, its chart empty.
    EXPECT_EQ(ssh.statusText->GetLabelText(), "No checks in this time range");
    EXPECT_EQ(ssh.bullet->GetForegroundColour(), wxColour(136, 136, 136));
    EXPECT_TRUE(sameImage(renderChart(ssh.chart), renderReference(ssh.chart, {})));

    chooseRange(window, LastHour);
    EXPECT_EQ(http.bullet->GetLabel(), u8("\u25CF"));
    EXPECT_EQ(http.bullet->GetForegroundColour(), wxColour(136, 136, 136));
    EXPECT_EQ(http.statusText->GetLabelText(), "No checks in this time range");
    // GetLabel is compared, so the labels must be truly empty, not merely hidden.
    for (wxStaticText* text : {http.uptimeText, http.lastSeenText, http.responseText, http.breakdownText})
        EXPECT_EQ(text->GetLabel(), "");
    EXPECT_EQ(http.recentList->GetValue(), "");
    // The list is emptied but the chart is not, so the two do not describe the same range in this
    // state.
    EXPECT_TRUE(sameImage(renderChart(http.chart), withData));

    chooseRange(window, Last24Hours);
    EXPECT_EQ(http.statusText->GetLabelText(), "Status: Timeout");
    EXPECT_EQ(http.bullet->GetForegroundColour(), wxColour(221, 136, 0));
    EXPECT_EQ(http.breakdownText->GetLabelText(), "Checks: 1 available, 1 timeouts, 0 refused, 0 errors");
    // Two rows and the empty final entry.
    EXPECT_EQ(linesOf(http.recentList->GetValue()).size(), 3u);
}

// No card text is cut, and the cards follow one another without overlap
// inside the scrolled area.
void expectLaidOut(HostStatisticsWindow* window) {
    // Layout and size events that are still queued must be handled before sizes are read.
    pumpEvents();
    // Starts above the area, so that a first card at position 0 passes the strict comparison
    // below.
    int previousBottom = -1;
    for (const ServiceCard& c : window->serviceCards()) {
        for (wxStaticText* text : {c.statusText, c.uptimeText, c.lastSeenText, c.responseText, c.breakdownText}) {
            // A control smaller than its best size would cut its text. This is what happens if a
            // label changes and its card is not laid out again.
            EXPECT_GE(text->GetSize().x, text->GetBestSize().x) << text->GetLabelText();
            EXPECT_GE(text->GetSize().y, text->GetBestSize().y) << text->GetLabelText();
        }
        const wxWindow* panel = c.statusText->GetParent();
        EXPECT_GE(panel->GetSize().y, panel->GetBestSize().y) << c.svcName;
        const wxRect rect = panel->GetRect();
        // GetBottom is the last row inside the rectangle, so cards that touch pass and cards
        // sharing a single row fail.
        EXPECT_GT(rect.GetTop(), previousBottom) << c.svcName;
        previousBottom = rect.GetBottom();
    }
    // If the virtual height were not updated, the last card could not be scrolled fully into view.
    EXPECT_GE(window->cardsArea()->GetVirtualSize().y, previousBottom);
}

// Texts that arrive after the window was built, or go, get their room.
TEST_F(HostStatisticsWindowTest, CardsMakeRoomForTheirTexts) {
    saveWebHistory();
    // 5000 s is older than an hour and younger than a day, so this card loses its texts in the
    // last hour and gets them back in the longer ranges.
    save("web-01", kSsh, {{5000, ProbeStatus::Available, 2}});
    HostStatisticsWindow* window = open(makeTarget("web-01", {kHttp, kDns, kSsh}));
    expectLaidOut(window);
    // The order alternates between ranges with and without data for SSH, so its card has to shrink
    // and grow again.
    for (const int position : {AllTime, LastHour, Last24Hours, LastHour, Last7Days}) {
        SCOPED_TRACE("range " + std::to_string(position));
        chooseRange(window, position);
        expectLaidOut(window);
    }
}

TEST_F(HostStatisticsWindowTest, WithoutDatabaseCardsKeepTheirInitialState) {
    saveWebHistory();
    HostStatisticsWindow* window = open(makeTarget("web-01", {kHttp}), nullptr, false);
    const ServiceCard& c = card(window, 0);
    // A plain text in the same panel supplies the default colour to compare with: without a
    // database the bullet has not been coloured, not even in the grey of the no-data state.
    auto* plain = new wxStaticText(c.bullet->GetParent(), wxID_ANY, "x");
    EXPECT_EQ(c.bullet->GetForegroundColour(), plain->GetForegroundColour());
    plain->Destroy();
    EXPECT_EQ(c.bullet->GetLabel(), u8("\u25CF"));
    for (wxStaticText* text : {c.statusText, c.uptimeText, c.lastSeenText, c.responseText, c.breakdownText})
        EXPECT_EQ(text->GetLabel(), "");
    EXPECT_EQ(c.recentList->GetValue(), "");
    EXPECT_TRUE(sameImage(renderChart(c.chart), renderReference(c.chart, {})));

    // Choosing a range without a database must be harmless and must not bring up the no-data text.
    chooseRange(window, AllTime);
    EXPECT_EQ(c.statusText->GetLabel(), "");
}

// A manager whose file never opened answers every query without data.
TEST_F(HostStatisticsWindowTest, ClosedDatabaseShowsNoData) {
    saveWebHistory();
    // The history goes into the fixture's database, while the window gets another manager without
    // a file. As that pointer is not null, the cards go to the no-data state instead of staying
    // blank.
    HostStatisticsWindow* window = open(makeTarget("web-01", {kHttp, kDns}), std::make_shared<DatabaseManager>());
    for (const ServiceCard& c : window->serviceCards()) {
        EXPECT_EQ(c.statusText->GetLabelText(), "No checks in this time range");
        EXPECT_EQ(c.bullet->GetForegroundColour(), wxColour(136, 136, 136));
        EXPECT_EQ(c.uptimeText->GetLabel(), "");
    }
}

// "Now" is read from the clock at every load.
TEST_F(HostStatisticsWindowTest, EachLoadReadsTheClock) {
    save("web-01", kHttp, {{90, ProbeStatus::Available, 20}});
    HostStatisticsWindow* window = open(makeTarget("web-01", {kHttp}));
    const ServiceCard& c = card(window, 0);
    EXPECT_EQ(c.lastSeenText->GetLabelText(), "Last seen: 1 min ago  (22:11:50)");

    // The probe is now 7290 s old: beyond the last hour, and "2 h ago" within the day. The clock
    // time in brackets stays 22:11:50, since the probe itself has not moved.
    desktop->now = kNow + 7200;
    chooseRange(window, LastHour);
    EXPECT_EQ(c.statusText->GetLabelText(), "No checks in this time range");
    chooseRange(window, Last24Hours);
    EXPECT_EQ(c.lastSeenText->GetLabelText(), "Last seen: 2 h ago  (22:11:50)");
}

TEST_F(HostStatisticsWindowTest, TwoWindowsOnOneTargetAreIndependent) {
    saveWebHistory();
    const Target target = makeTarget("web-01", {kHttp});
    // Weak references become null when wx deletes the window, which lets the test watch the
    // closing without touching a dead pointer.
    wxWeakRef<HostStatisticsWindow> first = open(target);
    wxWeakRef<HostStatisticsWindow> second = open(target);
    ASSERT_NE(first.get(), second.get());

    chooseRange(first, LastHour);
    EXPECT_EQ(card(first, 0).uptimeText->GetLabelText(), "Uptime: 50.0% of 4 checks");
    // Still the 24-hour figures the second window opened with, so the choice made in the first has
    // not reached it.
    EXPECT_EQ(card(second, 0).uptimeText->GetLabelText(), "Uptime: 57.1% of 7 checks");
    EXPECT_EQ(second->rangeControl()->GetSelection(), 1);

    chooseRange(second, AllTime);
    EXPECT_EQ(card(first, 0).uptimeText->GetLabelText(), "Uptime: 50.0% of 4 checks");
    // 7 answers in the 11 saved probes. EveryRangeShowsItsFigures has 80.0% of 20 here because of
    // its additional roll-up row.
    EXPECT_EQ(card(second, 0).uptimeText->GetLabelText(), "Uptime: 63.6% of 11 checks");

    // Closing one leaves the other open.
    first->Close();
    // Close only schedules the deletion, so the reference turns null after events have been
    // pumped.
    EXPECT_TRUE(pumpUntil([&] { return !first; }));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->IsShown());
    chooseRange(second, Last7Days);
    EXPECT_EQ(card(second, 0).uptimeText->GetLabelText(), "Uptime: 55.6% of 9 checks");
}

// The window keeps the copy of the target it was given.
TEST_F(HostStatisticsWindowTest, KeepsItsOwnCopyOfTheTarget) {
    saveWebHistory();
    Target target = makeTarget("web-01", {kHttp});
    HostStatisticsWindow* window = open(target);
    // Changed after opening and before the next load. A window that still referred to this object
    // would look up another host, or find no services.
    target.hostname = "elsewhere";
    target.services.clear();
    chooseRange(window, LastHour);
    EXPECT_EQ(card(window, 0).uptimeText->GetLabelText(), "Uptime: 50.0% of 4 checks");
}

TEST_F(HostStatisticsWindowTest, CloseButtonDestroysTheWindow) {
    wxWeakRef<HostStatisticsWindow> window = open(makeTarget("web-01", {kHttp}));
    wxWindow* button = window->FindWindow(wxID_CLOSE);
    ASSERT_NE(button, nullptr);
    // Real pointer input, not a synthetic event, so the button has to be visible and reachable at
    // this point on the screen.
    wxUIActionSimulator sim;
    const wxPoint centre =
        button->ClientToScreen(wxPoint(button->GetClientSize().x / 2, button->GetClientSize().y / 2));
    sim.MouseMove(centre);
    // The pointer moves asynchronously. Clicking before it has arrived would hit whatever lies
    // under the old position.
    ASSERT_TRUE(pumpUntil([&] { return wxGetMousePosition() == centre; }));
    pumpEvents();
    sim.MouseClick();
    EXPECT_TRUE(pumpUntil([&] { return !window; }));
    // Closing the statistics window must leave the main frame open.
    EXPECT_TRUE(parent->IsShown());
}

TEST_F(HostStatisticsWindowTest, ClosedByTheFrameAndWithItsParent) {
    wxWeakRef<HostStatisticsWindow> closed = open(makeTarget("a", {kHttp}));
    closed->Close();
    EXPECT_TRUE(pumpUntil([&] { return !closed; }));

    wxWeakRef<HostStatisticsWindow> one = open(makeTarget("b", {kHttp}));
    wxWeakRef<HostStatisticsWindow> two = open(makeTarget("c", {kHttp}));
    parent->Destroy();
    // TearDown destroys parent if it is set, so without this the frame would be destroyed a second
    // time through a dangling pointer.
    parent = nullptr;
    // Deleting the frame is deferred; both children must have gone with it once the events are
    // handled.
    EXPECT_TRUE(pumpUntil([&] { return !one && !two; }));
}

}  // namespace
