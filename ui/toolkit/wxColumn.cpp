#include "ui/toolkit/wxColumn.h"

#include <wx/settings.h>

#include "ui/toolkit/text_measure.h"

wxIMPLEMENT_DYNAMIC_CLASS(wxColumn, wxObject);

namespace {

constexpr std::int32_t kUntitledWidth = 64;

}  // namespace

wxColumn::wxColumn() : wxColumn(wxString(), 0, qv::AlignLeft, false) {}

wxColumn::wxColumn(const wxString& title, std::int32_t width, std::int32_t alignment, bool sortable)
    : title(title), width(width), alignment(alignment), sortable(sortable) {
    if (this->width == 0) {
        this->width =
            title.empty() ? kUntitledWidth : measureTextWidth(title, wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    }
}
