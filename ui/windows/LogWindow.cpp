#include "ui/windows/LogWindow.h"

#include <chrono>
#include <iterator>
#include <system_error>

#include <wx/activityindicator.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "core/Translator.h"
#include "platform/owned_file.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/message_box.h"
#include "ui/toolkit/pictures.h"
#include "ui/toolkit/system_colour.h"
#include "ui/toolkit/wxBeveledPanel.h"
#include "ui/toolkit/wxGradientButton.h"
#include "ui/windows/LogFileReader.h"

namespace {

// Lines the first read shows at most.
constexpr std::size_t kInitialLines = 200;
// The pause between two reads of the file.
constexpr std::chrono::milliseconds kReadPause(200);
// How often the GUI thread shows what the reader has handed over.
constexpr int kFlushIntervalMs = 100;
// Bytes of lines one flush shows at most; the rest waits for the next ticks,
// so that one tick stays short however many lines arrive at once.
constexpr std::size_t kFlushBudgetBytes = 256 * 1024;
// Bytes one read takes from the file at most.
constexpr std::size_t kReadBudgetBytes = 1024 * 1024;
// While this much waits to be shown, the reader reads nothing more.
constexpr std::size_t kPendingLimitBytes = 4 * 1024 * 1024;

std::size_t bytesOf(const std::vector<std::string>& lines) {
    std::size_t bytes = 0;
    for (const std::string& line : lines) bytes += line.size();
    return bytes;
}

}  // namespace

LogWindow::LogWindow(wxWindow* parent, const std::string& logFilePath, std::shared_ptr<ThemeManager> themes)
    : wxFrame(parent, wxID_ANY, Translator::instance().translateWx("log.title"), wxDefaultPosition,
              wxWindow::FromDIP(wxSize(800, 600), parent), wxDEFAULT_FRAME_STYLE, wxFrameNameStr),
      logFilePath(logFilePath),
      themes(std::move(themes)) {
    SetBackgroundColour(qv::opaqueSystemColour(wxSYS_COLOUR_BTNFACE));
    // GTK gives a frame no icon of its own, where Windows shows the
    // program's: set it, as the main window does.
    SetIcons(getAppIcons());

    rootPanel = new wxBeveledPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 1, 2);

    textCtrl = new wxTextCtrl(rootPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxVSCROLL, wxDefaultValidator, "text");
    textCtrl->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));

    activityIndicator = new wxActivityIndicator(rootPanel, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(32, 32)));
    activityIndicator->Start();

    buttonPanel = new wxBeveledPanel(rootPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, 1);

    Theme* theme = this->themes ? this->themes->currentTheme() : activeThemeOrSystem();
    const Translator& translator = Translator::instance();
    clearButton = new wxGradientButton(buttonPanel, clearButtonId, translator.translateWx("log.btn_clear"), theme);
    closeButton = new wxGradientButton(buttonPanel, closeButtonId, translator.translateWx("log.btn_close"), theme);
    clearButton->Disable();

    Bind(wxEVT_BUTTON, &LogWindow::onClear, this, clearButtonId);
    Bind(wxEVT_BUTTON, &LogWindow::onCloseButton, this, closeButtonId);
    Bind(wxEVT_CLOSE_WINDOW, &LogWindow::onClose, this);
    Bind(wxEVT_TIMER, &LogWindow::onTimer, this);
    Bind(wxEVT_SIZE, &LogWindow::onSize, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &LogWindow::onSysColourChanged, this);

    timer = new wxTimer(this);
    timer->Start(kFlushIntervalMs);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(clearButton, 0, wxALL, 4);
    buttonRow->Add(closeButton, 0, wxALL, 4);
    auto* buttonSizer = new wxBoxSizer(wxVERTICAL);
    buttonSizer->Add(buttonRow, 0, wxALIGN_CENTER_HORIZONTAL);
    buttonPanel->SetSizer(buttonSizer);

    auto* rootSizer = new wxBoxSizer(wxVERTICAL);
    rootSizer->Add(textCtrl, 1, wxEXPAND | wxALL, 8);
    rootSizer->Add(buttonPanel, 0, wxEXPAND | wxALL, 8);
    rootPanel->SetSizer(rootSizer);

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(rootPanel, 1, wxEXPAND | wxALL, 1);
    SetSizer(frameSizer);

    truncatedMarker = translator.translate("log.truncated");
    qv::repairUtf8(truncatedMarker);
    truncatedMarker.push_back('\n');

    readerThread = std::thread(&LogWindow::readerLoop, this);
    CallAfter(&LogWindow::positionIndicator);
}

LogWindow::~LogWindow() { stopReader(); }

void LogWindow::readerLoop() {
    qv::LogFileReader reader(logFilePath);
    std::uint64_t seenGeneration = 0;
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        seenGeneration = clearGeneration;
    }
    if (reader.open()) {
        qv::LogFileReader::Tail tail = reader.readTail(kInitialLines, stopRequested);
        if (tail.stopped) return;
        if (tail.skippedLines > 0) tail.lines.insert(tail.lines.begin(), truncatedMarker);
        deliverLines(std::move(tail.lines), seenGeneration);
    }
    finishInitialLoad();

    while (!stopRequested.load()) {
        std::uint64_t generation = 0;
        bool room = false;
        {
            std::lock_guard<std::mutex> lock(pendingMutex);
            generation = clearGeneration;
            room = pendingBytes < kPendingLimitBytes;
        }
        bool more = false;
        // After a Clear here, the emptied file is read from its start. It is
        // opened anew: the one held may have been set aside just before the
        // Clear, and the emptied one is the file now at the path.
        if (room && generation != seenGeneration) {
            reader.close();
            seenGeneration = generation;
        }
        if (room && (reader.isOpen() || reader.open())) {
            std::vector<std::string> newLines;
            more = reader.readNew(newLines, kReadBudgetBytes);
            if (!newLines.empty()) deliverLines(std::move(newLines), generation);
        }
        if (!more) pauseReader();
    }
}

void LogWindow::deliverLines(std::vector<std::string>&& lines, std::uint64_t generation) {
    if (lines.empty()) return;
    const std::size_t bytes = bytesOf(lines);
    std::lock_guard<std::mutex> lock(pendingMutex);
    if (generation != clearGeneration) return;
    if (pendingLines.empty()) {
        pendingLines = std::move(lines);
    } else {
        pendingLines.insert(pendingLines.end(), std::make_move_iterator(lines.begin()),
                            std::make_move_iterator(lines.end()));
    }
    pendingBytes += bytes;
}

void LogWindow::finishInitialLoad() {
    loading.store(false);
    CallAfter([this] {
        // Show the first batch now rather than at the next tick.
        flushPendingLines();
        activityIndicator->Stop();
        activityIndicator->Hide();
        clearButton->Enable(!textCtrl->IsEmpty());
    });
}

void LogWindow::pauseReader() {
    std::unique_lock<std::mutex> lock(pendingMutex);
    readerWake.wait_for(lock, kReadPause, [this] { return stopRequested.load(); });
}

void LogWindow::flushPendingLines() {
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        if (pendingLines.empty()) return;
        if (pendingBytes <= kFlushBudgetBytes) {
            lines.swap(pendingLines);
            bytes = pendingBytes;
        } else {
            std::size_t count = 0;
            while (count < pendingLines.size() &&
                   (count == 0 || bytes + pendingLines[count].size() <= kFlushBudgetBytes)) {
                bytes += pendingLines[count].size();
                ++count;
            }
            const auto end = pendingLines.begin() + static_cast<std::ptrdiff_t>(count);
            lines.assign(std::make_move_iterator(pendingLines.begin()), std::make_move_iterator(end));
            pendingLines.erase(pendingLines.begin(), end);
        }
        pendingBytes -= bytes;
    }

    std::string combined;
    combined.reserve(bytes);
    for (const std::string& line : lines) combined += line;
    const wxString text = wxString::FromUTF8Unchecked(combined);

    // One append of the whole text, without Freeze and Thaw: wxGTK freezes a
    // multiline text control by detaching its buffer, and the thaw makes GTK
    // lay out the whole text again, so each flush would cost more the longer
    // the view grows. The view still scrolls to the appended end.
    textCtrl->AppendText(text);

    if (!loading.load() && !clearButton->IsEnabled()) clearButton->Enable();
}

void LogWindow::positionIndicator() {
    if (activityIndicator == nullptr || !activityIndicator->IsShown() || textCtrl == nullptr) return;
    const wxPoint parentPos = textCtrl->GetPosition();
    const wxSize parentSize = textCtrl->GetSize();
    const wxSize indicatorSize = activityIndicator->GetSize();
    activityIndicator->Move((parentSize.x - indicatorSize.x) / 2 + parentPos.x,
                            (parentSize.y - indicatorSize.y) / 2 + parentPos.y);
    activityIndicator->Raise();
}

void LogWindow::stopReader() {
    if (timer != nullptr) {
        timer->Stop();
        delete timer;
        timer = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        stopRequested.store(true);
    }
    readerWake.notify_all();
    if (readerThread.joinable()) readerThread.join();
}

void LogWindow::applyTheme() {
    Theme* theme = themes ? themes->currentTheme() : activeThemeOrSystem();
    clearButton->setTheme(theme);
    closeButton->setTheme(theme);
}

void LogWindow::onClear(wxCommandEvent&) {
    textCtrl->Clear();
    // Truncated through the same guarded open as the logger's: never through
    // a link, only a regular file of this user. A failure is not reported.
    std::error_code ec;
    { auto file = qv::platform::openOwnedFile(logFilePath, qv::platform::OwnedFileMode::Truncate, ec); }
    {
        // Emptied after the truncation, so that the reader drops what it
        // read before and goes on at the start of the emptied file.
        std::lock_guard<std::mutex> lock(pendingMutex);
        pendingLines.clear();
        pendingBytes = 0;
        ++clearGeneration;
    }
    clearButton->Disable();
}

void LogWindow::onCloseButton(wxCommandEvent&) { Destroy(); }

void LogWindow::onClose(wxCloseEvent&) { Destroy(); }

void LogWindow::onTimer(wxTimerEvent&) { flushPendingLines(); }

void LogWindow::onSize(wxSizeEvent& event) {
    event.Skip();
    CallAfter(&LogWindow::positionIndicator);
}

void LogWindow::onSysColourChanged(wxSysColourChangedEvent& event) {
    if (themes) themes->refreshColours();
    SetBackgroundColour(qv::opaqueSystemColour(wxSYS_COLOUR_BTNFACE));
    applyTheme();
    Refresh();
    event.Skip();
}
