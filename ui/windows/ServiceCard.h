#pragma once

#include <string>

class wxStaticText;
class wxTextCtrl;
class wxLatencyChart;

// The controls of one service's card in a statistics window. The pointers do
// not own: the controls belong to the window tree and live as long as the
// window.
struct ServiceCard {
    std::string svcName;             // the service's name, the key of the statistics queries
    wxStaticText* bullet = nullptr;  // "●" in the colour of the current status
    wxStaticText* statusText = nullptr;
    wxStaticText* uptimeText = nullptr;
    wxStaticText* lastSeenText = nullptr;
    wxStaticText* responseText = nullptr;
    wxStaticText* breakdownText = nullptr;
    wxTextCtrl* recentList = nullptr;  // the newest checks, one per line
    wxLatencyChart* chart = nullptr;
};
