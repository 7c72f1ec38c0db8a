#include "ui/windows/HostStatisticsWindow.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <wx/choice.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/DatabaseManager.h"
#include "core/Translator.h"
#include "core/translate_format.h"
#include "ui/toolkit/BoldTexts.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/latency_chart_functions.h"
#include "ui/toolkit/message_box.h"
#include "ui/toolkit/pictures.h"
#include "ui/toolkit/wxBeveledPanel.h"
#include "ui/toolkit/wxGradientButton.h"
#include "ui/toolkit/wxLatencyChart.h"
#include "ui/windows/DesktopServices.h"
#include "ui/windows/time_texts.h"

namespace {

constexpr int kBevelRaised = 1;
constexpr int kBevelSunken = 2;

// Probes read per card: the chart shows them all, the list the newest ones.
constexpr std::int32_t kChartSamples = 60;
constexpr std::size_t kListLines = 20;
// Width of the status column of the list, in characters.
constexpr std::size_t kStatusColumn = 10;

const wxString kBullet = wxString::FromUTF8("\u25CF");
const wxString kCheckMark = wxString::FromUTF8("\u2713");
const wxString kCross = wxString::FromUTF8("\u2717");
const wxString kNoLatency = wxString::FromUTF8("  \u2014");
const wxColour kNoDataBullet(136, 136, 136);

// The start of the statistics window of a range position: the last hour,
// the last 24 hours, the last 7 days; anything else is all time (0).
std::int64_t rangeStartTime(int position, std::int64_t now) {
    switch (position) {
        case 0: return now - 3600;
        case 1: return now - 86400;
        case 2: return now - 604800;
        default: return 0;
    }
}

wxString statusName(const Translator& translator, ProbeStatus status) {
    switch (status) {
        case ProbeStatus::Available: return translator.translateWx("probe.available");
        case ProbeStatus::Timeout: return translator.translateWx("probe.timeout");
        case ProbeStatus::Refused: return translator.translateWx("probe.refused");
        default: return translator.translateWx("probe.error");
    }
}

// One line of the recent list: "22:13:20  ✓ Available   12ms". The status
// is padded to its column by characters, so that texts outside ASCII line up
// as well as English ones.
wxString recentLine(const Translator& translator, const ScanResult& result) {
    wxString status = statusName(translator, result.status);
    if (status.length() < kStatusColumn) status.append(kStatusColumn - status.length(), ' ');
    wxString line = formatClockTime(result.scannedAt);
    line << "  " << (result.status == ProbeStatus::Available ? kCheckMark : kCross) << ' ' << status;
    if (result.latencyMs >= 0) {
        line << wxString::Format("  %lldms", static_cast<long long>(result.latencyMs));
    } else {
        line << kNoLatency;
    }
    line << '\n';
    return line;
}

// A static text showing text as it is: an ampersand in a host name or a
// description is no mnemonic.
wxStaticText* plainText(wxWindow* parent, const wxString& text = wxString()) {
    return new wxStaticText(parent, wxID_ANY, wxControl::EscapeMnemonics(text));
}

// The application's icons, decoded on first use and shared by every
// statistics window of the process (each one would otherwise decode the
// same pictures again while it opens). Never destroyed: it must outlive the
// windows, which the toolkit may delete late.
const wxIconBundle& appIcons() {
    static const wxIconBundle* const icons = new wxIconBundle(getAppIcons());
    return *icons;
}

}  // namespace

HostStatisticsWindow::HostStatisticsWindow(wxWindow* parent, const Target& target,
                                           std::shared_ptr<DatabaseManager> database,
                                           std::shared_ptr<ThemeManager> themes,
                                           std::shared_ptr<DesktopServices> desktop)
    : wxFrame(parent, wxID_ANY, qv::translateFormatWx("stats.title", target.hostname), wxDefaultPosition,
              wxWindow::FromDIP(wxSize(640, 540), parent), wxDEFAULT_FRAME_STYLE, "frame"),
      target(target),
      database(std::move(database)),
      themes(std::move(themes)),
      cardsPanel(nullptr),
      rangeChoice(nullptr),
      desktop(desktop ? std::move(desktop) : systemDesktopServices()) {
    SetIcons(appIcons());
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    SetMinSize(FromDIP(wxSize(500, 380)));
    Centre(wxBOTH);

    buildControls();
    loadData();

    Bind(wxEVT_CLOSE_WINDOW, &HostStatisticsWindow::onClose, this);
}

HostStatisticsWindow::~HostStatisticsWindow() = default;

void HostStatisticsWindow::buildControls() {
    const Translator& translator = Translator::instance();

    auto* root = new wxBeveledPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, kBevelRaised, kBevelSunken);
    auto* rootSizer = new wxBoxSizer(wxVERTICAL);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(root, 1, wxEXPAND);

    wxFont bold = root->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    qv::BoldTexts boldTexts(bold);

    // Host box.
    auto* hostBox = new wxStaticBoxSizer(wxVERTICAL, root, translator.translateWx("stats.host_info"));
    wxStaticBox* box = hostBox->GetStaticBox();
    const wxString none = "--";
    wxStaticText* hostLabel = plainText(box, qv::translateFormatWx("stats.host_label", target.hostname));
    boldTexts.apply(hostLabel);
    wxStaticText* ipLabel =
        plainText(box, qv::translateFormatWx("stats.ip_label",
                                             target.ipAddress.empty() ? none : wxString::FromUTF8(target.ipAddress)));
    wxStaticText* descLabel = plainText(
        box, qv::translateFormatWx("stats.desc_label",
                                   target.description.empty() ? none : wxString::FromUTF8(target.description)));
    hostBox->Add(hostLabel, 0, wxLEFT | wxTOP, FromDIP(4));
    hostBox->Add(ipLabel, 0, wxLEFT | wxTOP, FromDIP(4));
    hostBox->Add(descLabel, 0, wxLEFT | wxTOP | wxBOTTOM, FromDIP(4));
    rootSizer->Add(hostBox, 0, wxEXPAND | wxALL, FromDIP(8));

    // Card area.
    auto* cardArea = new wxBeveledPanel(root, wxID_ANY, wxDefaultPosition, wxDefaultSize, kBevelSunken, kBevelRaised);
    auto* cardAreaSizer = new wxBoxSizer(wxVERTICAL);
    cardsPanel = new wxScrolledWindow(cardArea, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL, "panel");
    cardsPanel->SetScrollRate(0, 20);
    cardsPanel->SetDoubleBuffered(true);
    cardAreaSizer->Add(cardsPanel, 1, wxEXPAND | wxALL, FromDIP(2));
    cardArea->SetSizer(cardAreaSizer);
    rootSizer->Add(cardArea, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));

    auto* cardsSizer = new wxBoxSizer(wxVERTICAL);
    const wxFont listFont(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    cards.reserve(target.services.size());
    for (const Service& service : target.services) {
        wxStaticText* heading = plainText(cardsPanel, wxString::FromUTF8(service.displayLabel()));
        boldTexts.apply(heading);
        cardsSizer->Add(heading, 0, wxLEFT | wxTOP, FromDIP(6));

        auto* panel =
            new wxBeveledPanel(cardsPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, kBevelSunken, kBevelRaised);
        auto* panelSizer = new wxBoxSizer(wxVERTICAL);
        ServiceCard card;
        card.svcName = service.name;

        auto* statusRow = new wxBoxSizer(wxHORIZONTAL);
        card.bullet = new wxStaticText(panel, wxID_ANY, kBullet);
        card.statusText = plainText(panel);
        statusRow->Add(card.bullet, 0, wxRIGHT | wxALIGN_CENTRE_VERTICAL, FromDIP(6));
        statusRow->Add(card.statusText, 0, wxALIGN_CENTRE_VERTICAL);
        panelSizer->Add(statusRow, 0, wxLEFT | wxTOP, FromDIP(6));

        card.uptimeText = plainText(panel);
        card.lastSeenText = plainText(panel);
        card.responseText = plainText(panel);
        card.breakdownText = plainText(panel);
        for (wxStaticText* text : {card.uptimeText, card.lastSeenText, card.responseText, card.breakdownText})
            panelSizer->Add(text, 0, wxLEFT | wxTOP, FromDIP(6));

        wxStaticText* recentHeading = plainText(panel, translator.translateWx("stats.recent_checks"));
        boldTexts.apply(recentHeading);
        panelSizer->Add(recentHeading, 0, wxLEFT | wxTOP, FromDIP(6));

        card.chart = new wxLatencyChart(panel, wxID_ANY, wxDefaultPosition, wxSize(-1, FromDIP(120)));
        panelSizer->Add(card.chart, 0, wxEXPAND | wxALL, FromDIP(6));

        card.recentList = new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, FromDIP(110)),
                                         wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP, wxDefaultValidator, "text");
        card.recentList->SetFont(listFont);
        panelSizer->Add(card.recentList, 0, wxEXPAND | wxALL, FromDIP(6));

        panel->SetSizer(panelSizer);
        cardsSizer->Add(panel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(6));
        cards.push_back(std::move(card));
    }
    cardsPanel->SetSizer(cardsSizer);
    cardsPanel->FitInside();

    rootSizer->Add(new wxStaticLine(root, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
                   wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(8));

    // Bottom row: the range and the close button.
    auto* bottomRow = new wxBoxSizer(wxHORIZONTAL);
    auto* rangeLabel = new wxStaticText(root, wxID_ANY, translator.translateWx("stats.time_range"));
    rangeLabel->SetWindowStyle(wxALIGN_CENTRE_VERTICAL);
    bottomRow->Add(rangeLabel, 0, wxRIGHT | wxALIGN_CENTRE_VERTICAL, FromDIP(6));
    const wxString ranges[] = {
        translator.translateWx("stats.time_range_1h"),
        translator.translateWx("stats.time_range_24h"),
        translator.translateWx("stats.time_range_7d"),
        translator.translateWx("stats.time_range_all"),
    };
    rangeChoice = new wxChoice(root, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(ranges), ranges, 0,
                               wxDefaultValidator, "choice");
    rangeChoice->SetSelection(1);
    bottomRow->Add(rangeChoice, 0, wxALIGN_CENTRE_VERTICAL);
    bottomRow->AddStretchSpacer();
    Theme* theme = themes ? themes->currentTheme() : activeThemeOrSystem();
    auto* closeButton = new wxGradientButton(root, wxID_CLOSE, translator.translateWx("common.close"), theme);
    bottomRow->Add(closeButton, 0, wxALIGN_CENTRE_VERTICAL);
    rootSizer->Add(bottomRow, 0, wxEXPAND | wxALL, FromDIP(8));

    rangeChoice->Bind(wxEVT_CHOICE, &HostStatisticsWindow::onRangeChanged, this);
    closeButton->Bind(wxEVT_BUTTON, &HostStatisticsWindow::onCloseButton, this);

    root->SetSizer(rootSizer);
    SetSizer(frameSizer);
}

void HostStatisticsWindow::loadData() {
    if (!database) return;
    const int position = rangeChoice->GetSelection();
    const std::int64_t now = desktop->nowSeconds();
    const std::int64_t since = rangeStartTime(position, now);

    cardsPanel->Freeze();
    for (ServiceCard& card : cards) loadCard(card, since, now);
    cardsPanel->FitInside();
    cardsPanel->Thaw();
}

void HostStatisticsWindow::loadCard(ServiceCard& card, std::int64_t since, std::int64_t now) {
    const Translator& translator = Translator::instance();
    const ServiceStats stats = database->loadServiceStats(target.hostname, card.svcName, since);
    if (!stats.hasData) {
        showNoData(card);
        return;
    }

    // The bullet takes the chart's dot colour of the status.
    card.bullet->SetForegroundColour(statusDotColour(stats.currentStatus));
    card.statusText->SetLabelText(
        qv::translateFormatWx("stats.current_status", statusName(translator, stats.currentStatus)));

    const double uptime = stats.total > 0 ? 100.0 * stats.available / stats.total : 0.0;
    card.uptimeText->SetLabelText(qv::translateFormatWx("stats.uptime", uptime, stats.total));

    wxString lastSeen;
    if (stats.lastAvailableAt < 1) {
        lastSeen = translator.translateWx("stats.never_seen");
    } else {
        lastSeen << formatTimeAgo(stats.lastAvailableAt, now) << "  (" << formatClockTime(stats.lastAvailableAt) << ')';
    }
    card.lastSeenText->SetLabelText(qv::translateFormatWx("stats.last_seen", lastSeen));

    if (stats.minLatencyMs < 0) {
        card.responseText->SetLabelText(translator.translateWx("stats.no_latency_data"));
    } else {
        card.responseText->SetLabelText(
            qv::translateFormatWx("stats.response_time", stats.minLatencyMs, stats.avgLatencyMs, stats.maxLatencyMs));
    }
    card.breakdownText->SetLabelText(
        qv::translateFormatWx("stats.breakdown", stats.available, stats.timeouts, stats.refused, stats.errors));

    const std::vector<ScanResult> recent =
        database->loadRecentScanResults(target.hostname, card.svcName, kChartSamples);
    card.chart->setData(std::vector<ScanResult>(recent.rbegin(), recent.rend()));

    wxString recentText;
    const std::size_t lines = std::min(recent.size(), kListLines);
    for (std::size_t i = 0; i < lines; ++i) recentText << recentLine(translator, recent[i]);
    card.recentList->ChangeValue(recentText);

    card.bullet->Refresh();
    card.statusText->GetParent()->Layout();
}

void HostStatisticsWindow::showNoData(ServiceCard& card) {
    card.bullet->SetForegroundColour(kNoDataBullet);
    card.bullet->SetLabel(kBullet);
    card.statusText->SetLabelText(Translator::instance().translateWx("stats.no_data"));
    for (wxStaticText* text : {card.uptimeText, card.lastSeenText, card.responseText, card.breakdownText})
        text->SetLabel(wxString());
    card.recentList->ChangeValue(wxString());
    card.bullet->Refresh();
    card.statusText->GetParent()->Layout();
}

void HostStatisticsWindow::onClose(wxCloseEvent& event) {
    Destroy();
    event.Skip();
}

void HostStatisticsWindow::onCloseButton(wxCommandEvent&) { Close(false); }

void HostStatisticsWindow::onRangeChanged(wxCommandEvent&) { loadData(); }
