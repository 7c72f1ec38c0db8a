#include "ui/windows/service_rows.h"

#include <wx/string.h>

#include "core/Protocol.h"
#include "core/Service.h"
#include "core/Translator.h"

namespace qv {

wxArrayString serviceRowTexts(const Service& service) {
    wxArrayString texts;
    texts.Add(wxString::FromUTF8(service.name));
    texts.Add(service.protocol == Protocol::ICMP ? Translator::instance().translateWx("common.not_available")
                                                 : wxString::Format("%u", static_cast<unsigned>(service.port)));
    texts.Add(wxString::FromUTF8(protocolToString(service.protocol)));
    return texts;
}

}  // namespace qv
