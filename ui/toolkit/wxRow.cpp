#include "ui/toolkit/wxRow.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <memory>

#include <wx/settings.h>

#include "ui/toolkit/text_measure.h"

wxIMPLEMENT_DYNAMIC_CLASS(wxRow, wxObject);

namespace {

// Counts the keys made in this process; GUI thread only, like the rows.
std::uint32_t keyCounter = 0;

wxFont defaultGuiFont() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

wxRowItem plainItem(const wxString& text) { return wxRowItem(text, *wxWHITE, *wxBLACK, defaultGuiFont()); }

}  // namespace

// Room for ten items up front saves reallocations while columns are added. Nothing is measured, so
// the height keeps its initial value.
wxRow::wxRow() : key(generateKey()) { items.reserve(10); }

wxRow::wxRow(const wxArrayString& texts) : key(generateKey()) {
    items.reserve(texts.size());
    for (const wxString& text : texts) items.push_back(plainItem(text));
    updateMetrics(nullptr);
}

wxString wxRow::generateKey() {
    ++keyCounter;
    // As "row_%llx_%lx" formats it, without parsing a format for every row.
    char text[64] = "row_";
    char* end =
        std::to_chars(text + 4, text + sizeof text, static_cast<unsigned long long>(std::time(nullptr)), 16).ptr;
    *end++ = '_';
    end = std::to_chars(end, text + sizeof text, static_cast<unsigned long>(keyCounter), 16).ptr;
    return wxString::FromAscii(text, static_cast<std::size_t>(end - text));
}

// A text 15 pixels high beside a 24 pixel picture gives 24 + 4 = 28. A row without items gets 4.
void wxRow::updateMetrics(wxWindow* window) {
    int tallest = 0;
    if (!items.empty()) {
        // One context for the whole row; each item sets its own font on it.
        const std::unique_ptr<wxDC> dc = qv::makeMeasuringDC(window);
        for (const wxRowItem& item : items) {
            int itemHeight = qv::measureTextHeight(item.getText(), item.getFont(), *dc);
            if (item.hasBitmap()) itemHeight = std::max(itemHeight, item.getBitmap().GetHeight());
            tallest = std::max(tallest, itemHeight);
        }
    }
    height = tallest + 4;
}

const wxRowItem* wxRow::itemAt(std::uint32_t index) const { return index < items.size() ? &items[index] : nullptr; }

wxRowItem* wxRow::itemAt(std::uint32_t index) { return index < items.size() ? &items[index] : nullptr; }

wxString wxRow::getItemText(std::uint32_t index) const {
    const wxRowItem* item = itemAt(index);
    return item != nullptr ? item->getText() : wxString();
}

// Without remeasure the height stays as it was, even if the new text needs more room.
void wxRow::setItemText(const wxString& text, std::uint32_t index, bool remeasure) {
    wxRowItem* item = itemAt(index);
    if (item == nullptr) return;
    item->setText(text);
    if (remeasure) updateMetrics(nullptr);
}

wxColour wxRow::getItemBackground(std::uint32_t index) const {
    const wxRowItem* item = itemAt(index);
    return item != nullptr ? item->getBackground() : *wxWHITE;
}

void wxRow::setItemBackground(const wxColour& colour, std::uint32_t index) {
    if (wxRowItem* item = itemAt(index)) item->setBackground(colour);
}

wxColour wxRow::getItemTextColour(std::uint32_t index) const {
    const wxRowItem* item = itemAt(index);
    return item != nullptr ? item->getTextColour() : *wxBLACK;
}

void wxRow::setItemTextColour(const wxColour& colour, std::uint32_t index) {
    if (wxRowItem* item = itemAt(index)) item->setTextColour(colour);
}

wxFont wxRow::getItemFont(std::uint32_t index) const {
    const wxRowItem* item = itemAt(index);
    return item != nullptr ? item->getFont() : defaultGuiFont();
}

void wxRow::setItemFont(const wxFont& font, std::uint32_t index) {
    if (wxRowItem* item = itemAt(index)) item->setFont(font);
}

wxBitmap wxRow::getItemBitmap(std::uint32_t index) const {
    const wxRowItem* item = itemAt(index);
    return item != nullptr ? item->getBitmap() : wxNullBitmap;
}

void wxRow::setItemBitmap(const wxBitmap& bitmap, std::uint32_t index, bool remeasure) {
    wxRowItem* item = itemAt(index);
    if (item == nullptr) return;
    // The cached extent stays valid, as it describes the text and not the picture.
    item->setBitmap(bitmap);
    if (remeasure) updateMetrics(nullptr);
}

bool wxRow::isItemExtentValid(std::uint32_t index) const {
    const wxRowItem* item = itemAt(index);
    return item != nullptr && item->isExtentValid();
}

// Doesn't tell whether the numbers are current; isItemExtentValid does.
void wxRow::getItemExtent(std::uint32_t index, int& width, int& height) const {
    const wxRowItem* item = itemAt(index);
    if (item != nullptr) {
        item->getExtent(width, height);
    } else {
        width = 0;
        height = 0;
    }
}

void wxRow::setItemExtent(std::uint32_t index, int width, int height) {
    if (wxRowItem* item = itemAt(index)) item->setExtent(width, height);
}

int wxRow::getItemFittedNeed(std::uint32_t index) const {
    const wxRowItem* item = itemAt(index);
    return item != nullptr ? item->getFittedNeed() : -1;
}

void wxRow::setItemFittedNeed(std::uint32_t index, int width) {
    if (wxRowItem* item = itemAt(index)) item->setFittedNeed(width);
}

void wxRow::invalidateItemExtents() {
    for (wxRowItem& item : items) item.invalidateExtent();
}

void wxRow::addItem(const wxString& text, bool remeasure) {
    items.push_back(plainItem(text));
    if (remeasure) updateMetrics(nullptr);
}

void wxRow::insertItem(const wxString& text, std::uint32_t index, bool remeasure) {
    // An index equal to the count is allowed and appends: with three items, 3 adds at the end and
    // 4 is ignored.
    if (index > items.size()) return;
    items.insert(items.begin() + index, plainItem(text));
    if (remeasure) updateMetrics(nullptr);
}

void wxRow::removeItem(std::uint32_t index, bool remeasure) {
    // Stricter than insertItem, because there is no item to erase at the end position.
    if (index >= items.size()) return;
    items.erase(items.begin() + index);
    if (remeasure) updateMetrics(nullptr);
}

// Leaves the key and the height alone; the height drops to 4 only at the next updateMetrics.
void wxRow::clearItems() { items.clear(); }
