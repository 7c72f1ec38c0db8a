#include "app/MainWindow.h"

#include "app/GridPainter.h"
#include "app/command_ids.h"
#include "app/config_messages.h"
#include "app/status_icons.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/taskbar.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/Logger.h"
#include "core/TargetFault.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "core/configuration_file.h"
#include "core/log_paths.h"
#include "core/translate_format.h"
#include "engine/ScanScheduler.h"
#include "platform/gtk/first_show.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/dark_frames.h"
#include "ui/toolkit/message_box.h"
#include "ui/toolkit/pictures.h"
#include "ui/toolkit/resource_paths.h"
#include "ui/toolkit/text_functions.h"
#include "ui/toolkit/wxBeveledPanel.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"
#include "ui/toolkit/wxGradientButton.h"
#include "ui/windows/AboutWindow.h"
#include "ui/windows/AddTargetWindow.h"
#include "ui/windows/DesktopServices.h"
#include "ui/windows/EditServiceWindow.h"
#include "ui/windows/HostStatisticsWindow.h"
#include "ui/windows/LogWindow.h"
#include "ui/windows/PreferencesWindow.h"

namespace {

using namespace qv;

constexpr int kToolSizeDip = 32;
constexpr int kStatusTimeFieldDip = 150;
const wxSize kResumeButtonDip(90, 26);
constexpr int kPausedTickMs = 1000;
// How long a close from the tray waits before it looks again whether the
// modal loops it ended have returned.
constexpr int kExitRetryMs = 20;

constexpr int kWindowIconSizes[] = {16, 24, 32, 48, 64};
constexpr int kTrayIconSize = 16;
const wxSize kFrameSizeDip(800, 600);

// The styles of the commands' message boxes.
constexpr long kQuestionStyle = wxYES_NO | wxICON_QUESTION | wxCENTRE;
constexpr long kErrorStyle = wxOK | wxICON_ERROR | wxCENTRE;
constexpr long kInformationStyle = wxOK | wxICON_INFORMATION | wxCENTRE;

constexpr const char* kThemeKeys[] = {"theme.system",   "theme.blue",  "theme.green",
                                      "theme.lavender", "theme.amber", "theme.slate"};

wxString tr(const char* key) { return Translator::instance().translateWx(key); }

// The theme index a theme command stands for: 1010 to 1015 give 0 to 5, and
// any other id the Blue theme.
int themeIndexOfCommand(int id) {
    if (id == kIdThemeFirst) return 0;
    if (id > kIdThemeFirst + 1 && id <= kIdThemeLast) return id - kIdThemeFirst;
    return 1;
}

bool isRegularFile(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

// The file address of a help page, as the toolkit writes one: "file://",
// the absolute path, characters outside an address escaped.
wxString helpPageUrl(const std::filesystem::path& page) {
    return wxFileName::FileNameToURL(wxFileName(wxString::FromUTF8(page.string())));
}

// The time of day of a moment, as the status bar and the banner show it.
wxString timeText(const wxDateTime& moment) { return moment.Format("%X"); }

// The time field is FromDIP(150) wide, or wider where the last-scan text of
// the current language and font needs more room, so that it never shows cut.
void fitStatusTimeField(wxStatusBar* bar) {
    if (bar == nullptr || bar->GetFieldsCount() != 2) return;
    wxDateTime lateEvening = wxDateTime::Today();
    lateEvening.SetHour(23).SetMinute(58).SetSecond(58);
    const wxString widest = qv::translateFormatWx("main.status_last_scan", timeText(lateEvening));
    // Room for the field's own padding and the size grip at its end.
    const int needed = bar->GetTextExtent(widest).x + bar->FromDIP(48);
    const int widths[2] = {-1, std::max(bar->FromDIP(kStatusTimeFieldDip), needed)};
    bar->SetStatusWidths(2, widths);
}

// Ends every modal dialog that is open; true when there was one.
bool endModalDialogs() {
    bool ended = false;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
            ended = true;
        }
    }
    return ended;
}

// Shows a frame hidden to the tray or minimised again, on top. A frame hidden
// while minimised is still minimised for GTK, which maps it minimised again
// when it is shown, and the iconize event that follows would hide it once
// more: it is un-minimised first, while it is hidden, so that showing it maps
// it as a normal window.
void bringBack(wxFrame& frame) {
    frame.Iconize(false);
    frame.Show(true);
    frame.Raise();
}

}  // namespace

MainWindow::MainWindow(const wxString& title, std::shared_ptr<ThemeManager> themesIn,
                       std::shared_ptr<AppConfig> configIn, std::shared_ptr<DatabaseManager> databaseIn,
                       std::shared_ptr<DesktopServices> desktopIn, MainWindowSeams seams)
    : themes(std::move(themesIn)),
      config(std::move(configIn)),
      database(std::move(databaseIn)),
      desktop(desktopIn ? std::move(desktopIn) : systemDesktopServices()),
      helpDir(std::move(seams.helpDir)),
      notifier(this, config, desktop) {
    Create(nullptr, wxID_ANY, title, wxDefaultPosition, FromDIP(kFrameSizeDip, nullptr), wxDEFAULT_FRAME_STYLE,
           "frame");

    Centre(wxBOTH);
    SetIcons(getAppIcons());
    SetMinSize(FromDIP(kFrameSizeDip));
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));

    createMenuBar();
    createToolBar();
    createStatusBar();
    initTrayIcon();
    createControls();
    bindEvents();

    scheduler =
        std::make_unique<ScanScheduler>(config, database, this, seams.sensor, seams.probeWorkers, seams.schedulerClock);
    Bind(wxEVT_SCAN_FINISHED, &MainWindow::onScanFinished, this);
    Bind(wxEVT_SCAN_STARTED, &MainWindow::onScanStarted, this);
    Bind(wxEVT_SCAN_RESULTS, &MainWindow::onScanResults, this);
    scheduler->start();

    Translator::instance().setLanguageChangedListener([this] { applyLanguage(true); });
    applyLanguage(false);
    updateToolbarState();
}

MainWindow::~MainWindow() {
    // No engine event is handled from here on, not even one that the engine
    // queued before it stopped: the handlers would read members that are
    // about to go.
    Unbind(wxEVT_SCAN_FINISHED, &MainWindow::onScanFinished, this);
    Unbind(wxEVT_SCAN_STARTED, &MainWindow::onScanStarted, this);
    Unbind(wxEVT_SCAN_RESULTS, &MainWindow::onScanResults, this);

    Translator::instance().setLanguageChangedListener({});
    // Stopping the engine may wait for the rest of its probes' timeout: the
    // frame leaves the screen first, so that nothing frozen stays there. The
    // busy cursor, as for any stop, also sends the hiding to the display.
    Hide();
    if (scheduler) {
        wxBusyCursor busy;
        scheduler->stop();
    }
    notifier.close();
    if (trayIcon != nullptr) {
        trayIcon->RemoveIcon();
        delete trayIcon;
        trayIcon = nullptr;
    }
    // The grid outlives this destructor (the frame's part destroys it), and
    // may still lay itself out: it must not keep a freed data source.
    if (grid != nullptr) grid->setDataSource(nullptr);
    painter.reset();
    delete gridSource;
    gridSource = nullptr;
}

void MainWindow::createMenuBar() {
    Translator& translator = Translator::instance();

    auto* fileMenu = new wxMenu;
    fileMenu->Append(kIdSaveConfig, tr("menu.save_config"));
    fileMenu->Append(kIdLoadConfig, tr("menu.load_config"));
    fileMenu->AppendSeparator();
    fileMenu->Append(kIdSettings, tr("menu.settings"));
    fileMenu->AppendSeparator();
    fileMenu->Append(wxID_EXIT, tr("menu.exit"));

    auto* editMenu = new wxMenu;
    editMenu->Append(kIdAddHost, tr("menu.add_host"));
    editMenu->Append(kIdEditHost, tr("menu.edit_host"));
    editMenu->Append(kIdDeleteHost, tr("menu.delete_host"));
    editMenu->AppendSeparator();
    editMenu->Append(kIdManageServices, tr("menu.manage_services"));

    auto* themeMenu = new wxMenu;
    for (int index = 0; index < 6; ++index) themeMenu->AppendRadioItem(kIdThemeFirst + index, tr(kThemeKeys[index]));
    const int theme = config->getTheme();
    if (theme >= 0 && theme <= 5) themeMenu->Check(kIdThemeFirst + theme, true);

    auto* languageMenu = new wxMenu;
    const std::vector<LanguageInfo>& languages = translator.languages();
    const std::string current = translator.currentLanguage();
    for (std::size_t position = 0; position < languages.size() && position < kLanguageMenuMax; ++position) {
        const int id = kIdLanguageFirst + static_cast<int>(position);
        languageMenu->AppendRadioItem(id, wxString::FromUTF8(languages[position].name));
        if (languages[position].code == current) languageMenu->Check(id, true);
    }

    auto* viewMenu = new wxMenu;
    viewMenu->Append(kIdShowLogs, tr("menu.logs"));
    viewMenu->Append(kIdViewStatistics, tr("menu.view_statistics"));
    viewMenu->AppendSubMenu(themeMenu, tr("menu.theme"));
    viewMenu->AppendSubMenu(languageMenu, tr("menu.language"));

    auto* helpMenu = new wxMenu;
    helpMenu->Append(kIdHelpContents, tr("menu.help_contents"));
    helpMenu->AppendSeparator();
    helpMenu->Append(wxID_ABOUT, tr("menu.about"));

    auto* bar = new wxMenuBar;
    bar->Append(fileMenu, tr("menu.file"));
    bar->Append(editMenu, tr("menu.edit"));
    bar->Append(viewMenu, tr("menu.view"));
    bar->Append(helpMenu, tr("menu.help"));
    SetMenuBar(bar);
}

void MainWindow::createToolBar() {
    const int size = FromDIP(kToolSizeDip);
    const wxBitmap commandPictures[] = {getAddHostBitmap(size), getEditHostBitmap(size), getDeleteHostBitmap(size),
                                        getPortsListBitmap(size)};
    for (int position = 0; position < 4; ++position) {
        if (!commandPictures[position].IsOk()) {
            globalLogger.log(LogLevel::Error, "Toolbar icon bitmap %d failed to load", position);
        }
    }

    toolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT, kIdToolBar, "toolbar");
    toolBar->SetToolBitmapSize(wxSize(size, size));
    toolBar->AddTool(kIdAddHost, tr("toolbar.add_host"), commandPictures[0], tr("toolbar.add_host_help"));
    toolBar->AddTool(kIdEditHost, tr("toolbar.edit_host"), commandPictures[1], tr("toolbar.edit_host_help"));
    toolBar->AddTool(kIdDeleteHost, tr("toolbar.delete_host"), commandPictures[2], tr("toolbar.delete_host_help"));
    toolBar->AddSeparator();
    toolBar->AddTool(kIdManageServices, tr("toolbar.ports_list"), commandPictures[3], tr("toolbar.ports_list_help"));
    toolBar->AddSeparator();
    toolBar->AddTool(kIdStartStop, tr("toolbar.stop"), getStopBitmap(size), tr("toolbar.stop_help"));
    toolBar->AddTool(kIdScanNow, tr("toolbar.restart"), getRestartBitmap(size), tr("toolbar.restart_help"));
    toolBar->Realize();
    SendSizeEvent();
    // Before the frame's first show, which under a window manager wxGTK
    // holds back and then makes at a stand-in size of 2 x 1 pixels: GTK
    // would lay the toolbar and the menu bar out in that once, below their
    // minimum, and warn about each on standard error. Later rebuilds find
    // the frame shown and change nothing.
    qv::platform::sizeBeforeFirstShow(GetHandle(), GetSize().x, GetSize().y);
}

void MainWindow::createStatusBar() {
    statusBar = new wxStatusBar(this, wxID_ANY, wxSTB_DEFAULT_STYLE, "statusBar");
    const int widths[2] = {-1, FromDIP(kStatusTimeFieldDip)};
    statusBar->SetFieldsCount(2, widths);
    SetStatusBar(statusBar);
    fitStatusTimeField(statusBar);
    SetStatusText(tr("main.status_ready"), 0);
}

void MainWindow::createControls() {
    // Borders are plain pixels.
    mainPanel = new wxBeveledPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 1, 2);

    sectionTitle = new wxStaticText(mainPanel, wxID_ANY, tr("main.targets_section"), wxDefaultPosition, wxDefaultSize,
                                    0, "staticText");
    makeBold(sectionTitle);

    grid = new wxCellView(mainPanel, kIdGrid);
    gridSource = new wxCellViewDefaultDataSource;
    grid->setDataSource(gridSource);
    grid->setRowSelect(1);
    painter = std::make_unique<GridPainter>(grid, gridSource, themes, config);
    grid->Bind(wxEVT_CELLVIEW_ROW_ACTIVATED, &MainWindow::onGridRowActivated, this);
    grid->Bind(wxEVT_CELLVIEW_SELECTION_CHANGED, &MainWindow::onGridSelectionChanged, this);
    grid->Bind(wxEVT_CELLVIEW_COLUMN_SORTED, &MainWindow::onGridColumnSorted, this);
    grid->Bind(wxEVT_CONTEXT_MENU, &MainWindow::onGridContextMenu, this);
    grid->Bind(wxEVT_SET_FOCUS, &MainWindow::onGridFocus, this);

    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    titleRow->Add(sectionTitle, 2, wxLEFT | wxTOP, 4);

    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(titleRow, 0, wxLEFT | wxTOP, 8);
    createBanner(panelSizer);
    panelSizer->Add(grid, 1, wxEXPAND | wxALL, 6);
    mainPanel->SetSizer(panelSizer);
}

void MainWindow::bindEvents() {
    Bind(wxEVT_CLOSE_WINDOW, &MainWindow::onClose, this);
    Bind(wxEVT_MENU, &MainWindow::onSaveConfig, this, kIdSaveConfig);
    Bind(wxEVT_MENU, &MainWindow::onLoadConfig, this, kIdLoadConfig);
    Bind(wxEVT_MENU, &MainWindow::onAddHost, this, kIdAddHost);
    Bind(wxEVT_MENU, &MainWindow::onEditHost, this, kIdEditHost);
    Bind(wxEVT_MENU, &MainWindow::onDeleteHost, this, kIdDeleteHost);
    Bind(wxEVT_MENU, &MainWindow::onManageServices, this, kIdManageServices);
    Bind(wxEVT_MENU, &MainWindow::onViewStatistics, this, kIdViewStatistics);
    Bind(wxEVT_MENU, &MainWindow::onToggleMonitoring, this, kIdToggleMonitoring);
    Bind(wxEVT_MENU, &MainWindow::onSettings, this, kIdSettings);
    Bind(wxEVT_MENU, &MainWindow::onShowLogs, this, kIdShowLogs);
    Bind(wxEVT_MENU, &MainWindow::onHelp, this, kIdHelpContents);
    Bind(wxEVT_MENU, &MainWindow::onAbout, this, wxID_ABOUT);
    Bind(wxEVT_MENU, &MainWindow::onExit, this, wxID_EXIT);
    Bind(wxEVT_MENU, &MainWindow::onThemeSelected, this, kIdThemeFirst, kIdThemeLast);
    Bind(wxEVT_MENU, &MainWindow::onLanguageSelected, this, kIdLanguageFirst, kIdLanguageLast);
    Bind(wxEVT_ICONIZE, &MainWindow::onIconize, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &MainWindow::onSysColourChanged, this);
    Bind(wxEVT_MENU, &MainWindow::onStartStop, this, kIdStartStop);
    Bind(wxEVT_MENU, &MainWindow::onScanNow, this, kIdScanNow);
    pausedTimer.SetOwner(this, -1);
    Bind(wxEVT_TIMER, &MainWindow::onPausedTimer, this);
}

void MainWindow::updateToolbarState() {
    if (toolBar == nullptr || !scheduler) return;
    const int size = FromDIP(kToolSizeDip);

    toolBar->SetToolShortHelp(kIdAddHost, tr("toolbar.add_host_help"));
    toolBar->SetToolShortHelp(kIdEditHost, tr("toolbar.edit_host_help"));
    toolBar->SetToolShortHelp(kIdDeleteHost, tr("toolbar.delete_host_help"));
    toolBar->SetToolShortHelp(kIdManageServices, tr("toolbar.ports_list_help"));
    toolBar->SetToolShortHelp(kIdScanNow, tr("toolbar.restart_help"));

    const bool running = scheduler->isRunning();
    if (running) {
        toolBar->SetToolNormalBitmap(kIdStartStop, getStopBitmap(size));
        toolBar->SetToolShortHelp(kIdStartStop, tr("toolbar.stop_help"));
        if (!scanning) SetStatusText(tr("main.status_idle"), 0);
    } else {
        toolBar->SetToolNormalBitmap(kIdStartStop, getStartBitmap(size));
        toolBar->SetToolShortHelp(kIdStartStop, tr("toolbar.start_help"));
        SetStatusText(tr("main.status_stopped"), 0);
    }
    toolBar->EnableTool(kIdScanNow, running);

    const bool selected = grid != nullptr && targetIndexForRow(grid->getSelectedRow()) >= 0;
    toolBar->EnableTool(kIdEditHost, selected);
    toolBar->EnableTool(kIdDeleteHost, selected);
    if (wxMenuBar* bar = GetMenuBar()) {
        bar->Enable(kIdEditHost, selected);
        bar->Enable(kIdDeleteHost, selected);
        bar->Enable(kIdViewStatistics, selected);
    }

    toolBar->Realize();
    toolBar->Refresh(true);
}

void MainWindow::rebuildBars() {
    wxString statusTexts[2];
    if (statusBar != nullptr) {
        statusTexts[0] = statusBar->GetStatusText(0);
        statusTexts[1] = statusBar->GetStatusText(1);
    }

    if (wxToolBar* old = GetToolBar()) {
        SetToolBar(nullptr);
        delete old;
        toolBar = nullptr;
    }
    createToolBar();
    updateToolbarState();

    if (statusBar != nullptr) {
        wxStatusBar* old = statusBar;
        SetStatusBar(nullptr);
        delete old;
        statusBar = nullptr;
    }
    createStatusBar();
    SetStatusText(statusTexts[0], 0);
    SetStatusText(statusTexts[1], 1);

    Layout();
}

// --- Scan state -------------------------------------------------------------

bool MainWindow::isPaused() const { return scheduler && !scheduler->isRunning(); }

void MainWindow::updatePausedState() {
    const bool paused = isPaused();

    if (bannerPanel != nullptr) {
        if (paused) {
            bannerText->SetLabel(lastScanCompleted.IsValid()
                                     ? qv::translateFormatWx("main.paused_banner", timeText(lastScanCompleted))
                                     : tr("main.paused_banner_no_data"));
            resumeButton->SetLabel(tr("main.paused_resume"));
        }
        if (bannerPanel->IsShown() != paused) {
            bannerPanel->Show(paused);
            mainPanel->Layout();
        } else if (paused) {
            bannerPanel->Layout();
        }
    }

    SetTitle(paused ? qv::translateFormatWx("main.title_paused", tr("app.window_title")) : tr("app.window_title"));
    updateStatusIcons(false);

    if (paused) {
        updatePausedAge();
        if (!pausedTimer.IsRunning()) pausedTimer.Start(kPausedTickMs, wxTIMER_CONTINUOUS);
    } else {
        pausedTimer.Stop();
        // A pass that the pause cut short is still counted as running until
        // a later pass finishes; the status says so rather than keeping the
        // last age text.
        if (scanning) SetStatusText(tr("main.status_scanning"), 0);
    }

    if (gridSource != nullptr && gridSource->getRowCount() > 0) {
        applyThemeColours();
        applyStatusColours();
        if (grid != nullptr) grid->Refresh(true);
    }
}

void MainWindow::updatePausedAge() {
    if (!isPaused()) return;
    if (!lastScanCompleted.IsValid()) {
        SetStatusText(tr("main.status_paused_no_data"), 0);
        return;
    }
    // A clock set back since the last pass shows an age of 0, not a negative one.
    const std::int64_t elapsed = desktop->nowSeconds() - static_cast<std::int64_t>(lastScanCompleted.GetTicks());
    const auto age = static_cast<std::int32_t>(std::clamp<std::int64_t>(elapsed, 0, INT32_MAX));
    const wxString time = timeText(lastScanCompleted);
    if (age < 60) {
        SetStatusText(qv::translateFormatWx("main.status_paused_age_sec", time, age), 0);
    } else {
        SetStatusText(qv::translateFormatWx("main.status_paused_age_min", time, age / 60), 0);
    }
}

void MainWindow::createBanner(wxBoxSizer* panelSizer) {
    // Borders are plain pixels.
    Theme* theme = themes->currentTheme();

    bannerPanel = new wxBeveledPanel(mainPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, 1);
    bannerText = new wxStaticText(bannerPanel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    bannerText->SetFont(bannerText->GetFont().Bold());
    resumeButton = new wxGradientButton(bannerPanel, kIdResume, tr("main.paused_resume"), theme, wxDefaultPosition,
                                        FromDIP(kResumeButtonDip), 0);
    resumeButton->Bind(wxEVT_BUTTON, &MainWindow::onStartStop, this);

    auto* bannerRow = new wxBoxSizer(wxHORIZONTAL);
    bannerRow->Add(bannerText, 1, wxALIGN_CENTRE_VERTICAL | wxLEFT, 10);
    bannerRow->Add(resumeButton, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    bannerPanel->SetSizer(bannerRow);

    panelSizer->Add(bannerPanel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);

    applyBannerColours();
    bannerPanel->Hide();
}

void MainWindow::applyBannerColours() {
    if (bannerPanel == nullptr) return;
    Theme* theme = themes->currentTheme();
    bannerPanel->SetBackgroundColour(theme->getBannerBackground());
    bannerText->SetForegroundColour(theme->getBannerText());
    resumeButton->setTheme(theme);
    bannerPanel->Refresh(true);
}

wxColour MainWindow::dimWhenPaused(const wxColour& colour) const {
    return GridPainter::dimWhenPaused(colour, isPaused());
}

void MainWindow::onScanStarted(wxThreadEvent&) {
    scanning = true;
    SetStatusText(tr("main.status_scanning"), 0);
}

void MainWindow::onScanFinished(wxThreadEvent&) {
    scanning = false;
    lastScanCompleted = wxDateTime(static_cast<time_t>(desktop->nowSeconds()));
    reloadUptime(false);
    SetStatusText(tr("main.status_idle"), 0);
    SetStatusText(qv::translateFormatWx("main.status_last_scan", timeText(lastScanCompleted)), 1);
}

void MainWindow::onStartStop(wxCommandEvent&) {
    if (scheduler->isRunning()) {
        // Returns when the engine's threads have ended, after the probes in
        // flight.
        wxBusyCursor busy;
        scheduler->stop();
    } else {
        scheduler->start();
    }
    updateToolbarState();
    updatePausedState();
}

void MainWindow::onScanNow(wxCommandEvent&) {
    if (scheduler->isRunning()) scheduler->requestScanNow();
}

void MainWindow::onPausedTimer(wxTimerEvent& event) {
    if (&event.GetTimer() != &pausedTimer) {
        event.Skip();
        return;
    }
    updatePausedAge();
}

// --- Icons and the tray -----------------------------------------------------

std::int32_t MainWindow::computeIconState() const { return board.iconState(isPaused()); }

void MainWindow::updateStatusIcons(bool force) {
    const std::int32_t state = computeIconState();
    if (!force && state == iconState) return;
    iconState = state;

    wxIconBundle icons;
    for (const int size : kWindowIconSizes) {
        wxIcon icon;
        icon.CopyFromBitmap(makeStatusIconBitmap(size, state));
        if (icon.IsOk()) icons.AddIcon(icon);
    }
    if (!icons.IsEmpty()) SetIcons(icons);
    updateTrayIcon();
}

void MainWindow::initTrayIcon() {
    trayIcon = nullptr;
    updateTrayIcon();
}

void MainWindow::updateTrayIcon() {
    if (!config->getHideToTray()) {
        if (trayIcon != nullptr) {
            trayIcon->RemoveIcon();
            delete trayIcon;
            trayIcon = nullptr;
        }
        return;
    }

    if (trayIcon == nullptr) {
        trayIcon = new wxTaskBarIcon();
        trayIcon->Bind(wxEVT_TASKBAR_LEFT_DCLICK, &MainWindow::onTrayDoubleClick, this);
        trayIcon->Bind(wxEVT_TASKBAR_RIGHT_UP, &MainWindow::onTrayMenu, this);
        // GTK's tray icon sends no right-button-up: a right click (or the
        // menu key) arrives as this click event.
        trayIcon->Bind(wxEVT_TASKBAR_CLICK, &MainWindow::onTrayMenu, this);
    }
    wxIcon icon;
    icon.CopyFromBitmap(makeStatusIconBitmap(kTrayIconSize, iconState));
    if (icon.IsOk()) trayIcon->SetIcon(icon, isPaused() ? tr("tray.tooltip_paused") : tr("tray.tooltip"));
}

void MainWindow::onIconize(wxIconizeEvent& event) {
    if (!event.IsIconized() || !config->getHideToTray()) {
        event.Skip();
        return;
    }
    // Hidden without a tray icon to bring it back, the window would be lost
    // for good while the program keeps running (and refuses a second start).
    if (trayIcon == nullptr || !trayIcon->IsIconInstalled() || !desktop->hasSystemTray()) {
        globalLogger.log(LogLevel::Warn, "No system tray to hide the window to; it is minimised instead");
        event.Skip();
        return;
    }
    Show(false);
}

void MainWindow::onTrayDoubleClick(wxTaskBarIconEvent&) { bringBack(*this); }

void MainWindow::onTrayMenu(wxTaskBarIconEvent&) {
    if (trayIcon == nullptr) return;
    wxMenu menu;
    menu.Append(kIdTrayRestore, tr("tray.restore"));
    menu.AppendSeparator();
    menu.Append(kIdTrayExit, tr("tray.exit"));
    menu.Bind(wxEVT_MENU, &MainWindow::onTrayRestore, this, kIdTrayRestore);
    menu.Bind(wxEVT_MENU, &MainWindow::onTrayExit, this, kIdTrayExit);
    trayIcon->PopupMenu(&menu);
}

void MainWindow::onTrayRestore(wxCommandEvent&) { bringBack(*this); }

void MainWindow::onTrayExit(wxCommandEvent&) {
    // The menu may come up while a modal dialog runs its own loop on the
    // stack of one of this frame's handlers: the frame may only go once
    // that loop has returned. The dialogs are ended here, the close runs
    // from the event loop.
    endModalDialogs();
    CallAfter(&MainWindow::closeFromTray);
}

void MainWindow::closeFromTray() {
    if (endModalDialogs() || modalDialogs.openDialogs() > 0) {
        // A loop is still unwinding: look again shortly, from a timer
        // (a queued call would run again at once, inside that same loop).
        if (exitRetryTimer.GetOwner() == nullptr) {
            exitRetryTimer.SetOwner(this, kIdExitRetryTimer);
            Bind(
                wxEVT_TIMER, [this](wxTimerEvent&) { closeFromTray(); }, kIdExitRetryTimer);
        }
        exitRetryTimer.StartOnce(kExitRetryMs);
        return;
    }
    Close(true);
}

// --- Theme and language switching -------------------------------------------

void MainWindow::applyLanguage(bool fromListener) {
    // The menu bar being replaced may be the one whose item sent the command
    // that got us here, and the toolkit still walks its menus once the
    // handler returns: it is freed from the event loop after that, while the
    // new bar is in place at once. A detached bar belongs to no window, so
    // the application frees it, even should the frame go first.
    wxMenuBar* oldBar = GetMenuBar();
    createMenuBar();
    if (oldBar != nullptr && oldBar != GetMenuBar()) {
        wxTheApp->CallAfter([oldBar] { delete oldBar; });
    }

    sectionTitle->SetLabel(tr("main.targets_section"));
    sectionTitle->GetParent()->Layout();

    if (scanning) SetStatusText(tr("main.status_scanning"), 0);
    fitStatusTimeField(statusBar);
    if (lastScanCompleted.IsValid()) {
        SetStatusText(qv::translateFormatWx("main.status_last_scan", timeText(lastScanCompleted)), 1);
    }

    updateToolbarState();
    updatePausedState();
    refreshGrid(!fromListener);
}

void MainWindow::onThemeSelected(wxCommandEvent& event) {
    const int index = themeIndexOfCommand(event.GetId());
    themes->setTheme(index);
    config->setTheme(index);

    applyBannerColours();
    applyThemeColours();
    applyStatusColours();
    if (grid != nullptr) grid->Refresh(true);
}

void MainWindow::onSysColourChanged(wxSysColourChangedEvent& event) {
    refreshImmersiveColours();
    const bool dark = wxSystemSettings::GetAppearance().IsDark();
    globalLogger.log(LogLevel::Info, "system appearance changed: dark=%d", dark ? 1 : 0);
    themes->refreshColours();
    applyDarkTitleBars();
    rebuildBars();
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));

    applyBannerColours();
    applyThemeColours();
    applyStatusColours();
    if (grid != nullptr) grid->Refresh(true);
    Refresh(true);

    // GTK tells only the top-level windows; skipped, the event goes on to
    // the toolkit's own handler, which passes it to every child window that
    // is not a top-level window itself (the bars as they are now), and so to
    // the controls that take system colours.
    event.Skip();
}

// --- The grid ---------------------------------------------------------------

namespace {

constexpr std::int64_t kUptimeReloadSeconds = 60;

// The latest result of every probe the database holds; none without one.
std::vector<ScanResult> storedLatestResults(DatabaseManager* database) {
    return database != nullptr ? database->loadLatestScanResults() : std::vector<ScanResult>();
}

}  // namespace

std::uint32_t MainWindow::firstServiceColumn() const { return board.firstServiceColumn(); }

void MainWindow::refreshGrid(bool reloadResults) {
    if (gridSource == nullptr) return;
    // One layout and one repaint for the whole rebuild.
    gridSource->beginUpdate();
    sortColumn = gridSource->getSortColumn();
    sortOrder = gridSource->getSortOrder();
    gridSource->clearRows();
    for (std::uint32_t column = gridSource->getColumnCount(); column > 0; --column) {
        gridSource->removeColumn(column - 1);
    }
    populateGrid(reloadResults);
    gridSource->endUpdate();
}

void MainWindow::populateGrid(bool reloadResults) {
    if (gridSource == nullptr) return;
    gridSource->beginUpdate();
    const std::vector<Target>& targets = TargetStore::instance().targets();
    if (reloadResults) board.loadResults(storedLatestResults(database.get()));
    board.rebuild(targets,
                  MonitorBoard::Layout{config->getUptimeMode() != 0, config->getShowGroups(), sortColumn, sortOrder});
    painter->fill(board, targets);

    applyThemeColours();
    applyStatusColours();
    if (reloadResults) reloadUptime(true);
    applyFonts();
    gridSource->endUpdate();
    updateStatusIcons(false);
    updateToolbarState();
}

void MainWindow::applyThemeColours() {
    if (grid == nullptr || gridSource == nullptr) return;
    board.clearTones();
    painter->paintThemeColours(board, TargetStore::instance().targets(), isPaused());
}

void MainWindow::applyFonts() {
    if (grid == nullptr || gridSource == nullptr) return;
    painter->applyFonts(board);
}

void MainWindow::reloadUptime(bool force) {
    if (!board.uptimeColumnShown() || !database) return;
    const std::int64_t now = desktop->nowSeconds();
    if (!force && lastUptimeReload != 0 && now - lastUptimeReload < kUptimeReloadSeconds) return;
    lastUptimeReload = now;
    std::vector<std::string> hosts;
    for (const Target& target : TargetStore::instance().targets()) hosts.push_back(target.hostname);
    board.setUptime(database->loadHostsUptime(hosts, MonitorBoard::uptimeSince(config->getUptimeMode(), now)));
    paintUptimeColumn();
}

void MainWindow::paintUptimeColumn() {
    if (gridSource == nullptr) return;
    painter->paintUptimeColumn(board, TargetStore::instance().targets(), isPaused());
}

std::int32_t MainWindow::targetIndexForRow(std::int32_t row) const { return board.targetIndexForRow(row); }

std::unique_ptr<wxMenu> MainWindow::createGridContextMenu() const {
    const std::int32_t row = grid != nullptr ? grid->getSelectedRow() : -1;
    const std::int32_t index = targetIndexForRow(row);
    const std::vector<Target>& targets = TargetStore::instance().targets();
    const bool disabled = index >= 0 && static_cast<std::size_t>(index) < targets.size() &&
                          !targets[static_cast<std::size_t>(index)].enabled;

    auto menu = std::make_unique<wxMenu>();
    menu->Append(kIdEditHost, tr("menu.edit_host"));
    menu->Append(kIdViewStatistics, tr("menu.view_statistics"));
    menu->AppendSeparator();
    menu->Append(kIdToggleMonitoring, tr(disabled ? "menu.enable_monitoring" : "menu.disable_monitoring"));
    menu->AppendSeparator();
    menu->Append(kIdDeleteHost, tr("menu.delete_host"));
    const bool selected = row >= 0;
    for (const int id : {kIdEditHost, kIdViewStatistics, kIdToggleMonitoring, kIdDeleteHost}) {
        menu->Enable(id, selected);
    }
    return menu;
}

void MainWindow::onGridRowActivated(wxCommandEvent&) {
    wxCommandEvent command(wxEVT_MENU, kIdEditHost);
    command.SetEventObject(this);
    onEditHost(command);
}

void MainWindow::onGridSelectionChanged(wxCommandEvent&) { updateToolbarState(); }

void MainWindow::onGridFocus(wxFocusEvent& event) {
    // Taking the focus with nothing selected selects the first row, without
    // a selection event, in the grid's own handler, which runs after this
    // one: the commands follow once it has.
    event.Skip();
    CallAfter(&MainWindow::updateToolbarState);
}

void MainWindow::onGridColumnSorted(wxCommandEvent&) {
    if (gridSource == nullptr) return;
    sortColumn = gridSource->getSortColumn();
    sortOrder = gridSource->getSortOrder();
    gridSource->beginUpdate();
    // The header has moved the rows; the board follows them, and groups them
    // again when header rows were shown.
    painter->arrangeRows(board.followSort(TargetStore::instance().targets(), painter->rowsBeforeSort()));
    applyThemeColours();
    applyStatusColours();
    applyFonts();
    gridSource->endUpdate();
    // The selection kept its row index while the rows moved under it.
    updateToolbarState();
}

void MainWindow::onGridContextMenu(wxContextMenuEvent&) {
    const std::unique_ptr<wxMenu> menu = createGridContextMenu();
    PopupMenu(menu.get(), ScreenToClient(wxGetMousePosition()));
}

// --- Scan results and alarms ------------------------------------------------

void MainWindow::onScanResults(wxThreadEvent&) {
    // Taking the results is what lets the engine queue the next event; an
    // untaken list would only grow.
    if (scheduler) applyScanResults(scheduler->takeResults());
}

void MainWindow::applyScanResults(const std::vector<ScanResult>& results) {
    if (results.empty()) return;
    const MonitorBoard::BatchContext context{desktop->nowSeconds(), std::max(1, config->getScanPeriod()),
                                             config->getAlarmMode(), isPaused()};
    const MonitorBoard::BatchOutcome outcome = board.applyResults(TargetStore::instance().targets(), results, context);
    if (gridSource != nullptr) painter->paintChanges(board, outcome.changed, context.paused);
    updateStatusIcons(false);
    if (!outcome.newAlarmCells.empty()) raiseAlarms(outcome.newAlarmCells);
}

wxString MainWindow::resultCellText(const ScanResult& result) const {
    return GridPainter::resultCellText(result.status, result.latencyMs, result.details);
}

wxColour MainWindow::evaluateAlarm(const std::string& hostname, const std::string& svcName, const ScanResult& result,
                                   std::int64_t now, std::int32_t period, std::int32_t alarmMode, bool update,
                                   std::vector<CellKey>& newAlarmCells) {
    if (!update) return GridPainter::toneColour(plainTone(result.status));
    const bool fired = board.alarms().observe(AlarmRule::Probe(hostname, svcName), result.status, now, period,
                                              static_cast<AlarmMode>(alarmMode));
    if (fired) newAlarmCells.emplace_back(hostname, svcName);
    return GridPainter::toneColour(fired ? CellTone::Alarm : plainTone(result.status));
}

void MainWindow::applyStatusColours() {
    if (!database || gridSource == nullptr) return;
    const std::vector<Target>& targets = TargetStore::instance().targets();
    board.settleTones(targets);
    painter->paintStatusColours(board, targets, isPaused());
}

void MainWindow::raiseAlarms(const std::vector<CellKey>& newAlarmCells) { notifier.raise(newAlarmCells); }

// --- Target commands --------------------------------------------------------

std::int32_t MainWindow::selectedTargetIndex() const {
    return grid != nullptr ? targetIndexForRow(grid->getSelectedRow()) : -1;
}

void MainWindow::reportFailedWrite(const std::string& hostname) {
    // The store and the grid show the change, but the database does not hold
    // it: without a word the user would lose it at the next start.
    showMessage(qv::translateFormatWx("main.save_failed", hostname), tr("dialog.error"), kErrorStyle, nullptr);
}

void MainWindow::onExit(wxCommandEvent&) { Close(false); }

void MainWindow::onClose(wxCloseEvent& event) {
    if (event.CanVeto() &&
        showMessage(tr("main.confirm_exit"), tr("dialog.confirm"), kQuestionStyle, nullptr) != wxYES) {
        event.Veto();
        return;
    }
    event.Skip();
}

void MainWindow::onAddHost(wxCommandEvent&) {
    AddTargetWindow dialog(this, themes, desktop);
    if (dialog.ShowModal() != wxID_OK) return;
    const Target& target = dialog.editedTarget();
    const bool written = TargetStore::instance().addTarget(target);
    refreshGrid(true);
    if (!written) reportFailedWrite(target.hostname);
}

void MainWindow::onEditHost(wxCommandEvent&) {
    const std::int32_t index = selectedTargetIndex();
    if (index < 0) return;
    AddTargetWindow dialog(this, themes, TargetStore::instance().targetAt(static_cast<std::size_t>(index)), desktop);
    if (dialog.ShowModal() != wxID_OK) return;
    const Target& target = dialog.editedTarget();
    const bool written = TargetStore::instance().updateTarget(target);
    refreshGrid(true);
    if (!written) reportFailedWrite(target.hostname);
}

void MainWindow::onDeleteHost(wxCommandEvent&) {
    const std::int32_t index = selectedTargetIndex();
    if (index < 0) return;
    TargetStore& store = TargetStore::instance();
    const std::string hostname = store.targetAt(static_cast<std::size_t>(index)).hostname;
    if (showMessage(qv::translateFormatWx("main.confirm_delete_target", hostname), tr("dialog.confirm"), kQuestionStyle,
                    nullptr) != wxYES) {
        return;
    }
    // The target's scan history stays in the database.
    const bool written = store.removeTarget(static_cast<std::size_t>(index));
    refreshGrid(true);
    if (!written) reportFailedWrite(hostname);
}

void MainWindow::onToggleMonitoring(wxCommandEvent&) {
    const std::int32_t index = selectedTargetIndex();
    if (index < 0) return;
    Target target = TargetStore::instance().targetAt(static_cast<std::size_t>(index));
    target.enabled = !target.enabled;
    const bool written = TargetStore::instance().updateTarget(target);

    // The row keeps its place and its service cells; only the host cell and
    // the colours change.
    painter->writeHostCell(static_cast<std::uint32_t>(grid->getSelectedRow()), target);
    board.loadResults(storedLatestResults(database.get()));
    board.recount(TargetStore::instance().targets());
    applyThemeColours();
    applyStatusColours();
    reloadUptime(true);
    applyFonts();
    grid->Refresh();
    updateStatusIcons(false);
    if (!written) reportFailedWrite(target.hostname);
}

void MainWindow::onViewStatistics(wxCommandEvent&) {
    const std::int32_t index = selectedTargetIndex();
    if (index < 0) return;
    // Left to itself: it copies the target, belongs to the window tree and
    // destroys itself when closed.
    auto* statistics = new HostStatisticsWindow(this, TargetStore::instance().targetAt(static_cast<std::size_t>(index)),
                                                database, themes, desktop);
    statistics->Show();
    statistics->Raise();
}

// --- Configuration export and import ----------------------------------------

namespace {

const char* const kConfigWildcard = "JSON files (*.json)|*.json";

}  // namespace

void MainWindow::onSaveConfig(wxCommandEvent&) {
    const wxString path = desktop->chooseFile(this, "Save configuration", "quorvantile_config.json", kConfigWildcard,
                                              wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (path.empty()) return;
    const TargetStore& store = TargetStore::instance();
    try {
        saveConfiguration(std::string(path.ToUTF8()), store.services(), store.targets());
    } catch (const std::exception& error) {
        showMessage(qv::exceptionText(error.what()), tr("dialog.error"), kErrorStyle, nullptr);
        return;
    }
    showMessage(tr("config.saved"), tr("dialog.information"), kInformationStyle, nullptr);
}

void MainWindow::onLoadConfig(wxCommandEvent&) {
    const wxString path =
        desktop->chooseFile(this, "Load configuration", wxString(), kConfigWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (path.empty()) return;
    if (showMessage(tr("config.load_replace_confirm"), tr("dialog.confirm"), kQuestionStyle, nullptr) != wxYES) return;

    // Everything that can refuse the file does so before anything changes.
    Configuration configuration;
    try {
        configuration = loadConfiguration(std::string(path.ToUTF8()));
    } catch (const std::exception& error) {
        showMessage(qv::exceptionText(error.what()), tr("dialog.error"), kErrorStyle, nullptr);
        return;
    }
    if (const std::optional<TargetFault> fault = TargetFault::firstIn(configuration.targets)) {
        showMessage(qv::targetFaultText(*fault, configuration.targets), tr("dialog.error"), kErrorStyle, nullptr);
        return;
    }

    // The store changes under no scan. The database takes the whole file in
    // one transaction before the store does; when it cannot, both keep the
    // old configuration and the engine goes back to the state it was in.
    const bool wasRunning = scheduler->isRunning();
    {
        wxBusyCursor busy;
        scheduler->stop();
    }
    const bool replaced = TargetStore::instance().replaceAll(database, configuration.services, configuration.targets);
    if (replaced) refreshGrid(true);
    if (replaced || wasRunning) scheduler->start();
    updateToolbarState();
    updatePausedState();

    if (!replaced) {
        showMessage(tr("config.store_failed"), tr("dialog.error"), kErrorStyle, nullptr);
        return;
    }
    showMessage(qv::translateFormatWx("config.loaded", static_cast<std::uint64_t>(configuration.targets.size()),
                                      static_cast<std::uint64_t>(configuration.services.size())),
                tr("dialog.information"), kInformationStyle, nullptr);
}

// --- Window, language and help commands -------------------------------------

void MainWindow::onShowLogs(wxCommandEvent&) {
    // A new viewer every time; it belongs to the window tree and destroys
    // itself when closed.
    auto* viewer = new LogWindow(this, getLogFilePath(), themes);
    viewer->Show();
    viewer->Raise();
}

void MainWindow::onManageServices(wxCommandEvent&) {
    auto* editor = new EditServiceWindow(this, tr("edit_service.title"), themes, database);
    editor->ShowModal();
    editor->Destroy();
}

void MainWindow::onSettings(wxCommandEvent&) {
    PreferencesWindow preferences(this, config, themes, desktop);
    if (preferences.ShowModal() != wxID_OK) return;
    updateTrayIcon();
    refreshGrid(true);
}

void MainWindow::onLanguageSelected(wxCommandEvent& event) {
    Translator& translator = Translator::instance();
    const int index = event.GetId() - kIdLanguageFirst;
    const std::vector<LanguageInfo>& languages = translator.languages();
    if (index < 0 || static_cast<std::size_t>(index) >= languages.size()) return;
    // A copy: the list may not outlive what the switch calls.
    const std::string code = languages[static_cast<std::size_t>(index)].code;
    translator.setLanguage(code);
    config->setLanguage(code);
}

void MainWindow::onHelp(wxCommandEvent&) {
    const std::filesystem::path folder = helpDir.empty() ? getHelpDir() : helpDir;
    std::filesystem::path page = folder / (Translator::instance().currentLanguage() + ".html");
    if (!isRegularFile(page)) page = folder / "en.html";
    if (!isRegularFile(page)) {
        showMessage(tr("help.not_found"), tr("dialog.error"), kErrorStyle, nullptr);
        return;
    }
    desktop->openUrl(helpPageUrl(page));
}

void MainWindow::onAbout(wxCommandEvent&) {
    AboutWindow about(this, themes, desktop);
    about.ShowModal();
}
