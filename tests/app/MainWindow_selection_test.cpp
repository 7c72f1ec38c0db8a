// ctest-labels: gui
// The row the grid shows selected is the row the commands on the selected
// target act on: Edit host, Delete host (tools and menu items) and View
// statistics (menu item) are enabled exactly when that row is a target's,
// also when the selection changed without a selection event: the grid taking
// the focus (which selects its first row silently), a click on the row it
// chose, a rebuild that puts a group header where the selection is, and a
// sort by the header. Real focus, real clicks, under Xvfb.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "app/MainWindow.h"
#include "app/command_ids.h"
#include "core/AppConfig.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/MainWindowInspector.h"
#include "tests/support/GuiTest.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewHeader.h"

// Xlib's macros (None, Status, ...) after every other header.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "tests/app/DesktopInput.h"

using namespace std::chrono_literals;
using qv::test::pumpUntil;
using qv::test::targetOf;

namespace {

constexpr auto kTimeout = 10s;

Target grouped(const std::string& host, const std::string& group) {
    Target target = targetOf(host);
    target.group = group;
    return target;
}

class MainWindowSelectionTest : public qv::test::MainWindowFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MainWindowFixture::SetUp());
        // No results: the cells keep their texts while the test clicks.
        sensor->hold();
    }

    void TearDown() override {
        sensor->release();
        MainWindowFixture::TearDown();
    }

    wxCellView* grid() { return MainWindowInspector::grid(*window); }

    void show() {
        ASSERT_TRUE(qv::test::showAndWait(window.get()));
        ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_window(window->GetHandle()) != nullptr; }, kTimeout));
    }

    // Gives the frame the keyboard, as a window manager does when the user
    // picks it; the frame hands it on to the grid, its first control.
    void focusTheFrame() {
        qv::test::DesktopInput input;
        ASSERT_TRUE(input.ok());
        input.focus(gdk_x11_window_get_xid(gtk_widget_get_window(window->GetHandle())));
        ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == grid(); }, kTimeout))
            << "the grid never took the focus";
    }

    // A real left click at a client point of a window of the frame, waited
    // for until the grid or header has handled it.
    void clickAt(wxWindow* target, const wxPoint& client) {
        int ups = 0;
        auto count = [&](wxMouseEvent& event) {
            ++ups;
            event.Skip();
        };
        target->Bind(wxEVT_LEFT_UP, count);
        const wxPoint screen = target->ClientToScreen(client);
        simulator.MouseMove(screen);
        ASSERT_TRUE(pumpUntil([&] { return wxGetMousePosition() == screen; }, kTimeout));
        simulator.MouseClick(wxMOUSE_BTN_LEFT);
        const bool arrived = pumpUntil([&] { return ups > 0; }, kTimeout);
        target->Unbind(wxEVT_LEFT_UP, count);
        ASSERT_TRUE(arrived) << "the click did not arrive";
        qv::test::pumpEvents();
    }

    // The middle of a grid row's host cell.
    wxPoint rowPoint(int row) {
        int y = grid()->getHeaderHeight() + 1;
        for (int k = 0; k < row; ++k) y += grid()->getRowHeight(static_cast<std::uint32_t>(k)) - 1;
        return wxPoint(grid()->getColumnWidth(0) / 2, y + grid()->getRowHeight(static_cast<std::uint32_t>(row)) / 2);
    }

    struct CommandState {
        bool editTool = false;
        bool deleteTool = false;
        bool editItem = false;
        bool deleteItem = false;
        bool statisticsItem = false;
        bool allAre(bool enabled) const {
            return editTool == enabled && deleteTool == enabled && editItem == enabled && deleteItem == enabled &&
                   statisticsItem == enabled;
        }
    };

    CommandState commands() {
        CommandState state;
        wxToolBar* tools = window->GetToolBar();
        wxMenuBar* menus = window->GetMenuBar();
        state.editTool = tools->GetToolEnabled(qv::kIdEditHost);
        state.deleteTool = tools->GetToolEnabled(qv::kIdDeleteHost);
        state.editItem = menus->IsEnabled(qv::kIdEditHost);
        state.deleteItem = menus->IsEnabled(qv::kIdDeleteHost);
        state.statisticsItem = menus->IsEnabled(qv::kIdViewStatistics);
        return state;
    }

    // The host the commands would act on: the target of the selected row,
    // empty for a header row or no selection.
    std::string commandTarget() {
        const std::int32_t index = window->targetIndexForRow(grid()->getSelectedRow());
        return index >= 0 ? store().targetAt(static_cast<std::size_t>(index)).hostname : std::string();
    }

    // Waits until the commands are enabled (or disabled) and checks that the
    // row drawn selected is the one they act on.
    void expectCommandsFollowTheSelection(bool enabled, const std::string& host) {
        const bool settled = pumpUntil([&] { return commands().allAre(enabled); }, kTimeout);
        const CommandState state = commands();
        EXPECT_TRUE(settled) << "edit tool " << state.editTool << ", delete tool " << state.deleteTool << ", edit item "
                             << state.editItem << ", delete item " << state.deleteItem << ", statistics item "
                             << state.statisticsItem << "; selected row " << grid()->getSelectedRow()
                             << ", expected all " << enabled;
        EXPECT_EQ(commandTarget(), host);
        if (!host.empty()) {
            EXPECT_EQ(grid()->getCellText(static_cast<std::uint32_t>(grid()->getSelectedRow()), 0).utf8_string(), host)
                << "the row drawn selected is not the commands' target";
        }
    }

    wxUIActionSimulator simulator;
};

TEST_F(MainWindowSelectionTest, TheFocusSelectsTheFirstTargetAndEnablesItsCommands) {
    store().addTarget(targetOf("only.example"));
    openWindow();
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(focusTheFrame());
    ASSERT_EQ(grid()->getSelectedRow(), 0) << "gaining the focus selects the first row";
    expectCommandsFollowTheSelection(true, "only.example");
}

TEST_F(MainWindowSelectionTest, AClickOnTheRowTheFocusSelectedKeepsItsCommandsEnabled) {
    store().addTarget(targetOf("only.example"));
    openWindow();
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(focusTheFrame());
    ASSERT_NO_FATAL_FAILURE(clickAt(grid(), rowPoint(0)));
    EXPECT_EQ(grid()->getSelectedRow(), 0);
    expectCommandsFollowTheSelection(true, "only.example");
}

TEST_F(MainWindowSelectionTest, AGroupHeaderTakenByTheFocusLeavesTheCommandsDisabledUntilATargetIsClicked) {
    config->setShowGroups(true);
    store().addTarget(grouped("one.example", "lab"));
    openWindow();
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(focusTheFrame());
    ASSERT_EQ(grid()->getSelectedRow(), 0);
    expectCommandsFollowTheSelection(false, "");

    ASSERT_NO_FATAL_FAILURE(clickAt(grid(), rowPoint(1)));
    expectCommandsFollowTheSelection(true, "one.example");
}

TEST_F(MainWindowSelectionTest, ARebuildThatPutsAHeaderUnderTheSelectionDisablesTheCommands) {
    config->setShowGroups(false);
    store().addTarget(grouped("one.example", "lab"));
    openWindow();
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(focusTheFrame());
    expectCommandsFollowTheSelection(true, "one.example");

    // The groups shown (as the preferences do): row 0 is now the header.
    config->setShowGroups(true);
    window->refreshGrid(true);
    ASSERT_EQ(grid()->getSelectedRow(), 0);
    expectCommandsFollowTheSelection(false, "");
}

TEST_F(MainWindowSelectionTest, ASortByTheHeaderKeepsTheCommandsOnTheRowShownSelected) {
    config->setShowGroups(false);
    store().addTarget(targetOf("b.example"));
    store().addTarget(targetOf("a.example"));
    openWindow();
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(focusTheFrame());
    expectCommandsFollowTheSelection(true, "b.example");

    // The host column's title: the rows sort ascending, and the first row,
    // still selected, is now the other target.
    wxWindow* header = grid()->FindWindow("wxcellviewheader");
    ASSERT_NE(header, nullptr);
    const int sorted = MainWindowInspector::sortOrder(*window);
    ASSERT_NO_FATAL_FAILURE(clickAt(header, wxPoint(grid()->getColumnWidth(0) / 2, grid()->getHeaderHeight() / 2)));
    ASSERT_TRUE(pumpUntil([&] { return MainWindowInspector::sortOrder(*window) != sorted; }, kTimeout));
    ASSERT_EQ(grid()->getCellText(0, 0).utf8_string(), "a.example");
    expectCommandsFollowTheSelection(
        true, grid()->getCellText(static_cast<std::uint32_t>(grid()->getSelectedRow()), 0).utf8_string());
}

}  // namespace
