#pragma once

#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/object.h>
#include <wx/string.h>

#include "ui/toolkit/wxRowItem.h"

class wxWindow;

// One line of a grid: an identity key, one item per column (in column order)
// and a height in pixels. The key, not the row's address, identifies the row:
// the data source replaces rows by copies when it sorts, and a copy has the
// key, every item and the height. Item indexes out of range are ignored by
// setters and answered with defaults (empty text, white, black, the default
// GUI font, no picture) by getters. GUI thread only.
class wxRow : public wxObject {
public:
    // A fresh key, no items, 16 pixels high.
    wxRow();
    // A fresh key and one item per text (white background, black text, the
    // default GUI font), measured without a window.
    explicit wxRow(const wxArrayString& texts);

    // "row_<seconds since the epoch, hex>_<counter, hex>", the process-wide
    // counter incremented before use (the first key of a run ends in "_1").
    static wxString generateKey();

    const wxString& getKey() const { return key; }
    std::int32_t getHeight() const { return height; }
    void setHeight(std::int32_t value) { height = value; }
    std::uint32_t getItemCount() const { return static_cast<std::uint32_t>(items.size()); }

    // height = the tallest item + 4, an item being its text's height in its
    // font (measureTextHeight) or its picture's height when that is taller.
    void updateMetrics(wxWindow* window);

    // The item itself, for readers that need no copy; null out of range.
    const wxRowItem* getItem(std::uint32_t index) const { return itemAt(index); }
    wxString getItemText(std::uint32_t index) const;
    void setItemText(const wxString& text, std::uint32_t index, bool remeasure);
    wxColour getItemBackground(std::uint32_t index) const;
    void setItemBackground(const wxColour& colour, std::uint32_t index);
    wxColour getItemTextColour(std::uint32_t index) const;
    void setItemTextColour(const wxColour& colour, std::uint32_t index);
    wxFont getItemFont(std::uint32_t index) const;
    // Never remeasures; the caller follows font changes with updateMetrics.
    void setItemFont(const wxFont& font, std::uint32_t index);
    wxBitmap getItemBitmap(std::uint32_t index) const;
    void setItemBitmap(const wxBitmap& bitmap, std::uint32_t index, bool remeasure);
    bool isItemExtentValid(std::uint32_t index) const;
    void getItemExtent(std::uint32_t index, int& width, int& height) const;
    void setItemExtent(std::uint32_t index, int width, int height);
    // Marks every item's extent unknown.
    void invalidateItemExtents();
    // The width the data source last fitted an item's column to it for; -1
    // out of range or when never fitted.
    int getItemFittedNeed(std::uint32_t index) const;
    void setItemFittedNeed(std::uint32_t index, int width);

    // Editing the item list. An insert index above the item count and a
    // remove index not below it change nothing.
    void addItem(const wxString& text, bool remeasure);
    void insertItem(const wxString& text, std::uint32_t index, bool remeasure);
    void removeItem(std::uint32_t index, bool remeasure);
    void clearItems();
    // Room for this many items without growing again.
    void reserveItems(std::uint32_t count) { items.reserve(count); }

private:
    const wxRowItem* itemAt(std::uint32_t index) const;
    wxRowItem* itemAt(std::uint32_t index);

    wxString key;
    std::vector<wxRowItem> items;
    std::int32_t height = 16;  // pixels

    wxDECLARE_DYNAMIC_CLASS(wxRow);
};
