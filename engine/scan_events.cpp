#include "engine/scan_events.h"

wxDEFINE_EVENT(wxEVT_SCAN_STARTED, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_SCAN_FINISHED, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_SCAN_RESULTS, wxThreadEvent);
