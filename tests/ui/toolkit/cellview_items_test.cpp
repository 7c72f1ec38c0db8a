// ctest-labels: gui
// The grid's value classes: columns, rows and cells, and the text measuring
// their sizes come from.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "ui/toolkit/text_measure.h"
#include "ui/toolkit/wxColumn.h"
#include "ui/toolkit/wxRow.h"
#include "ui/toolkit/wxRowItem.h"

namespace {

// Compares measured text, columns, rows and cells with sizes taken here through a separate memory
// DC, so the expected pixels follow whatever GUI font the machine has. Measured text widths feed
// column widths and measured heights feed row heights, while a cell just stores an extent handed
// to it and a flag telling whether that extent is still valid. Rows pass indexed calls on to their
// cells and remeasure when told to, by a true flag or by updateMetrics. The order of calls
// therefore matters: an expected row height belongs to the last measurement, not to the last
// change.
wxFont guiFont() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

// Measures independently of the code under test.
wxSize extentOf(const wxString& text, const wxFont& font) {
    // A memory DC needs a bitmap selected before it can be used. The 8 by 8 size does not limit
    // the result, since a text extent comes from the font and not from the drawing area.
    wxBitmap bitmap(8, 8);
    wxMemoryDC dc(bitmap);
    dc.SetFont(font);
    wxCoord w = 0;
    wxCoord h = 0;
    dc.GetTextExtent(text, &w, &h);
    return wxSize(w, h);
}

// Takes the font's character height, which depends on no text, so the tests can say what an empty
// cell must measure: this value plus 4.
int charHeightOf(const wxFont& font) {
    wxBitmap bitmap(8, 8);
    wxMemoryDC dc(bitmap);
    dc.SetFont(font);
    return dc.GetCharHeight();
}

// Gives one array entry per future cell; an empty list makes an empty array, from which a row with
// no cells is built.
wxArrayString texts(std::initializer_list<const char*> list) {
    wxArrayString result;
    for (const char* text : list) result.Add(text);
    return result;
}

}  // namespace

TEST(TextMeasure, WidthIsTextWidthPlusTenAndEmptyHeightIsCharHeightPlusFour) {
    const wxFont font = guiFont();
    const wxSize hello = extentOf("Hello, grid", font);
    // Guards the sums below: with a reference width of 0, a measurement that ignored the text and
    // returned just the padding would pass.
    ASSERT_GT(hello.x, 0);
    // Padding goes to the width alone: a text 70 pixels wide must answer 80, while the height of a
    // non-empty text is returned as measured. Only the empty text gets 4 added to its height.
    EXPECT_EQ(measureTextWidth("Hello, grid", font), hello.x + 10);
    EXPECT_EQ(measureTextHeight("Hello, grid", font), hello.y);
    EXPECT_EQ(measureTextWidth("", font), 10);
    EXPECT_EQ(measureTextHeight("", font), charHeightOf(font) + 4);

    // A bigger font measures bigger, so the font really is applied.
    const wxFont big = font.Scaled(2.0f);
    EXPECT_GT(measureTextWidth("Hello, grid", big), measureTextWidth("Hello, grid", font));
    EXPECT_GT(measureTextHeight("", big), measureTextHeight("", font));
}

TEST(TextMeasure, WindowAndMemoryContextsAgree) {
    // Created with new and ended with Destroy, because wxWidgets deletes top-level windows itself
    // once their pending events are done. The frame is never shown; it is here to supply a window
    // context.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "measure", wxPoint(0, 0), wxSize(200, 100));
    const wxFont font = guiFont();
    EXPECT_EQ(measureTextWidth("Quorvantile", font, frame), measureTextWidth("Quorvantile", font, nullptr));
    EXPECT_EQ(measureTextHeight("Quorvantile", font, frame), measureTextHeight("Quorvantile", font, nullptr));
    EXPECT_EQ(measureTextHeight("", font, frame), measureTextHeight("", font, nullptr));
    frame->Destroy();
}

TEST(Column, ZeroWidthIsMeasuredFromTheTitle) {
    // Zero alone means "measure": "Host" gets its text width plus 10, but an empty title gets 64
    // and not 10. A negative width such as -5 is stored as given, which is why -1 can mark the
    // measured case without clashing with an expected width.
    const struct {
        const char* title;
        int width;
        int expected;  // -1: the title's width + 10
    } cases[] = {{"Host", 0, -1}, {"", 0, 64}, {"Host", 80, 80}, {"", 80, 80}, {"Host", -5, -5}};
    for (const auto& c : cases) {
        const wxColumn column(c.title, c.width, 2, true);
        const int expected = c.expected == -1 ? extentOf(c.title, guiFont()).x + 10 : c.expected;
        EXPECT_EQ(column.getWidth(), expected) << c.title << " " << c.width;
        EXPECT_EQ(column.getTitle(), c.title);
        EXPECT_EQ(column.getAlignment(), 2);
        EXPECT_TRUE(column.isSortable());
        // The constructor takes no sort state, so even a sortable column starts at 0.
        EXPECT_EQ(column.getSortType(), 0);
    }
}

TEST(Column, CopiesCarryAllFiveFields) {
    // These values differ from the defaults of a wxColumn (empty title, 64, 0, not sortable), so a
    // field that copying left out would show.
    wxColumn column("Latency", 90, 1, true);
    column.setSortType(1);
    const wxColumn copy(column);
    wxColumn assigned;
    assigned = column;
    // The cast gives both list elements the type const wxColumn*; one object is const and the
    // other is not, and the loop could not deduce a common type from mixed pointers.
    for (const wxColumn* c : {&copy, static_cast<const wxColumn*>(&assigned)}) {
        EXPECT_EQ(c->getTitle(), "Latency");
        EXPECT_EQ(c->getWidth(), 90);
        EXPECT_EQ(c->getAlignment(), 1);
        EXPECT_TRUE(c->isSortable());
        EXPECT_EQ(c->getSortType(), 1);
    }
    column.setWidth(3);  // no minimum here
    EXPECT_EQ(column.getWidth(), 3);
    EXPECT_EQ(copy.getWidth(), 90);
}

TEST(DynamicClasses, AreCreatedByNameWithTheirDefaults) {
    // The class is looked up by its registered name and the result is null for an unknown one. The
    // caller owns the new object, hence the unique_ptr.
    std::unique_ptr<wxObject> column(wxCreateDynamicObject("wxColumn"));
    std::unique_ptr<wxObject> row(wxCreateDynamicObject("wxRow"));
    std::unique_ptr<wxObject> item(wxCreateDynamicObject("wxRowItem"));
    ASSERT_NE(column, nullptr);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(item, nullptr);

    auto* c = wxDynamicCast(column.get(), wxColumn);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getTitle(), "");
    EXPECT_EQ(c->getWidth(), 64);
    EXPECT_EQ(c->getAlignment(), 0);
    EXPECT_FALSE(c->isSortable());

    auto* r = wxDynamicCast(row.get(), wxRow);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getItemCount(), 0u);
    // 16 belongs to a row that was never measured; a row built from an empty list of texts has
    // been measured and is 4 high.
    EXPECT_EQ(r->getHeight(), 16);
    EXPECT_TRUE(r->getKey().StartsWith("row_"));

    auto* i = wxDynamicCast(item.get(), wxRowItem);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->getText(), "");
    EXPECT_EQ(i->getBackground(), *wxWHITE);
    EXPECT_EQ(i->getTextColour(), *wxBLACK);
    EXPECT_EQ(i->getFont(), guiFont());
    EXPECT_FALSE(i->hasBitmap());
    EXPECT_FALSE(i->isExtentValid());
    EXPECT_TRUE(i->IsKindOf(wxCLASSINFO(wxObject)));
}

TEST(Row, HeightIsTheTallestItemPlusFour) {
    const wxFont font = guiFont();
    const int letter = extentOf("W", font).y;
    // An empty cell is taller than one with a letter of the same line height, because its measured
    // height already contains 4 extra pixels.
    const int empty = charHeightOf(font) + 4;

    const wxRow none(texts({}));
    EXPECT_EQ(none.getItemCount(), 0u);
    // With no cells the tallest height is 0, which leaves just the row's own 4 pixels.
    EXPECT_EQ(none.getHeight(), 4);

    const wxRow mixed(texts({"W", ""}));
    EXPECT_EQ(mixed.getItemCount(), 2u);
    // If the font's letters and character height are both 17, the cells measure 17 and 21 and the
    // row becomes 25.
    EXPECT_EQ(mixed.getHeight(), std::max(letter, empty) + 4);

    const wxRow blank(texts({"", "", ""}));
    // Two additions of 4 meet here, one from measuring an empty text and one from the row.
    EXPECT_EQ(blank.getHeight(), charHeightOf(font) + 8);

    wxRow pictured(texts({"a", "b", "c"}));
    pictured.setItemBitmap(wxBitmap(8, 32), 1, true);
    // The picture competes with the texts for the tallest item: 32 + 4 = 36, unless the font's own
    // line is taller than 32.
    EXPECT_EQ(pictured.getHeight(), std::max(36, extentOf("a", font).y + 4));
    // Without remeasuring the height stays until the next measure.
    pictured.setItemBitmap(wxBitmap(8, 50), 2, false);
    EXPECT_EQ(pictured.getHeight(), 36);
    pictured.updateMetrics(nullptr);
    // The 50 pixel picture stored earlier without measuring now counts: 50 + 4.
    EXPECT_EQ(pictured.getHeight(), 54);

    // A font change is never measured by itself.
    wxRow fonts(texts({"Tall"}));
    const int before = fonts.getHeight();
    // setItemFont takes no remeasure flag, unlike the text and bitmap setters, so a caller who
    // needs the new height has to call updateMetrics afterwards.
    fonts.setItemFont(font.Scaled(3.0f), 0);
    EXPECT_EQ(fonts.getHeight(), before);
    fonts.updateMetrics(nullptr);
    EXPECT_GT(fonts.getHeight(), before);
}

TEST(Row, ItemsFromTextsArePlainCells) {
    const wxRow row(texts({"alpha", "beta"}));
    EXPECT_EQ(row.getItemText(0), "alpha");
    EXPECT_EQ(row.getItemText(1), "beta");
    for (std::uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(row.getItemBackground(i), *wxWHITE);
        EXPECT_EQ(row.getItemTextColour(i), *wxBLACK);
        EXPECT_EQ(row.getItemFont(i), guiFont());
        EXPECT_FALSE(row.getItemBitmap(i).IsOk());
        // Building the row measured its height, yet that stores no extent in the cells.
        EXPECT_FALSE(row.isItemExtentValid(i));
    }
}

TEST(Row, OutOfRangeItemsAnswerDefaultsAndIgnoreSetters) {
    wxRow row(texts({"a", "b", "c"}));
    // A marker height: a setter that remeasured in spite of its bad index would replace 99, which
    // the check after the loop would notice.
    row.setHeight(99);
    // 3 is the first index past the end, and 0xFFFFFFFF is what -1 becomes as an unsigned value; a
    // bounds check written as index + 1 would wrap to 0 there.
    for (std::uint32_t index : {3u, 5u, 0xFFFFFFFFu}) {
        row.setItemText("changed", index, true);
        row.setItemBackground(*wxRED, index);
        row.setItemTextColour(*wxRED, index);
        row.setItemFont(guiFont().Scaled(3.0f), index);
        row.setItemBitmap(wxBitmap(4, 40), index, true);
        row.setItemExtent(index, 7, 8);

        EXPECT_EQ(row.getItemText(index), "");
        EXPECT_EQ(row.getItemBackground(index), *wxWHITE);
        EXPECT_EQ(row.getItemTextColour(index), *wxBLACK);
        EXPECT_EQ(row.getItemFont(index), guiFont());
        EXPECT_FALSE(row.getItemBitmap(index).IsOk());
        EXPECT_FALSE(row.isItemExtentValid(index));
        // Starting at -1 proves that the zeros are written: for a bad index getItemExtent sets
        // both outputs instead of leaving them alone.
        int w = -1;
        int h = -1;
        row.getItemExtent(index, w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    EXPECT_EQ(row.getHeight(), 99);  // nothing remeasured
    EXPECT_EQ(row.getItemCount(), 3u);
    EXPECT_EQ(row.getItemText(0), "a");
    EXPECT_EQ(row.getItemText(2), "c");
}

TEST(Row, InRangeSettersChangeOnlyTheirCell) {
    wxRow row(texts({"a", "b"}));
    row.setHeight(99);
    row.setItemText("bb", 1, false);
    EXPECT_EQ(row.getHeight(), 99);
    row.setItemText("bbb", 1, true);
    // Measuring overrides a height given by setHeight, so 99 gives way to the text height plus 4.
    EXPECT_EQ(row.getHeight(), extentOf("bbb", guiFont()).y + 4);
    row.setItemBackground(*wxRED, 1);
    row.setItemTextColour(*wxBLUE, 1);
    row.setItemExtent(0, 30, 12);
    EXPECT_EQ(row.getItemText(1), "bbb");
    EXPECT_EQ(row.getItemBackground(1), *wxRED);
    EXPECT_EQ(row.getItemTextColour(1), *wxBLUE);
    EXPECT_EQ(row.getItemBackground(0), *wxWHITE);
    EXPECT_TRUE(row.isItemExtentValid(0));
    int w = 0;
    int h = 0;
    row.getItemExtent(0, w, h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 12);
}

TEST(Row, ItemListEditing) {
    wxRow row;
    row.addItem("b", false);
    // Inserting at 0 shifts "b" to index 1, which makes index 2 equal to the count for the next
    // call.
    row.insertItem("a", 0, false);
    row.insertItem("c", 2, false);  // at the count: appends
    row.insertItem("x", 9, true);   // beyond the count: nothing
    ASSERT_EQ(row.getItemCount(), 3u);
    EXPECT_EQ(row.getItemText(0), "a");
    EXPECT_EQ(row.getItemText(1), "b");
    EXPECT_EQ(row.getItemText(2), "c");
    EXPECT_EQ(row.getHeight(), 16);  // not measured yet

    row.removeItem(3, true);  // nothing
    EXPECT_EQ(row.getItemCount(), 3u);
    EXPECT_EQ(row.getHeight(), 16);
    // "c" moves from index 2 to 1, and the true flag brings the first measurement, ending the
    // default height of 16.
    row.removeItem(1, true);
    ASSERT_EQ(row.getItemCount(), 2u);
    EXPECT_EQ(row.getItemText(1), "c");
    EXPECT_EQ(row.getHeight(), extentOf("a", guiFont()).y + 4);
    row.addItem("", true);
    EXPECT_EQ(row.getItemCount(), 3u);
    EXPECT_EQ(row.getItemBackground(2), *wxWHITE);
    row.clearItems();
    EXPECT_EQ(row.getItemCount(), 0u);
}

TEST(Row, KeysAreFreshPerRowAndTravelWithCopies) {
    // Read before any row is made, so it is a lower bound for the time inside the keys; the later
    // limit of 2 more seconds allows for the clock ticking over.
    const long long now = static_cast<long long>(std::time(nullptr));
    wxRow first;
    wxRow second(texts({"x"}));
    const wxString a = first.getKey();
    const wxString b = second.getKey();
    ASSERT_TRUE(a.StartsWith("row_"));
    // For a key such as "row_65f0_1a" this keeps "row_65f0", while AfterLast gives the counter
    // "1a", which is 26 in base 16.
    const wxString prefixA = a.BeforeLast('_');
    const wxString prefixB = b.BeforeLast('_');
    unsigned long counterA = 0;
    unsigned long counterB = 0;
    ASSERT_TRUE(a.AfterLast('_').ToULong(&counterA, 16));
    ASSERT_TRUE(b.AfterLast('_').ToULong(&counterB, 16));
    // Both constructors draw from one counter. Only the difference is checked, because rows made
    // earlier in the same process have already advanced it.
    EXPECT_EQ(counterB, counterA + 1);
    // The time part is the current time in hexadecimal, in whole seconds.
    long long seconds = 0;
    // Mid(4) drops the four characters of "row_", and cutting at the next underscore leaves the
    // time digits.
    ASSERT_TRUE(a.Mid(4).BeforeFirst('_').ToLongLong(&seconds, 16));
    EXPECT_GE(seconds, now);
    EXPECT_LE(seconds, now + 2);
    long long secondsB = 0;
    ASSERT_TRUE(b.Mid(4).BeforeFirst('_').ToLongLong(&secondsB, 16));
    // Made in the same second, the keys differ only after the last underscore.
    if (secondsB == seconds) {
        EXPECT_EQ(prefixA, prefixB);
    }
    EXPECT_LE(secondsB - seconds, 1);

    const wxRow copy(second);
    EXPECT_EQ(copy.getKey(), b);
    EXPECT_EQ(copy.getItemText(0), "x");
    EXPECT_EQ(copy.getHeight(), second.getHeight());
    wxRow assigned;
    assigned = second;
    EXPECT_EQ(assigned.getKey(), b);
    // The copy drew no new key, but the default construction of "assigned" used counterB + 1
    // before assignment replaced its key. The next one is thus counterB + 2: after 1a comes 1c, in
    // lower case without padding.
    EXPECT_EQ(wxRow::generateKey().AfterLast('_'), wxString::Format("%lx", counterB + 2 + 0ul));
}

TEST(Row, CopiesAreDeep) {
    wxRow row(texts({"one", "two"}));
    wxRow copy(row);
    // Changes go to the copy and the checks read the source, so cells shared between the two would
    // be caught.
    copy.setItemText("changed", 0, false);
    copy.setItemBackground(*wxRED, 1);
    EXPECT_EQ(row.getItemText(0), "one");
    EXPECT_EQ(row.getItemBackground(1), *wxWHITE);
}

TEST(RowItem, OnlyTextAndFontInvalidateTheExtent) {
    wxRowItem item("text", *wxWHITE, *wxBLACK, guiFont());
    EXPECT_FALSE(item.isExtentValid());
    item.setExtent(40, 14);
    ASSERT_TRUE(item.isExtentValid());
    int w = 0;
    int h = 0;
    item.getExtent(w, h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 14);

    // These three setters leave the size of the text alone, so the stored 40 by 14 remains usable.
    item.setBackground(*wxRED);
    item.setTextColour(*wxBLUE);
    item.setBitmap(wxBitmap(4, 4));
    EXPECT_TRUE(item.isExtentValid());
    EXPECT_TRUE(item.hasBitmap());

    const wxRowItem copy(item);
    EXPECT_TRUE(copy.isExtentValid());
    copy.getExtent(w, h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(copy.getBackground(), *wxRED);
    EXPECT_EQ(copy.getTextColour(), *wxBLUE);
    EXPECT_TRUE(copy.hasBitmap());

    item.setText("other");
    EXPECT_FALSE(item.isExtentValid());
    // Makes the extent valid again first; otherwise the next check would pass on the invalid state
    // left by setText.
    item.setExtent(1, 1);
    item.setFont(guiFont().Bold());
    EXPECT_FALSE(item.isExtentValid());
    item.setExtent(1, 1);
    item.invalidateExtent();
    EXPECT_FALSE(item.isExtentValid());
    // The copy has its own flag, untouched by the changes made to its source.
    EXPECT_TRUE(copy.isExtentValid());
}
