// ctest-labels: gui
// The add target dialog as the first window of a session under a window
// manager. The toolkit learns the size of a window's frame only from the
// window manager, after the first window has fitted itself: the dialog then
// shows inside a frame it did not count in, and must still give every
// control at least the room the control needs. (Later windows have the
// frame's size from the first one; this process shows only this dialog.)
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

#include "core/DatabaseManager.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/FrameExtentsWindowManager.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/TestEnvironment.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/windows/AddTargetWindow.h"

namespace {

// GTK's own minimum width of a native control, which it warns about when a
// control is given less.
int nativeMinimumWidth(wxWindow* window) {
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_width(window->GetHandle(), &minimum, &natural);
    return minimum;
}

void collectSpins(wxWindow* window, std::vector<wxSpinCtrl*>& out) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* spin = dynamic_cast<wxSpinCtrl*>(child)) out.push_back(spin);
        collectSpins(child, out);
    }
}

// Standard error into a file while it lives: what GTK prints there.
class CapturedStandardError {
public:
    explicit CapturedStandardError(const std::filesystem::path& file) : path(file), saved(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        std::FILE* target = std::fopen(path.c_str(), "w");
        if (target != nullptr) {
            ::dup2(::fileno(target), STDERR_FILENO);
            std::fclose(target);
        }
    }
    ~CapturedStandardError() { restore(); }

    std::string text() {
        restore();
        return qv::test::readFile(path);
    }

private:
    void restore() {
        if (saved < 0) return;
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        saved = -1;
    }

    std::filesystem::path path;
    int saved;
};

TEST(AddTargetWindowFirstShow, UnderAWindowManagerEveryControlKeepsItsRoom) {
    qv::test::FrameExtentsWindowManager manager;
    std::string error;
    ASSERT_TRUE(manager.start(error)) << error;

    Translator::instance().loadLanguages(qv::test::sourceDir() / "lang");
    ASSERT_TRUE(Translator::instance().setLanguage("en"));
    TargetStore::instance().setDatabase(std::make_shared<DatabaseManager>());
    auto themes = std::make_shared<ThemeManager>();
    auto desktop = std::make_shared<qv::test::FakeDesktopServices>();

    CapturedStandardError captured(qv::test::makeTempDir("first-show") / "stderr.txt");
    struct Seen {
        wxSize client;
        wxSize content;
        std::vector<std::pair<int, int>> spins;  // width given, GTK's minimum
    };
    Seen seen;
    qv::test::ModalResponder<AddTargetWindow> responder([&](AddTargetWindow& dialog) {
        // Once the frame is known, the dialog is on the screen and GTK has
        // placed its controls where the dialog laid them out.
        if (manager.answered() == 0 || !gtk_widget_get_mapped(dialog.GetHandle())) return false;
        std::vector<wxSpinCtrl*> spins;
        collectSpins(&dialog, spins);
        for (wxSpinCtrl* spin : spins) {
            if (gtk_widget_get_allocated_width(spin->GetHandle()) != spin->GetSize().x) return false;
        }
        seen.client = dialog.GetClientSize();
        seen.content = dialog.GetSizer()->GetMinSize();
        for (wxSpinCtrl* spin : spins) seen.spins.emplace_back(spin->GetSize().x, nativeMinimumWidth(spin));
        dialog.EndModal(wxID_CANCEL);
        return true;
    });
    {
        AddTargetWindow dialog(nullptr, themes, desktop);
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    const std::string printed = captured.text();

    EXPECT_GE(manager.answered(), 1) << "the dialog did not wait for its frame";
    EXPECT_GE(seen.client.x, seen.content.x) << "the content is wider than the room inside the frame";
    EXPECT_GE(seen.client.y, seen.content.y) << "the content is taller than the room inside the frame";
    ASSERT_EQ(seen.spins.size(), 1u);
    EXPECT_GE(seen.spins[0].first, seen.spins[0].second) << "the period spin control is narrower than GTK's minimum";
    EXPECT_EQ(printed.find("Gtk-CRITICAL"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Gtk-WARNING"), std::string::npos) << printed;

    TargetStore::instance().setDatabase(std::make_shared<DatabaseManager>());
}

}  // namespace
