#include "ui/toolkit/wxRowItem.h"

#include <wx/settings.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxRowItem, wxObject);

wxRowItem::wxRowItem() : wxRowItem(wxString(), *wxWHITE, *wxBLACK, wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)) {}

wxRowItem::wxRowItem(const wxString& text, const wxColour& background, const wxColour& textColour, const wxFont& font)
    : text(text), background(background), textColour(textColour), font(font) {}

void wxRowItem::setText(const wxString& value) {
    text = value;
    // Only the flag is reset; the old numbers stay and getExtent still returns them, so check
    // isExtentValid first.
    extentValid = false;
}

void wxRowItem::setFont(const wxFont& value) {
    // The same font again keeps what was measured in it.
    if (font.IsOk() && value.IsOk() && font == value) {
        font = value;
        return;
    }
    font = value;
    extentValid = false;
}

void wxRowItem::getExtent(int& width, int& height) const {
    width = extentWidth;
    height = extentHeight;
}

void wxRowItem::setExtent(int width, int height) {
    extentWidth = width;
    extentHeight = height;
    extentValid = true;
}
