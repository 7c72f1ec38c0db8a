#pragma once

#include <cstdint>

// Names for the integers the grid's columns and data sources store and hand
// out as std::int32_t. The enumerations are unscoped with that underlying
// type, so each value passes wherever the grid takes or gives such an integer.
namespace qv {

// A column's alignment; any other value draws as AlignLeft.
enum ColumnAlignment : std::int32_t { AlignLeft = 0, AlignRight = 1, AlignCentre = 2 };

// A column's sort type; any other value sorts as SortAsText.
enum ColumnSortType : std::int32_t { SortAsText = 0, SortAsNumber = 1 };

// The order of a sort request.
enum SortOrder : std::int32_t { SortNone = 0, SortAscending = 1, SortDescending = 2 };

}  // namespace qv
