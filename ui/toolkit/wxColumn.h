#pragma once

#include <cstdint>

#include <wx/object.h>
#include <wx/string.h>

#include "ui/toolkit/cell_grid_enums.h"

// One column of a grid: its heading, width in pixels, alignment and how it
// sorts. A plain value; the data source holds copies, and a copy has all five
// fields.
class wxColumn : public wxObject {
public:
    // Empty title, 64 pixels wide, left-aligned, not sortable.
    wxColumn();
    // A width of 0 becomes the title's measured width (measureTextWidth in the
    // default GUI font), or 64 for an empty title. Alignment: a
    // qv::ColumnAlignment.
    wxColumn(const wxString& title, std::int32_t width, std::int32_t alignment, bool sortable);

    const wxString& getTitle() const { return title; }
    void setTitle(const wxString& value) { title = value; }
    std::int32_t getWidth() const { return width; }
    void setWidth(std::int32_t value) { width = value; }
    std::int32_t getAlignment() const { return alignment; }
    void setAlignment(std::int32_t value) { alignment = value; }
    bool isSortable() const { return sortable; }
    void setSortable(bool value) { sortable = value; }
    // A qv::ColumnSortType: SortAsNumber compares the cell texts as numbers.
    std::int32_t getSortType() const { return sortType; }
    void setSortType(std::int32_t value) { sortType = value; }

private:
    wxString title;
    std::int32_t width = 0;  // pixels
    std::int32_t alignment = qv::AlignLeft;
    bool sortable = false;
    std::int32_t sortType = qv::SortAsText;

    wxDECLARE_DYNAMIC_CLASS(wxColumn);
};
