#pragma once

#include <wx/arrstr.h>

class Service;

namespace qv {

// The cells of a service's row in the dialogs' service lists: its name, its
// port (the translated "not available" text for ICMP) and its protocol.
// GUI thread only (the text comes from the Translator).
wxArrayString serviceRowTexts(const Service& service);

}  // namespace qv
