// ctest-labels: gui
// The grid's in-memory data source: defaults for indexes out of range, the
// bookkeeping of widths, change notifications and update batches, sorting,
// automatic widths and finding rows by key.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"

namespace {

// Checks that an in-memory data source for the grid keeps its columns, rows, widths, heights and
// sort state right, and reports changes exactly as often as expected. Tests create a source on the
// stack, usually load it through the fixture's fill, and read the results back through the
// getters. Change reports are observed from outside: a source that was given the fixture's grid
// with setOwner asks it for full repaints, and the grid counts them. Sources without an owner stay
// silent and measure with the system's default GUI font. Expected widths are computed by measuring
// text independently of the source, so they follow whatever fonts the machine has.
wxFont guiFont() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

// Measures through a device context of its own, so an expected width does not come from the code
// under test. The tiny bitmap is there only because a memory context needs one selected before it
// can measure; its size does not limit the text.
int textWidthOf(const wxString& text, const wxFont& font) {
    wxBitmap bitmap(8, 8);
    wxMemoryDC dc(bitmap);
    dc.SetFont(font);
    wxCoord w = 0;
    wxCoord h = 0;
    dc.GetTextExtent(text, &w, &h);
    return w;
}

wxArrayString texts(std::initializer_list<const char*> list) {
    wxArrayString result;
    for (const char* text : list) result.Add(text);
    return result;
}

// A grid that counts the full repaints its data source asks of it.
class CountingOwner : public wxCellView {
public:
    explicit CountingOwner(wxWindow* parent) : wxCellView(parent, wxID_ANY) {}
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override {
        // Only a call without a rectangle repaints the whole window. Partial repaints still go
        // through to the base class but leave the count alone, so they cannot be mistaken for a
        // change report.
        if (rect == nullptr) ++repaints;
        wxCellView::Refresh(eraseBackground, rect);
    }
    int repaints = 0;
};

// Supplies a frame that is not shown and a counting grid inside it. Tests that need change reports
// or the owner's font pass the grid to setOwner; the others leave their source without an owner.
class DataSourceTest : public testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "data source", wxPoint(0, 0), wxSize(300, 200));
        owner = new CountingOwner(frame);
    }
    // Destroying the frame also destroys the grid, its child window. The sources are locals of the
    // test body and are gone by then, so none outlives the owner it points to.
    void TearDown() override { frame->Destroy(); }

    // Three columns (the last one numeric) and four rows.
    void fill(wxCellViewDefaultDataSource& source) {
        // The widths 100, 80 and 60 add up to 240, the starting point of the width sums in the
        // tests. Only Service is not sortable, which gives the sort tests a column that has to be
        // refused.
        source.addColumn(wxColumn("Host", 100, 0, true));
        source.addColumn(wxColumn("Service", 80, 0, false));
        wxColumn latency("Latency", 60, 1, true);
        // Sort type 1 compares by leading integer rather than by text, so 9 comes before 10, "12
        // ms" counts as 12 and the empty cell as 0.
        latency.setSortType(1);
        source.addColumn(latency);
        source.addRow(texts({"delta", "tcp", "10"}));
        source.addRow(texts({"Alpha", "udp", "9"}));
        source.addRow(texts({"charlie", "icmp", "12 ms"}));
        source.addRow(texts({"bravo", "http", ""}));
    }

    // How many repaints one operation causes.
    int notificationsOf(const std::function<void()>& operation) {
        // Takes a difference instead of resetting the counter, so repaints from setting up the
        // source do not count and calls can follow one another freely.
        const int before = owner->repaints;
        operation();
        return owner->repaints - before;
    }

    wxFrame* frame = nullptr;
    CountingOwner* owner = nullptr;
};

// Reads the cells in the current row order, so comparing two results shows whether a sort moved
// anything. The index is that of the item in the row, and a row lacking it contributes an empty
// string.
std::vector<wxString> column(const wxCellViewDataSource& source, std::uint32_t c) {
    std::vector<wxString> result;
    for (std::uint32_t r = 0; r < source.getRowCount(); ++r) result.push_back(source.getCellText(r, c));
    return result;
}

}  // namespace

TEST_F(DataSourceTest, ReadersAnswerDefaultsOutOfRange) {
    wxCellViewDefaultDataSource source;
    fill(source);
    // With four rows, 4 is the first index past the end; -1 becomes the largest 32-bit value,
    // which is what a failed lookup turns into when it is cast to an index.
    const std::uint32_t rowsOut[] = {4, 100, static_cast<std::uint32_t>(-1)};
    for (std::uint32_t r : rowsOut) {
        EXPECT_EQ(source.getRowHeight(r), 16);
        EXPECT_EQ(source.getRowKey(r), "");
        EXPECT_EQ(source.getCellText(r, 0), "");
        EXPECT_EQ(source.getCellBackground(r, 0), *wxWHITE);
        EXPECT_EQ(source.getCellTextColour(r, 0), *wxBLACK);
        EXPECT_EQ(source.getCellFont(r, 0), guiFont());
        EXPECT_FALSE(source.getCellBitmap(r, 0).IsOk());
    }
    // A column beyond the row's items.
    EXPECT_EQ(source.getCellText(0, 3), "");
    // Row 0 exists here, so these defaults come from the missing item and not from the row check
    // above.
    EXPECT_EQ(source.getCellBackground(0, 7), *wxWHITE);
    EXPECT_EQ(source.getCellTextColour(0, 7), *wxBLACK);
    for (std::uint32_t c : {3u, static_cast<std::uint32_t>(-1)}) {
        EXPECT_EQ(source.getColumnTitle(c), "");
        EXPECT_EQ(source.getColumnWidth(c), 0);
        EXPECT_EQ(source.getColumnAlignment(c), 0);
        EXPECT_FALSE(source.isColumnSortable(c));
    }
    EXPECT_EQ(source.getColumnAlignment(2), 1);
    EXPECT_TRUE(source.isColumnSortable(0));
    EXPECT_FALSE(source.isColumnSortable(1));

    // The column starts with recognisable contents, so the test can tell that a failed getColumn
    // leaves the caller's object untouched instead of clearing it.
    wxColumn out("unchanged", 5, 0, false);
    EXPECT_FALSE(source.getColumn(3, out));
    EXPECT_EQ(out.getTitle(), "unchanged");
    EXPECT_TRUE(source.getColumn(1, out));
    EXPECT_EQ(out.getTitle(), "Service");
}

TEST_F(DataSourceTest, GetRowOutOfRangeIsAnEmptyRowOfNoIndex) {
    wxCellViewDefaultDataSource source;
    fill(source);
    wxRow& stray = source.getRow(9);
    EXPECT_EQ(stray.getItemCount(), 0u);
    EXPECT_EQ(stray.getHeight(), 16);
    // Writing to the stray row has to be harmless: its key is not found, the row count stays 4,
    // and the next stray read shows neither the added item nor the height of 70.
    stray.addItem("scribble", false);
    stray.setHeight(70);
    EXPECT_EQ(source.findRow(stray.getKey()), -1);
    EXPECT_EQ(source.getRowCount(), 4u);
    // A later stray read starts empty again.
    EXPECT_EQ(source.getRow(static_cast<std::uint32_t>(-1)).getItemCount(), 0u);
    EXPECT_EQ(source.getRow(static_cast<std::uint32_t>(-1)).getHeight(), 16);
    // In range it is the stored row itself.
    source.getRow(1).setItemText("changed", 0, false);
    EXPECT_EQ(source.getCellText(1, 0), "changed");
}

TEST_F(DataSourceTest, ColumnWidthsAndTheirTotal) {
    wxCellViewDefaultDataSource source;
    source.setOwner(owner);
    fill(source);
    EXPECT_EQ(source.getTotalWidth(), 240);

    // A width below the minimum is raised to 10, so the total becomes 100 + 10 + 60 = 170.
    // Resizing to 55 then gives 215.
    EXPECT_EQ(notificationsOf([&] { source.setColumnWidth(1, 3); }), 1);
    EXPECT_EQ(source.getColumnWidth(1), 10);
    EXPECT_EQ(source.getTotalWidth(), 170);
    EXPECT_EQ(notificationsOf([&] { source.resizeColumn(1, 55); }), 1);
    EXPECT_EQ(source.getColumnWidth(1), 55);
    EXPECT_EQ(source.getTotalWidth(), 215);
    // Index 3 is one past the last column. Such a request changes no width and also asks for no
    // repaint.
    EXPECT_EQ(notificationsOf([&] { source.setColumnWidth(3, 500); }), 0);
    EXPECT_EQ(notificationsOf([&] { source.resizeColumn(3, 500); }), 0);
    EXPECT_EQ(source.getTotalWidth(), 215);

    // Adding 20 at the front makes four columns and a total of 235. That is why index 5 below is
    // refused, while index 4 equals the count and appends 30, giving 265.
    source.insertColumn(wxColumn("First", 20, 0, false), 0);
    source.insertColumn("Last", 5);                         // beyond the count: nothing
    source.insertColumn(wxColumn("End", 30, 0, false), 4);  // at the count: appends
    EXPECT_EQ(source.getColumnCount(), 5u);
    EXPECT_EQ(source.getColumnTitle(0), "First");
    EXPECT_EQ(source.getColumnTitle(4), "End");
    EXPECT_EQ(source.getTotalWidth(), 265);

    // Replacing a column swaps its width in the total: 265 - 30 + 70 = 305. Removing the first
    // column, 20 wide, then leaves 285, and the untitled one brings it to 349.
    EXPECT_TRUE(source.setColumn(4, wxColumn("End", 70, 2, true)));
    EXPECT_EQ(source.getTotalWidth(), 305);
    EXPECT_FALSE(source.setColumn(5, wxColumn("x", 70, 0, false)));
    source.removeColumn(0);
    source.removeColumn(9);
    EXPECT_EQ(source.getTotalWidth(), 285);
    source.addColumn("");  // measured: an untitled column is 64 wide
    EXPECT_EQ(source.getTotalWidth(), 349);
}

TEST_F(DataSourceTest, EachMutatorNotifiesAsDocumented) {
    wxCellViewDefaultDataSource source;
    source.setOwner(owner);
    fill(source);
    const wxBitmap picture(6, 6);
    // The cases share one source and build on each other, so their order matters. Mid is inserted
    // at 1 and removed again, which leaves Extra at index 3 for setColumn and for the refused
    // sort. The rows grow from 4 to 7 and golf at 0 is removed again. A call that is out of range
    // expects 0, and so do setColumnSortable, setCellFont, autoSizeColumn and sortRows, although
    // their arguments are valid: a caller who wants those changes painted has to ask for it.
    const struct {
        const char* what;
        std::function<void()> operation;
        int notifications;
    } cases[] = {
        {"addColumn", [&] { source.addColumn(wxColumn("Extra", 40, 0, false)); }, 1},
        {"addColumn title", [&] { source.addColumn("Title"); }, 1},
        {"insertColumn", [&] { source.insertColumn("Mid", 1); }, 1},
        {"removeColumn", [&] { source.removeColumn(1); }, 1},
        {"removeColumn out", [&] { source.removeColumn(40); }, 0},
        {"setColumn", [&] { source.setColumn(3, wxColumn("Extra", 41, 0, false)); }, 1},
        {"setColumnAlignment", [&] { source.setColumnAlignment(0, 2); }, 1},
        {"setColumnAlignment out", [&] { source.setColumnAlignment(40, 2); }, 0},
        {"setColumnSortable", [&] { source.setColumnSortable(1, true); }, 0},
        {"addRow",
         [&] {
             source.addRow(texts({"echo", "dns", "3"}));
         },
         1},
        {"addRow copy", [&] { source.addRow(wxRow(texts({"foxtrot"}))); }, 1},
        {"insertRow", [&] { source.insertRow(wxRow(texts({"golf"})), 0); }, 1},
        {"insertRow out", [&] { source.insertRow(wxRow(texts({"golf"})), 40); }, 0},
        {"removeRow", [&] { source.removeRow(0); }, 1},
        {"removeRow out", [&] { source.removeRow(40); }, 0},
        {"setRowHeight", [&] { source.setRowHeight(0, 30); }, 1},
        {"setRowHeight out", [&] { source.setRowHeight(40, 30); }, 0},
        {"setCellText", [&] { source.setCellText("x", 0, 0); }, 1},
        {"setCellText item out", [&] { source.setCellText("x", 0, 9); }, 0},
        {"setCellText row out", [&] { source.setCellText("x", 40, 0); }, 0},
        {"setCellBackground", [&] { source.setCellBackground(*wxRED, 0, 1); }, 1},
        {"setCellBackground out", [&] { source.setCellBackground(*wxRED, 40, 1); }, 0},
        {"setCellTextColour", [&] { source.setCellTextColour(*wxRED, 0, 1); }, 1},
        {"setCellTextColour out", [&] { source.setCellTextColour(*wxRED, 0, 9); }, 0},
        {"setCellFont", [&] { source.setCellFont(guiFont().Bold(), 0, 0); }, 0},
        {"setCellBitmap", [&] { source.setCellBitmap(picture, 0, 0); }, 1},
        {"setCellBitmap out", [&] { source.setCellBitmap(picture, 0, 9); }, 0},
        {"recalcRowHeights", [&] { source.recalcRowHeights(); }, 1},
        {"autoSizeColumn", [&] { source.autoSizeColumn(0); }, 0},
        {"autoSizeColumns", [&] { source.autoSizeColumns(); }, 1},
        {"sortRows", [&] { source.sortRows(); }, 0},
        {"sort unsortable", [&] { source.sort(3, 1); }, 0},
        {"sort out of range", [&] { source.sort(40, 1); }, 0},
        {"sort", [&] { source.sort(0, 1); }, 1},
        {"sort order 0", [&] { source.sort(0, 0); }, 1},
        {"clearRows", [&] { source.clearRows(); }, 1},
        {"clearRows empty", [&] { source.clearRows(); }, 1},
    };
    // Runs the table from top to bottom and names the case in a failure. Expectations do not stop
    // the loop, so one wrong case can make later ones fail too.
    for (const auto& c : cases) EXPECT_EQ(notificationsOf(c.operation), c.notifications) << c.what;
}

TEST_F(DataSourceTest, CellSettersChangeTheirCell) {
    wxCellViewDefaultDataSource source;
    source.setOwner(owner);
    fill(source);
    source.setCellText("omega", 2, 0);
    source.setCellBackground(*wxRED, 2, 1);
    source.setCellTextColour(*wxBLUE, 2, 2);
    const wxFont bold = guiFont().Bold();
    source.setCellFont(bold, 2, 0);
    EXPECT_EQ(source.getCellText(2, 0), "omega");
    EXPECT_EQ(source.getCellBackground(2, 1), *wxRED);
    EXPECT_EQ(source.getCellTextColour(2, 2), *wxBLUE);
    EXPECT_EQ(source.getCellFont(2, 0), bold);
    // A neighbour in the same column keeps its default, so the setter reached one cell and not the
    // whole column.
    EXPECT_EQ(source.getCellBackground(1, 1), *wxWHITE);

    // A picture remeasures its row; a font change waits for recalcRowHeights.
    const int plain = source.getRowHeight(1);
    // The picture is 40 high and the row gets 4 more, hence 44. This happens at once, without a
    // call to recalcRowHeights.
    source.setCellBitmap(wxBitmap(10, 40), 1, 2);
    EXPECT_EQ(source.getRowHeight(1), 44);
    EXPECT_TRUE(source.getCellBitmap(1, 2).IsOk());
    // Row 3 has an empty Latency cell, so its height differs from that of row 1 before any font is
    // changed. It is kept as the baseline for the font check.
    const int blankCell = source.getRowHeight(3);  // an empty cell is taller
    EXPECT_GT(blankCell, plain);
    source.setCellFont(guiFont().Scaled(4.0f), 3, 0);
    EXPECT_EQ(source.getRowHeight(3), blankCell);
    source.recalcRowHeights();
    EXPECT_GT(source.getRowHeight(3), blankCell);
    // The full recalculation arrives at the same 44 for the picture's row, so measuring one row
    // and measuring them all agree.
    EXPECT_EQ(source.getRowHeight(1), 44);
}

TEST_F(DataSourceTest, RowBackgroundsStripeEveryColumnWithOneNotification) {
    wxCellViewDefaultDataSource source;
    source.setOwner(owner);
    fill(source);
    // One cell gets a colour of its own first, to show that striping overwrites individual
    // colours.
    source.setCellBackground(*wxBLUE, 1, 2);
    EXPECT_EQ(notificationsOf([&] { source.setRowBackgrounds(*wxRED, *wxGREEN); }), 1);
    for (std::uint32_t r = 0; r < source.getRowCount(); ++r) {
        for (std::uint32_t c = 0; c < source.getColumnCount(); ++c) {
            // Stripes go by the row's position: rows 0 and 2 take the first colour, rows 1 and 3
            // the second.
            EXPECT_EQ(source.getCellBackground(r, c), r % 2 == 0 ? *wxRED : *wxGREEN) << r << "," << c;
        }
    }

    wxCellViewDefaultDataSource empty;
    empty.setOwner(owner);
    empty.addColumn("Host");
    // A source with a column but no rows has nothing to stripe, so no repaint is requested.
    EXPECT_EQ(notificationsOf([&] { empty.setRowBackgrounds(*wxRED, *wxGREEN); }), 0);
}

TEST_F(DataSourceTest, AddedRowsAreMeasuredCopies) {
    wxCellViewDefaultDataSource source;
    source.setOwner(owner);
    fill(source);
    wxRow row(texts({"hotel", "smtp"}));
    // The height of 99 is not carried over. The source measures the row as it is added, so it ends
    // up as tall as row 0, another row of plain one-line text. The key, by contrast, is kept.
    row.setHeight(99);
    source.addRow(row);
    EXPECT_EQ(source.getRowHeight(4), source.getRowHeight(0));
    EXPECT_EQ(source.getRowKey(4), row.getKey());
    // Changes the caller's row after adding it. The stored row still says hotel, so it is a copy,
    // and a later insert of the same object brings the new text.
    row.setItemText("changed", 0, false);
    EXPECT_EQ(source.getCellText(4, 0), "hotel");

    source.insertRow(row, 5);  // at the count: appends
    EXPECT_EQ(source.getRowCount(), 6u);
    EXPECT_EQ(source.getCellText(5, 0), "changed");
    source.insertRow(row, 0);
    EXPECT_EQ(source.getCellText(0, 0), "changed");
    EXPECT_EQ(source.getCellText(1, 0), "delta");
    source.removeRow(0);
    EXPECT_EQ(source.getCellText(0, 0), "delta");
}

TEST_F(DataSourceTest, UpdateBatchesDeliverOneNotification) {
    wxCellViewDefaultDataSource source;
    source.setOwner(owner);
    fill(source);

    EXPECT_EQ(notificationsOf([&] { source.endUpdate(); }), 0);  // at 0: nothing
    // Batches nest: two begins need two ends, and only the outermost end delivers the report.
    source.beginUpdate();
    source.beginUpdate();
    const auto changes = [&] {
        // Fifty cell changes, an added row and an explicit notifyChanged are all held back and
        // later merged into a single repaint. The data itself changes at once; only the report
        // waits.
        for (int i = 0; i < 50; ++i) source.setCellText(wxString::Format("%d", i), 0, 2);
        source.addRow(texts({"x"}));
        source.notifyChanged();
    };
    EXPECT_EQ(notificationsOf(changes), 0);
    EXPECT_EQ(notificationsOf([&] { source.endUpdate(); }), 0);
    EXPECT_EQ(notificationsOf([&] { source.endUpdate(); }), 1);
    // A surplus endUpdate must not push the nesting depth below zero, or the next beginUpdate
    // would fail to hold reports back.
    EXPECT_EQ(notificationsOf([&] { source.endUpdate(); }), 0);
    EXPECT_EQ(source.getCellText(0, 2), "49");

    // A batch without changes notifies nothing, and the next one starts clean.
    source.beginUpdate();
    EXPECT_EQ(notificationsOf([&] { source.endUpdate(); }), 0);
    EXPECT_EQ(notificationsOf([&] { source.setCellText("y", 0, 0); }), 1);
    // These two calls report a change although no row was added or removed here; they announce a
    // change and do not make one.
    EXPECT_EQ(notificationsOf([&] { source.rowsInserted(0, 5); }), 1);
    EXPECT_EQ(notificationsOf([&] { source.rowsRemoved(0, 5); }), 1);
}

TEST_F(DataSourceTest, WithoutAnOwnerNothingIsNotified) {
    wxCellViewDefaultDataSource source;
    fill(source);
    source.setCellText("z", 0, 0);
    source.sort(0, 1);
    EXPECT_EQ(source.getOwner(), nullptr);
    // Compares the absolute count, not a difference: the grid exists beside the source but was
    // never attached, so nothing may have reached it since it was created.
    EXPECT_EQ(owner->repaints, 0);
}

TEST_F(DataSourceTest, NumericSortUsesTheLeadingIntegerWithinThirtyTwoBits) {
    wxCellViewDefaultDataSource source;
    wxColumn number("N", 50, 0, true);
    number.setSortType(1);
    source.addColumn(number);
    // Covers what the parser has to cope with: leading blanks, signs, trailing text, no digits,
    // both ends of the signed 32-bit range and numbers beyond it. A number that does not fit
    // counts as 0 and is not clamped, so 3000000000 sorts below 9.
    const char* values[] = {"10",  "9",  "12 ms",      "abc",         "",           "0",
                            " -3", "+7", "3000000000", "-2147483648", "2147483647", "99999999999999999999",
                            "x5"};
    for (const char* value : values) source.addRow(texts({value}));

    source.sort(0, 1);
    const std::vector<wxString> ascending = column(source, 0);
    // The zero group (no integer, empty, 0, out of 32 bits) keeps no order
    // among itself; everything else is fixed.
    ASSERT_EQ(ascending.size(), 13u);
    EXPECT_EQ(ascending[0], "-2147483648");
    EXPECT_EQ(ascending[1], " -3");
    // Six values compare as equal to 0 and fill positions 2 to 7. They are sorted as text here,
    // because the order among equals is not promised and only membership can be checked.
    std::vector<wxString> zeros(ascending.begin() + 2, ascending.begin() + 8);
    std::sort(zeros.begin(), zeros.end());
    EXPECT_EQ(zeros, (std::vector<wxString>{"", "0", "3000000000", "99999999999999999999", "abc", "x5"}));
    EXPECT_EQ(ascending[8], "+7");
    EXPECT_EQ(ascending[9], "9");
    EXPECT_EQ(ascending[10], "10");
    EXPECT_EQ(ascending[11], "12 ms");
    EXPECT_EQ(ascending[12], "2147483647");
    EXPECT_EQ(source.getSortColumn(), 0);
    EXPECT_EQ(source.getSortOrder(), 1);

    source.sort(0, 2);
    const std::vector<wxString> descending = column(source, 0);
    EXPECT_EQ(descending[0], "2147483647");
    EXPECT_EQ(descending[1], "12 ms");
    // Descending mirrors the fixed values: 2147483647, 12, 10, 9 and 7 take positions 0 to 4, the
    // zero group 5 to 10, and the negatives come last.
    EXPECT_EQ(descending[4], "+7");
    EXPECT_EQ(descending[11], " -3");
    EXPECT_EQ(descending[12], "-2147483648");
    EXPECT_EQ(source.getSortOrder(), 2);
}

TEST_F(DataSourceTest, TextSortIgnoresCaseAndOtherOrdersSortDescending) {
    wxCellViewDefaultDataSource source;
    source.addColumn(wxColumn("Name", 80, 0, true));
    for (const char* name : {"cherry", "Banana", "apple", "Date", "banana2"}) source.addRow(texts({name}));

    source.sort(0, 1);
    // A comparison that respected case would put Banana and Date before apple. Ignoring case,
    // banana2 follows Banana because it is the longer of two texts with the same start.
    EXPECT_EQ(column(source, 0), (std::vector<wxString>{"apple", "Banana", "banana2", "cherry", "Date"}));
    source.sort(0, 2);
    EXPECT_EQ(column(source, 0), (std::vector<wxString>{"Date", "cherry", "banana2", "Banana", "apple"}));
    // Goes back to ascending first, so that the next sort really has to reverse the rows and
    // cannot pass by leaving them as they were.
    source.sort(0, 1);
    source.sort(0, 7);  // any order but 1 sorts descending
    EXPECT_EQ(column(source, 0), (std::vector<wxString>{"Date", "cherry", "banana2", "Banana", "apple"}));
    // The order is stored as given and not normalised to 2, so code that reads it back has to
    // expect other values.
    EXPECT_EQ(source.getSortOrder(), 7);
}

TEST_F(DataSourceTest, SortRequestsOnUnsortableColumnsAreIgnored) {
    wxCellViewDefaultDataSource source;
    fill(source);
    source.sort(0, 1);
    const std::vector<wxString> before = column(source, 0);
    // Each refused request asks for order 2, so accepting any of them would show in the stored
    // column, the stored order or the row sequence.
    source.sort(1, 2);  // not sortable
    source.sort(3, 2);  // no such column
    source.sort(static_cast<std::uint32_t>(-1), 2);
    EXPECT_EQ(source.getSortColumn(), 0);
    EXPECT_EQ(source.getSortOrder(), 1);
    EXPECT_EQ(column(source, 0), before);
}

TEST_F(DataSourceTest, OrderZeroIsStoredAndLeavesTheRowsInPlace) {
    wxCellViewDefaultDataSource source;
    source.setOwner(owner);
    fill(source);
    const std::vector<wxString> before = column(source, 0);
    // Order 0 records the column and the order and asks for a repaint, but does not move the rows.
    // The two entry points differ here: sortRows, called later with the same stored order, does
    // sort.
    EXPECT_EQ(notificationsOf([&] { source.sort(2, 0); }), 1);
    EXPECT_EQ(source.getSortColumn(), 2);
    EXPECT_EQ(source.getSortOrder(), 0);
    EXPECT_EQ(column(source, 0), before);
    source.sortRows();  // order 0 sorts descending here
    // By leading integer the values are 10, 9, 12 and 0, so descending gives 12, 10, 9 and then
    // the empty cell.
    EXPECT_EQ(column(source, 2), (std::vector<wxString>{"12 ms", "10", "9", ""}));
}

TEST_F(DataSourceTest, RowsAndKeysTravelTogetherAndFindRowFollows) {
    wxCellViewDefaultDataSource source;
    fill(source);
    std::vector<std::pair<wxString, wxString>> keyed;
    for (std::uint32_t r = 0; r < source.getRowCount(); ++r) {
        // Pairs each key with its service text before sorting. Looking up the key afterwards and
        // finding the same text proves that key and cells moved as one row.
        keyed.emplace_back(source.getRowKey(r), source.getCellText(r, 1));
    }
    const wxString selected = source.getRowKey(0);  // "delta"
    source.sort(0, 1);
    EXPECT_EQ(column(source, 0), (std::vector<wxString>{"Alpha", "bravo", "charlie", "delta"}));
    EXPECT_EQ(source.findRow(selected), 3);
    for (const auto& [key, service] : keyed) {
        const std::int32_t r = source.findRow(key);
        // Stops the test on a failed lookup, since -1 cast to an unsigned index would read an
        // out-of-range default and hide the real cause.
        ASSERT_GE(r, 0);
        EXPECT_EQ(source.getCellText(static_cast<std::uint32_t>(r), 1), service);
    }
    EXPECT_EQ(source.findRow("no such key"), -1);
    EXPECT_EQ(source.findRow(selected.Upper()), -1);  // case-sensitive
    // An empty key matches no row, so it can stand for no selection.
    EXPECT_EQ(source.findRow(""), -1);
}

TEST_F(DataSourceTest, SortStateSurvivesClearingAndRefilling) {
    wxCellViewDefaultDataSource source;
    fill(source);
    source.sort(2, 1);
    // Clearing drops the rows but keeps the sort column and order, so refilled data can be put
    // back into the user's chosen order with a single sortRows.
    source.clearRows();
    EXPECT_EQ(source.getSortColumn(), 2);
    EXPECT_EQ(source.getSortOrder(), 1);
    source.addRow(texts({"a", "b", "30"}));
    source.addRow(texts({"c", "d", "4"}));
    source.sortRows();
    // Numerically 4 comes before 30. A text sort would give the opposite, so the column's sort
    // type was applied as well.
    EXPECT_EQ(column(source, 2), (std::vector<wxString>{"4", "30"}));
    // A sort column that no longer exists leaves the rows alone.
    source.removeColumn(2);
    source.removeColumn(1);
    source.sortRows();
    // The stored sort column 2 is gone, so the order from the last sort stays. Falling back to an
    // ascending sort on column 0 would have given a before c.
    EXPECT_EQ(column(source, 0), (std::vector<wxString>{"c", "a"}));
}

TEST_F(DataSourceTest, AutoSizeFitsTitlesCellsAndPictures) {
    wxCellViewDefaultDataSource source;
    const wxFont font = guiFont();
    source.addColumn(wxColumn("", 200, 0, false));
    source.addColumn(wxColumn("Sortable title", 5, 0, true));
    source.addColumn(wxColumn("Short", 5, 0, false));
    source.addRow(texts({"", "x", "a much longer cell text"}));
    source.addRow(texts({"", "y"}));  // no item for column 2
    source.setCellBitmap(wxBitmap(30, 12), 1, 1);

    source.autoSizeColumn(0);
    // Title and cells are empty, so only the lower limit of 10 remains and the initial 200 is
    // given up. Automatic sizing shrinks columns as well as widening them.
    EXPECT_EQ(source.getColumnWidth(0), 10);  // never below 10
    source.autoSizeColumn(1);
    // The width is the larger of two needs: the title plus 10 for padding and 14 more because the
    // column is sortable, or the cell's text plus 10, plus the picture's 30 and a gap of 4.
    EXPECT_EQ(source.getColumnWidth(1),
              std::max(textWidthOf("Sortable title", font) + 10 + 14, textWidthOf("y", font) + 10 + 30 + 4));
    source.autoSizeColumn(2);
    // A column that is not sortable gets no extra 14. The second row has no item here and adds
    // nothing to the measurement.
    EXPECT_EQ(source.getColumnWidth(2), textWidthOf("a much longer cell text", font) + 10);
    source.autoSizeColumn(3);  // no such column
    EXPECT_EQ(source.getTotalWidth(), source.getColumnWidth(0) + source.getColumnWidth(1) + source.getColumnWidth(2));

    // A bold cell needs more room than the same text in the plain font.
    const int plain = source.getColumnWidth(2);
    // The cell's own font has to be used for measuring it, otherwise the enlarged text would be
    // cut off at the old width.
    source.setCellFont(font.Bold().Scaled(1.5f), 0, 2);
    source.autoSizeColumn(2);
    EXPECT_GT(source.getColumnWidth(2), plain);
}

TEST_F(DataSourceTest, AutoSizeWithAnOwnerUsesTheOwnersFont) {
    wxCellViewDefaultDataSource source;
    const wxFont big = guiFont().Scaled(2.0f);
    // The font is set before the grid becomes the owner, and twice the default size makes a
    // measurement with the wrong font show up clearly in the width.
    owner->SetFont(big);
    source.setOwner(owner);
    source.addColumn(wxColumn("A title in the owner's font", 5, 0, false));
    source.addRow(texts({"z"}));
    EXPECT_EQ(notificationsOf([&] { source.autoSizeColumns(); }), 1);
    EXPECT_EQ(source.getColumnWidth(0), textWidthOf("A title in the owner's font", big) + 10);
}

TEST_F(DataSourceTest, RemovingAColumnLeavesTheRowsItems) {
    wxCellViewDefaultDataSource source;
    fill(source);
    source.removeColumn(0);
    EXPECT_EQ(source.getColumnCount(), 2u);
    EXPECT_EQ(source.getColumnTitle(0), "Service");
    // Column 0 (formerly 1) still shows each row's item 0.
    EXPECT_EQ(column(source, 0), (std::vector<wxString>{"delta", "Alpha", "charlie", "bravo"}));
    // Item 2 is still readable although only columns 0 and 1 remain: cell access is limited by the
    // row's items, not by the column count.
    EXPECT_EQ(source.getCellText(0, 2), "10");
}

TEST_F(DataSourceTest, RefitMeasuresChangesMadeInPlaceAndTellsWhetherTheLayoutMoved) {
    wxCellViewDefaultDataSource source;
    source.setOwner(owner);
    fill(source);
    // fill sets widths by hand, so the layout has to be fitted first. Only then does the refit
    // below have nothing to change, answer false and stay silent.
    source.autoSizeColumns();
    source.recalcRowHeights();
    const int width = source.getColumnWidth(1);
    const int height = source.getRowHeight(0);
    const int blankCellRow = source.getRowHeight(3);
    EXPECT_EQ(notificationsOf([&] { EXPECT_FALSE(source.refit()); }), 0);

    // Texts and fonts changed through the row itself are measured again.
    const wxString longer = "a service name far longer than the others";
    // Writing through the row bypasses the source's setters, so nothing has been reported yet. The
    // refit has to notice the change and issue the one repaint.
    source.getRow(2).setItemText(longer, 1, false);
    EXPECT_EQ(notificationsOf([&] { EXPECT_TRUE(source.refit()); }), 1);
    EXPECT_EQ(source.getColumnWidth(1), textWidthOf(longer, owner->GetFont()) + 10);

    // The column must shrink again once its widest text is gone. This cell held icmp at first, so
    // returning to the old width relies on some other text deciding it.
    source.getRow(2).setItemText("tcp", 1, false);
    EXPECT_TRUE(source.refit());
    EXPECT_EQ(source.getColumnWidth(1), width);

    const wxFont large = guiFont().Scaled(4.0f);
    source.getRow(0).setItemFont(large, 0);
    EXPECT_TRUE(source.refit());
    EXPECT_GT(source.getRowHeight(0), height);
    // Comparing with the larger of both values amounts to saying that the column is at least as
    // wide as the enlarged text needs.
    EXPECT_EQ(source.getColumnWidth(0), std::max(textWidthOf("delta", large) + 10, source.getColumnWidth(0)));
    source.getRow(0).setItemFont(guiFont(), 0);
    EXPECT_TRUE(source.refit());
    EXPECT_EQ(source.getRowHeight(0), height);

    // A width or height set by hand is measured back, as autoSizeColumns and
    // recalcRowHeights do.
    source.setColumnWidth(1, 300);
    source.setRowHeight(3, 70);
    EXPECT_TRUE(source.refit());
    EXPECT_EQ(source.getColumnWidth(1), width);
    EXPECT_EQ(source.getRowHeight(3), blankCellRow);
}

TEST_F(DataSourceTest, RefitAfterChangesToSomeRowsAnswersAsMeasuringEveryRow) {
    // Cells change, grow and shrink, through the row and through the
    // setters, in rounds with and without a refit between them; after each
    // refit every width and height is what a fresh data source holding the
    // same rows measures from scratch.
    const wxString words[] = {"",        "a",
                              "up",      "Available (3 ms)",
                              "Timeout", "Error [HTTP:error]",
                              "n/a",     "a text much longer than any other text of the column"};
    const wxFont fonts[] = {guiFont(), guiFont().Bold(), guiFont().Scaled(1.6f)};
    wxCellViewDefaultDataSource source;
    source.setOwner(owner);
    for (const char* title : {"Host", "Address", "One", "Two"}) {
        // Only Host is sortable, which the sort on column 0 during the rounds requires; on an
        // unsortable column it would be ignored.
        source.addColumn(wxColumn(title, 50, 0, wxString(title) == "Host"));
    }
    for (int row = 0; row < 40; ++row) source.addRow(texts({"host", "10.0.0.1", "n/a", "n/a"}));
    source.autoSizeColumns();
    source.recalcRowHeights();

    const auto expectMeasuredAfresh = [&] {
        wxCellViewDefaultDataSource fresh;
        fresh.setOwner(owner);
        for (std::uint32_t column = 0; column < source.getColumnCount(); ++column) {
            fresh.addColumn(wxColumn(source.getColumnTitle(column), 50, 0, false));
        }
        // Read through the const readers: handing a row out counts as a change.
        for (std::uint32_t row = 0; row < source.getRowCount(); ++row) {
            wxArrayString cells;
            for (std::uint32_t column = 0; column < source.getColumnCount(); ++column) {
                cells.Add(source.getCellText(row, column));
            }
            fresh.addRow(cells);
            for (std::uint32_t column = 0; column < source.getColumnCount(); ++column) {
                // Fonts are copied after the row was added, and setting a font does not remeasure
                // the row. The full sizing below is therefore needed before the fresh source can
                // serve as the reference.
                fresh.setCellFont(source.getCellFont(row, column), row, column);
            }
        }
        fresh.autoSizeColumns();
        fresh.recalcRowHeights();
        for (std::uint32_t column = 0; column < source.getColumnCount(); ++column) {
            EXPECT_EQ(source.getColumnWidth(column), fresh.getColumnWidth(column)) << "column " << column;
        }
        for (std::uint32_t row = 0; row < source.getRowCount(); ++row) {
            EXPECT_EQ(source.getRowHeight(row), fresh.getRowHeight(row)) << "row " << row;
        }
    };

    unsigned seed = 99;
    const auto next = [&seed](unsigned bound) {
        // A fixed seed and unsigned wrap-around give the same sequence on every run, so a failure
        // can be repeated. The upper bits are used because the low bits of such a generator repeat
        // quickly. The result lies from 0 to bound - 1: the first step from 99 gives 1873839200,
        // shifted 28592, and modulo 40 picks row 32.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        for (int change = 0; change < 4; ++change) {
            const std::uint32_t row = next(40);
            const std::uint32_t column = next(4);
            const wxString& word = words[next(std::size(words))];
            // Text and font each change in two ways, through the row handed out and through the
            // source's setter, because the refit has to pick up both.
            switch (next(4)) {
                case 0: source.getRow(row).setItemText(word, column, false); break;
                case 1: source.setCellText(word, row, column); break;
                case 2: source.getRow(row).setItemFont(fonts[next(std::size(fonts))], column); break;
                default: source.setCellFont(fonts[next(std::size(fonts))], row, column); break;
            }
        }
        // A refit now and then, as a batch whose texts grew asks for one;
        // the header's sort in between moves rows but changes no measure.
        if (round % 3 == 2) {
            // Runs in rounds 2, 5, 8 and so on up to 59, so a refit usually has to absorb the
            // changes of three rounds, including cells that were changed more than once.
            source.refit();
            expectMeasuredAfresh();
        }
        // The sort follows the refit within a round. In round 5 the rows move after being
        // measured, and the refit in round 8 has to match its stored measures to rows at new
        // positions.
        if (round % 10 == 5) source.sort(0, 1 + round % 2);
    }
    // The one widest cell of a column grows, then shrinks back.
    const wxString widest = wxString('w', 160);
    source.getRow(3).setItemText(widest, 2, false);
    source.refit();
    expectMeasuredAfresh();
    // Makes sure the long text really decided the width; otherwise shrinking it afterwards would
    // prove nothing.
    ASSERT_GE(source.getColumnWidth(2), textWidthOf(widest, source.getCellFont(3, 2)));
    // With the widest cell gone, the new width has to come from the remaining cells and the title,
    // not from the old maximum.
    source.setCellText("a", 3, 2);
    source.refit();
    expectMeasuredAfresh();

    // A width or height set by hand is measured back as well.
    source.setColumnWidth(2, 400);
    source.setRowHeight(7, 90);
    source.refit();
    expectMeasuredAfresh();
}

TEST_F(DataSourceTest, ExtentsOfCopiedRowsAreNotTrusted) {
    wxCellViewDefaultDataSource source;
    source.setOwner(owner);
    fill(source);
    wxRow row(texts({"hotel", "smtp"}));
    // An extent someone else stored, unlike the text's.
    row.setItemExtent(1, 500, 90);
    source.addRow(row);
    source.insertRow(row, 0);
    source.autoSizeColumns();
    EXPECT_LT(source.getColumnWidth(1), 500);
    // The insert at 0 moves the row added before it from index 4 to 5, so rows 0 and 5 are the two
    // copies to check.
    EXPECT_LT(source.getRowHeight(0), 90);
    EXPECT_LT(source.getRowHeight(5), 90);
}
