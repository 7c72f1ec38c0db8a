#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/frame.h>

class ThemeManager;
class wxActivityIndicator;
class wxBeveledPanel;
class wxGradientButton;
class wxSysColourChangedEvent;
class wxTextCtrl;
class wxTimer;
class wxTimerEvent;

// The modeless log viewer: shows the last 200 lines of a log file, then every
// line appended to it, also across the logger's setting aside of a full file
// (the new file is read from its start), and offers Clear (empties the view
// and truncates the file) and Close. It destroys itself when closed; any number may be open at
// once, each with its own reader.
//
// The file is read on the window's own reader thread, which never touches a
// control and never calls the Translator: it hands finished lines over
// through pendingLines, and a 100 ms timer on the GUI thread shows them, a
// bounded amount per tick so that a flood of lines never freezes the window.
// Created, used and destroyed on the GUI thread; the destructor waits for
// the reader, which ends at once when it is woken.
class LogWindow : public wxFrame {
public:
    // The window ids of the two buttons.
    static constexpr int clearButtonId = 3000;
    static constexpr int closeButtonId = 3001;

    // logFilePath: the file to follow (getLogFilePath() in the program).
    // themes gives the buttons their colours; when it is null they take the
    // active theme or one derived from the system colours.
    LogWindow(wxWindow* parent, const std::string& logFilePath, std::shared_ptr<ThemeManager> themes);
    ~LogWindow() override;

private:
    void readerLoop();
    // Hands a batch of finished lines read while clearGeneration was
    // generation to the GUI thread; a batch read before a later Clear is
    // dropped (the reader then reads the emptied file from its start).
    void deliverLines(std::vector<std::string>&& lines, std::uint64_t generation);
    void finishInitialLoad();
    // Waits up to the pause between two reads, or until stopRequested.
    void pauseReader();

    void flushPendingLines();
    void positionIndicator();
    void stopReader();
    void applyTheme();

    void onClear(wxCommandEvent& event);
    void onCloseButton(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onTimer(wxTimerEvent& event);
    void onSize(wxSizeEvent& event);
    void onSysColourChanged(wxSysColourChangedEvent& event);

    wxBeveledPanel* rootPanel = nullptr;
    wxTextCtrl* textCtrl = nullptr;
    wxActivityIndicator* activityIndicator = nullptr;
    wxBeveledPanel* buttonPanel = nullptr;
    wxGradientButton* clearButton = nullptr;
    wxGradientButton* closeButton = nullptr;
    wxTimer* timer = nullptr;  // owned
    std::string logFilePath;
    std::thread readerThread;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> loading{true};
    std::mutex pendingMutex;
    // Guarded by pendingMutex: finished lines, each ending in "\n", in file
    // order; their bytes; and the number of Clears so far.
    std::vector<std::string> pendingLines;
    std::size_t pendingBytes = 0;
    std::uint64_t clearGeneration = 0;
    // Wakes the reader's pause early, with pendingMutex.
    std::condition_variable readerWake;
    std::shared_ptr<ThemeManager> themes;
    // The "log.truncated" text, fetched before the reader starts.
    std::string truncatedMarker;
};
