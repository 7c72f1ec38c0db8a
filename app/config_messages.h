#pragma once

#include <vector>

#include <wx/string.h>

#include "core/Target.h"
#include "core/TargetFault.h"

// The texts the configuration export and import show in their messages,
// made safe to show: texts from a file are cut short (laying out a message
// box of a huge text would hold the GUI thread for minutes) and names have
// their control characters escaped (a NUL would end the text).
namespace qv {

// An exception's message as UTF-8; bytes that are not UTF-8 are kept as they
// are rather than losing the whole message.
wxString exceptionText(const char* what);

// A name from a file as a message shows it.
wxString shownName(const std::string& name);

// Why the file's targets cannot be stored, naming the target at fault.
wxString targetFaultText(const TargetFault& fault, const std::vector<Target>& targets);

}  // namespace qv
