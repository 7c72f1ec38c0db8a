#pragma once

#include <wx/event.h>

// The scan engine's three events, queued to its event sink from the engine's
// threads and delivered on the GUI thread. None carries a payload (id 0).
// STARTED: a scan pass began. FINISHED: the pass's last probe ended (an
// interrupted pass gets none). RESULTS: results are waiting; at most one is
// outstanding until the sink takes the results. Events arrive in the order
// the engine decided them, so a pass's start always precedes its finish and
// the next pass's start. They are wxThreadEvents, the base library's event
// for crossing threads, so that the engine needs no GUI library.
wxDECLARE_EVENT(wxEVT_SCAN_STARTED, wxThreadEvent);
wxDECLARE_EVENT(wxEVT_SCAN_FINISHED, wxThreadEvent);
wxDECLARE_EVENT(wxEVT_SCAN_RESULTS, wxThreadEvent);
