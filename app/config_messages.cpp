/*
 * Turns exceptions, names and target faults into message text. Text from outside passes through
 * shortened(), and targetFaultText() puts names into its translated sentences only as shownName()
 * returns them.
 */
#include "app/config_messages.h"

#include <cstddef>
#include <string>

#include "core/control_characters.h"
#include "core/translate_format.h"

namespace qv {

namespace {

// Texts from a file are cut to this many characters when shown.
constexpr std::size_t kShownTextMax = 400;

wxString shortened(const wxString& text) {
    // Exactly 400 characters pass whole; 401 become the first 400 plus an ellipsis.
    if (text.length() <= kShownTextMax) return text;
    return text.Left(kShownTextMax) + wxString::FromUTF8("\u2026");
}

}  // namespace

wxString exceptionText(const char* what) {
    wxString text = wxString::FromUTF8(what);
    // FromUTF8() yields an empty string for invalid bytes, so the text is then read again with one
    // character per byte.
    if (text.empty()) text = wxString::From8BitData(what);
    return shortened(text);
}

wxString shownName(const std::string& name) {
    const std::string escaped = escapeControlCharacters(name);
    return shortened(wxString::FromUTF8(escaped.data(), escaped.size()));
}

wxString targetFaultText(const TargetFault& fault, const std::vector<Target>& targets) {
    // The index is used unchecked, so the fault must refer to this same list.
    const wxString host = shownName(targets[fault.targetIndex].hostname);
    switch (fault.kind) {
        case TargetFault::Kind::ControlCharacterInHostname:
            return translateFormatWx("config.hostname_control_character", host);
        case TargetFault::Kind::TwinServiceName:
            return translateFormatWx("config.duplicate_service_name", host, shownName(fault.serviceName));
        case TargetFault::Kind::SharedHostname: break;
    }
    return translateFormatWx("config.duplicate_host", host);
}

}  // namespace qv
