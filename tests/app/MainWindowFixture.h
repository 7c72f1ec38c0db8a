#pragma once
// The pieces the main window's tests build their fixtures from: the parts the
// frame is made of (settings, themes, database, a recording desktop and a
// scripted sensor), opening and closing the frame, sending it menu commands,
// finding its grid and its resume button, the icons of a state, and the
// process-wide translator and target store put back to a known state.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/weakref.h>

#include "app/MainWindow.h"
#include "app/command_ids.h"
#include "app/status_icons.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/Target.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/FakeSensor.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TestEnvironment.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"
#include "ui/toolkit/wxGradientButton.h"

namespace qv::test {

// A target probed on its address given as host name, with TCP services on
// ports from 8000 up.
inline Target targetOf(const std::string& host, const std::vector<std::string>& services = {"svc"},
                       bool enabled = true) {
    Target target;
    target.hostname = host;
    target.ipAddress = host;
    target.enabled = enabled;
    std::uint16_t port = 8000;
    for (const std::string& name : services) target.services.push_back(Service(name, Protocol::TCP, port++, false));
    return target;
}

// The pixels of a picture, for comparing pictures.
inline std::vector<unsigned char> pixelsOf(const wxBitmap& bitmap) {
    const wxImage image = bitmap.ConvertToImage();
    std::vector<unsigned char> pixels(image.GetData(), image.GetData() + image.GetWidth() * image.GetHeight() * 3);
    if (image.HasAlpha()) {
        pixels.insert(pixels.end(), image.GetAlpha(), image.GetAlpha() + image.GetWidth() * image.GetHeight());
    }
    return pixels;
}

inline std::vector<unsigned char> pixelsOf(const wxIcon& icon) {
    wxBitmap bitmap;
    bitmap.CopyFromIcon(icon);
    return pixelsOf(bitmap);
}

// Whether a frame's icons are the pictures of an icon state (1 to 4), at
// each of the five sizes.
inline testing::AssertionResult iconsShowState(const wxFrame& frame, std::int32_t state) {
    const wxIconBundle icons = frame.GetIcons();
    if (icons.GetIconCount() != 5) return testing::AssertionFailure() << icons.GetIconCount() << " icons";
    for (const int size : {16, 24, 32, 48, 64}) {
        const wxIcon icon = icons.GetIconOfExactSize(wxSize(size, size));
        if (!icon.IsOk()) return testing::AssertionFailure() << "no icon of " << size << " pixels";
        if (pixelsOf(icon) != pixelsOf(makeStatusIconBitmap(size, state))) {
            return testing::AssertionFailure() << "the icon of " << size << " pixels is not that of state " << state;
        }
    }
    return testing::AssertionSuccess();
}

// By default a test starts in English with an empty store, a database that
// was never opened and a scripted sensor that answers at once, and ends with
// the frame closed, the store emptied and the shipped languages back.
class MainWindowFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(useShippedLanguages());
        emptyTheStore();
        makeParts();
    }

    void TearDown() override {
        closeWindow();
        emptyTheStore();
        useShippedLanguages();
    }

    static wxString tr(const char* key) { return Translator::instance().translateWx(key); }

    static TargetStore& store() { return TargetStore::instance(); }

    // The languages shipped in the source tree, English chosen; false when
    // English cannot be chosen.
    static bool useShippedLanguages() {
        Translator::instance().loadLanguages(sourceDir() / "lang");
        return Translator::instance().setLanguage("en");
    }

    // The shipped English and a second language "xx" of the given text,
    // loaded from a new folder; the language chosen stays as it was.
    static void useEnglishAnd(const std::string& other) {
        const std::filesystem::path languages = makeTempDir("lang");
        writeFile(languages / "en.lng", readFile(sourceDir() / "lang" / "en.lng"));
        writeFile(languages / "xx.lng", other);
        Translator::instance().loadLanguages(languages);
    }

    static void emptyTheStore() {
        while (!store().targets().empty()) store().removeTarget(0);
    }

    // Leaves the process's store empty and without a file.
    static void detachTheStore() { store().setDatabase(std::make_shared<DatabaseManager>()); }

    // New settings, themes, desktop and sensor; a database that was never
    // opened (as after a failed open) unless the test has one already.
    void makeParts() {
        if (!database) database = std::make_shared<DatabaseManager>();
        config = std::make_shared<AppConfig>();
        themes = std::make_shared<ThemeManager>();
        desktop = std::make_shared<FakeDesktopServices>();
        sensor = std::make_shared<FakeSensor>();
    }

    // A database file in a new temporary folder, opened and initialised.
    void openDatabaseFile(const std::string& stem) {
        folder = makeTempDir(stem);
        databasePath = folder / "quorvantile.db";
        database = std::make_shared<DatabaseManager>();
        ASSERT_TRUE(database->open(databasePath.string()));
        ASSERT_TRUE(database->initialize());
    }

    // The scripted sensor and two probe workers.
    MainWindowSeams seams() const {
        MainWindowSeams out;
        out.sensor = sensor;
        out.probeWorkers = 2;
        return out;
    }

    MainWindow& openWindow(const MainWindowSeams& with) {
        window = new MainWindow(tr("app.window_title"), themes, config, database, desktop, with);
        return *window;
    }
    MainWindow& openWindow() { return openWindow(seams()); }

    // Destroys the frame the way the toolkit does after an accepted close.
    void closeWindow() {
        if (window == nullptr) return;
        wxWeakRef<wxWindow> watch(window.get());
        window->Destroy();
        EXPECT_TRUE(pumpUntil([&] { return watch.get() == nullptr; }));
        window = nullptr;
    }

    // A menu command, as the menu bar sends it to the frame; returns once the
    // dialogs it opens have closed.
    void command(int id) { command(*window, id); }
    static void command(wxWindow& target, int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(&target);
        target.ProcessWindowEvent(event);
    }

    // The grid, found by its id as any window finds a child, and the data
    // source it shows; null before the frame is open.
    wxCellView* grid() const {
        return window != nullptr ? dynamic_cast<wxCellView*>(window->FindWindow(qv::kIdGrid)) : nullptr;
    }
    wxCellViewDefaultDataSource* gridSource() const {
        wxCellView* found = grid();
        return found != nullptr ? dynamic_cast<wxCellViewDefaultDataSource*>(found->getDataSource()) : nullptr;
    }
    // The paused banner's resume button, found by its id.
    wxGradientButton* resumeButton() const {
        return window != nullptr ? dynamic_cast<wxGradientButton*>(window->FindWindow(qv::kIdResume)) : nullptr;
    }
    // The target index of every grid row, as the commands find it (-1 for a
    // group header).
    std::vector<std::int32_t> rowMap() const {
        std::vector<std::int32_t> map;
        const std::uint32_t rows = gridSource() != nullptr ? gridSource()->getRowCount() : 0;
        for (std::uint32_t row = 0; row < rows; ++row) {
            map.push_back(window->targetIndexForRow(static_cast<std::int32_t>(row)));
        }
        return map;
    }

    std::filesystem::path folder;        // of the database file, when the test has one
    std::filesystem::path databasePath;  // empty without a file
    std::shared_ptr<AppConfig> config;
    std::shared_ptr<ThemeManager> themes;
    std::shared_ptr<DatabaseManager> database;
    std::shared_ptr<FakeDesktopServices> desktop;
    std::shared_ptr<FakeSensor> sensor;
    wxWeakRef<MainWindow> window;
};

}  // namespace qv::test
