#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/object.h>
#include <wx/string.h>

// One cell of a grid row: its text, colours, font and an optional picture
// drawn before the text. A plain value; rows hold copies, and a copy has every
// field, the cached extent included.
class wxRowItem : public wxObject {
public:
    // Empty text, white background, black text, the default GUI font.
    wxRowItem();
    wxRowItem(const wxString& text, const wxColour& background, const wxColour& textColour, const wxFont& font);

    const wxString& getText() const { return text; }
    // Invalidates the cached extent.
    void setText(const wxString& value);
    const wxColour& getBackground() const { return background; }
    void setBackground(const wxColour& value) { background = value; }
    const wxColour& getTextColour() const { return textColour; }
    void setTextColour(const wxColour& value) { textColour = value; }
    const wxFont& getFont() const { return font; }
    // Invalidates the cached extent, unless the font is the same as before.
    void setFont(const wxFont& value);
    const wxBitmap& getBitmap() const { return bitmap; }
    void setBitmap(const wxBitmap& value) { bitmap = value; }
    bool hasBitmap() const { return bitmap.IsOk(); }

    // A text extent cached by whoever measured the cell; nothing measures
    // through it, rows are always measured afresh.
    bool isExtentValid() const { return extentValid; }
    void getExtent(int& width, int& height) const;
    void setExtent(int width, int height);
    void invalidateExtent() { extentValid = false; }

    // The width (pixels) the cell needed when its data source last fitted
    // the columns; -1 when it was not fitted. Kept across text changes, so
    // that a later fit knows what the cell stood for before.
    int getFittedNeed() const { return fittedNeed; }
    void setFittedNeed(int width) { fittedNeed = width; }

private:
    wxString text;
    wxColour background;
    wxColour textColour;
    wxFont font;
    wxBitmap bitmap;
    int extentWidth = 0;   // pixels
    int extentHeight = 0;  // pixels
    bool extentValid = false;
    int fittedNeed = -1;  // pixels

    wxDECLARE_DYNAMIC_CLASS(wxRowItem);
};
