#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/frame.h>

#include "core/Target.h"
#include "ui/windows/ServiceCard.h"

class DatabaseManager;
class DesktopServices;
class ThemeManager;
class wxChoice;
class wxScrolledWindow;

// The statistics of one target: its host name, address and description, and
// one card per service with its current status, uptime, time last seen,
// response times, outcome counts, a latency chart of its newest 60 probes and
// a list of its newest 20, over the time range chosen at the bottom (last
// hour, last 24 hours, last 7 days, all time).
//
// A modeless frame with its own lifetime: the caller creates it with new,
// shows it and keeps no pointer; closing destroys it, and the parent's
// destruction takes the ones still open with it. Each window keeps its own
// copy of the target and its own shared references; several may be open at
// once, also for one target. It reads the database on the GUI thread when it
// opens and on every range change, and never writes.
class HostStatisticsWindow : public wxFrame {
public:
    // database may be null (nothing is ever loaded); themes null takes the
    // active theme for the close button; desktop null is the system's
    // desktop, whose clock says what "now" is.
    HostStatisticsWindow(wxWindow* parent, const Target& target, std::shared_ptr<DatabaseManager> database,
                         std::shared_ptr<ThemeManager> themes, std::shared_ptr<DesktopServices> desktop = nullptr);
    ~HostStatisticsWindow() override;

    // The controls, for tests and tools that read what the window shows.
    const std::vector<ServiceCard>& serviceCards() const { return cards; }
    wxChoice* rangeControl() const { return rangeChoice; }
    wxScrolledWindow* cardsArea() const { return cardsPanel; }

private:
    void buildControls();
    void loadData();
    void loadCard(ServiceCard& card, std::int64_t since, std::int64_t now);
    void showNoData(ServiceCard& card);

    void onClose(wxCloseEvent& event);
    void onCloseButton(wxCommandEvent& event);
    void onRangeChanged(wxCommandEvent& event);

    Target target;
    std::shared_ptr<DatabaseManager> database;
    std::shared_ptr<ThemeManager> themes;
    wxScrolledWindow* cardsPanel;
    wxChoice* rangeChoice;
    std::vector<ServiceCard> cards;
    std::shared_ptr<DesktopServices> desktop;
};
