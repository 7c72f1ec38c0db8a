#pragma once
// Shared set-up of the grid's window tests: a frame with one grid and its
// data source, a log of the grid's events, real pointer and key input with
// waits for its arrival, and pixel read-back (painted into memory or read
// from the screen).

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "tests/support/GuiTest.h"
#include "ui/toolkit/system_colour.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"
#include "ui/toolkit/wxCellViewHeader.h"

// Test messages show colours as "#rrggbb".
inline void PrintTo(const wxColour& colour, std::ostream* out) { *out << qv::test::colourText(colour); }
inline void PrintTo(const wxString& text, std::ostream* out) { *out << '"' << text.utf8_string() << '"'; }

namespace qv::test {

inline wxArrayString texts(std::initializer_list<wxString> list) {
    wxArrayString result;
    for (const wxString& text : list) result.Add(text);
    return result;
}

inline wxColour sys(wxSystemColour index) { return qv::opaqueSystemColour(index); }

// Every grid event in the order it was handled, with its payload.
struct Recorded {
    wxEventType type;
    int value;
    int id;
    wxObject* object;
    wxPoint position;  // context menu only, in screen coordinates
};

class EventLog {
public:
    void attach(wxCellView* grid) {
        for (wxEventType type : {wxEVT_CELLVIEW_SELECTION_CHANGED, wxEVT_CELLVIEW_ROW_ACTIVATED,
                                 wxEVT_CELLVIEW_HOVER_CHANGED, wxEVT_CELLVIEW_COLUMN_SORTED}) {
            grid->Bind(wxEventTypeTag<wxCommandEvent>(type), [this](wxCommandEvent& event) {
                entries.push_back(
                    {event.GetEventType(), event.GetInt(), event.GetId(), event.GetEventObject(), wxDefaultPosition});
            });
        }
        grid->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
            entries.push_back({event.GetEventType(), 0, event.GetId(), event.GetEventObject(), event.GetPosition()});
        });
    }
    int count(wxEventType type) const {
        int n = 0;
        for (const Recorded& entry : entries) n += entry.type == type ? 1 : 0;
        return n;
    }
    std::vector<int> values(wxEventType type) const {
        std::vector<int> result;
        for (const Recorded& entry : entries) {
            if (entry.type == type) result.push_back(entry.value);
        }
        return result;
    }
    // The event types in order, hover events left out.
    std::vector<wxEventType> types() const {
        std::vector<wxEventType> result;
        for (const Recorded& entry : entries) {
            if (entry.type != wxEVT_CELLVIEW_HOVER_CHANGED) result.push_back(entry.type);
        }
        return result;
    }
    // The last event of a type; fails the test when there is none.
    Recorded last(wxEventType type) const {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->type == type) return *it;
        }
        ADD_FAILURE() << "no event of type " << type;
        return Recorded{type, -99, -99, nullptr, wxDefaultPosition};
    }
    void clear() { entries.clear(); }

    std::vector<Recorded> entries;
};

// Counts the input events that reach a window; bound dynamically, so a
// count has gone up only after the window's own handler has run too.
class InputProbe {
public:
    void attach(wxWindow* window) {
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                                 wxEVT_MOTION, wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW, wxEVT_MOUSEWHEEL}) {
            window->Bind(wxEventTypeTag<wxMouseEvent>(type), [this](wxMouseEvent& event) {
                ++counts[event.GetEventType()];
                last = event.GetPosition();
                event.Skip();
            });
        }
        for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_CHAR}) {
            window->Bind(wxEventTypeTag<wxKeyEvent>(type), [this](wxKeyEvent& event) {
                ++counts[event.GetEventType()];
                event.Skip();
            });
        }
        window->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
            ++counts[wxEVT_SET_FOCUS];
            event.Skip();
        });
        window->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
            ++counts[wxEVT_KILL_FOCUS];
            event.Skip();
        });
    }
    int count(wxEventType type) const {
        const auto it = counts.find(type);
        return it == counts.end() ? 0 : it->second;
    }

    std::map<wxEventType, int> counts;
    wxPoint last;
};

class GridTest : public testing::Test {
protected:
    static constexpr int kGridId = 2006;

    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(0, 0), wxSize(400, 300));
        grid = new wxCellView(frame, kGridId, wxDefaultPosition, wxDefaultSize, 1);
        source = new wxCellViewDefaultDataSource();
        header = dynamic_cast<wxCellViewHeader*>(grid->FindWindow("wxcellviewheader"));
        log.attach(grid);
        gridInput.attach(grid);
        if (header != nullptr) headerInput.attach(header);
    }

    void TearDown() override {
        // The window that owns a data source deletes it; the grid never does.
        frame->Destroy();
        qv::test::pumpEvents();
        delete source;
    }

    // Columns of fixed widths (100, 80, 60) and n rows "host<i>", the last
    // column numeric; then the source is attached.
    void fill(int rows, bool attach = true) {
        source->addColumn(wxColumn("Host", 100, 0, true));
        source->addColumn(wxColumn("Service", 80, 0, false));
        wxColumn latency("Latency", 60, 1, true);
        latency.setSortType(1);
        source->addColumn(latency);
        for (int i = 0; i < rows; ++i) {
            source->addRow(texts({wxString::Format("host%02d", i), "tcp", wxString::Format("%d", (i * 7) % 13)}));
        }
        if (attach) grid->setDataSource(source);
    }

    // Shows the frame, which gives the grid the focus. Gaining the focus
    // selects the first cell; unless kept, that selection is cleared again
    // (the focus stays) and the log starts empty.
    void show(bool keepFirstSelection = false) {
        ASSERT_TRUE(qv::test::showAndWait(frame));
        focusGrid();
        if (!keepFirstSelection) grid->selectRowByKey("");
        qv::test::pumpEvents();
        log.clear();
    }

    // Gives the grid the keyboard focus and waits for its focus event.
    void focusGrid() {
        if (wxWindow::FindFocus() == grid && gridInput.count(wxEVT_SET_FOCUS) > 0) return;
        const int before = gridInput.count(wxEVT_SET_FOCUS);
        grid->SetFocus();
        ASSERT_TRUE(qv::test::pumpUntil([&] { return gridInput.count(wxEVT_SET_FOCUS) > before; }));
        ASSERT_EQ(wxWindow::FindFocus(), grid);
    }

    // Real pointer input at client points of a window (the grid by default).
    // Waits until the window has seen the motion (when the pointer moved).
    void moveTo(wxPoint client, wxWindow* window = nullptr) {
        if (window == nullptr) window = grid;
        InputProbe& probe = window == grid ? gridInput : headerInput;
        const wxPoint screen = window->ClientToScreen(client);
        const bool moves = wxGetMousePosition() != screen;
        const int motions = probe.count(wxEVT_MOTION);
        sim.MouseMove(screen);
        ASSERT_TRUE(qv::test::pumpUntil([&] { return wxGetMousePosition() == screen; }));
        if (moves) {
            ASSERT_TRUE(qv::test::pumpUntil([&] {
                return probe.count(wxEVT_MOTION) > motions && probe.last == client;
            })) << "no motion at "
                << client.x << "," << client.y;
        }
        qv::test::pumpEvents();
    }
    void waitFor(const InputProbe& probe, wxEventType type, int atLeast) {
        ASSERT_TRUE(qv::test::pumpUntil([&] { return probe.count(type) >= atLeast; }))
            << "input event " << type << " did not arrive";
        qv::test::pumpEvents();
    }
    void click(wxPoint client, wxWindow* window = nullptr) {
        if (window == nullptr) window = grid;
        InputProbe& probe = window == grid ? gridInput : headerInput;
        moveTo(client, window);
        const int ups = probe.count(wxEVT_LEFT_UP);
        sim.MouseClick(wxMOUSE_BTN_LEFT);
        waitFor(probe, wxEVT_LEFT_UP, ups + 1);
    }
    void doubleClick(wxPoint client, wxWindow* window = nullptr) {
        if (window == nullptr) window = grid;
        InputProbe& probe = window == grid ? gridInput : headerInput;
        moveTo(client, window);
        const int clicks = probe.count(wxEVT_LEFT_DCLICK);
        sim.MouseDblClick(wxMOUSE_BTN_LEFT);
        waitFor(probe, wxEVT_LEFT_DCLICK, clicks + 1);
        waitFor(probe, wxEVT_LEFT_UP, probe.count(wxEVT_LEFT_UP));
    }
    void rightClick(wxPoint client, wxWindow* window = nullptr) {
        if (window == nullptr) window = grid;
        InputProbe& probe = window == grid ? gridInput : headerInput;
        moveTo(client, window);
        const int ups = probe.count(wxEVT_RIGHT_UP);
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        waitFor(probe, wxEVT_RIGHT_UP, ups + 1);
    }
    void press(int key) {
        const int downs = gridInput.count(wxEVT_KEY_DOWN);
        sim.Char(key);
        waitFor(gridInput, wxEVT_KEY_DOWN, downs + 1);
    }

    // What the grid paints, drawn into memory at its current scroll position.
    wxImage render() {
        const wxSize size = grid->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            grid->PrepareDC(dc);
            grid->paintContents(dc);
        }
        return bitmap.ConvertToImage();
    }
    wxImage renderHeader() {
        const wxSize size = header->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            header->paintContents(dc);
        }
        return bitmap.ConvertToImage();
    }
    // What the screen shows of the grid's client area, header included.
    wxImage capture() {
        grid->Refresh();
        grid->Update();
        qv::test::pumpEvents();
        return qv::test::captureWindow(grid);
    }

    // Client y of row r's first painted line, with the grid unscrolled.
    int rowTop(int r) const {
        int y = grid->getHeaderHeight() + 1;
        for (int k = 0; k < r; ++k) y += grid->getRowHeight(static_cast<std::uint32_t>(k)) - 1;
        return y;
    }
    // A point well inside cell (r, c), unscrolled.
    wxPoint cellPoint(int r, int c) const {
        int x = 0;
        for (int k = 0; k < c; ++k) x += grid->getColumnWidth(static_cast<std::uint32_t>(k));
        return wxPoint(x + grid->getColumnWidth(static_cast<std::uint32_t>(c)) / 2,
                       rowTop(r) + grid->getRowHeight(static_cast<std::uint32_t>(r)) / 2);
    }

    wxFrame* frame = nullptr;
    wxCellView* grid = nullptr;
    wxCellViewHeader* header = nullptr;
    wxCellViewDefaultDataSource* source = nullptr;
    EventLog log;
    InputProbe gridInput;
    InputProbe headerInput;
    wxUIActionSimulator sim;
};

}  // namespace qv::test
