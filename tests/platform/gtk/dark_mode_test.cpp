// ctest-labels: gui
// The desktop's colour scheme through GSettings (and its absence), the
// application's dark preference, and the dark variant of a real X window.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/gtk/dark_mode.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XWindowProperty.h"

namespace {

// Reads GTK's own setting back, to see what followDesktopDarkMode did to it. The property is
// written as a gboolean, which is an int, so a bool must not be passed here.
bool applicationPrefersDark() {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark != FALSE;
}

// The desktop interface settings of the system's schemas. The tests run on
// GSettings' in-memory backend, so writes stay in this process.
class DesktopScheme : public testing::Test {
protected:
    void SetUp() override {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        ASSERT_NE(source, nullptr) << "the gsettings-desktop-schemas package is missing";
        GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
        ASSERT_NE(schema, nullptr) << "the gsettings-desktop-schemas package is missing";
        g_settings_schema_unref(schema);
        settings = g_settings_new("org.gnome.desktop.interface");
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
    }
    void TearDown() override {
        if (settings != nullptr) {
            g_settings_reset(settings, "color-scheme");
            g_object_unref(settings);
        }
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
    }
    void setScheme(const char* scheme) { ASSERT_TRUE(g_settings_set_string(settings, "color-scheme", scheme)); }
    GSettings* settings = nullptr;
};

TEST_F(DesktopScheme, ReadsTheDefaultScheme) {
    EXPECT_EQ(qv::platform::desktopColourScheme(), "default");
    EXPECT_FALSE(qv::platform::followDesktopDarkMode());
    EXPECT_FALSE(applicationPrefersDark());
}

TEST_F(DesktopScheme, PreferDarkSwitchesOnGtksDarkVariant) {
    setScheme("prefer-dark");
    EXPECT_EQ(qv::platform::desktopColourScheme(), "prefer-dark");
    EXPECT_TRUE(qv::platform::followDesktopDarkMode());
    EXPECT_TRUE(applicationPrefersDark());
}

// A light desktop counts as "do not follow": the result is false and the GTK preference stays as
// SetUp left it.
TEST_F(DesktopScheme, PreferLightLeavesTheApplicationAlone) {
    setScheme("prefer-light");
    EXPECT_EQ(qv::platform::desktopColourScheme(), "prefer-light");
    EXPECT_FALSE(qv::platform::followDesktopDarkMode());
    EXPECT_FALSE(applicationPrefersDark());
}

// A schema source of our own, compiled from the given schema text.
class OwnSchemas : public testing::Test {
protected:
    GSettingsSchemaSource* compile(const std::string& schemaXml) {
        const std::filesystem::path dir = qv::test::makeTempDir("schemas");
        if (!schemaXml.empty()) qv::test::writeFile(dir / "test.gschema.xml", schemaXml);
        const std::string command = "glib-compile-schemas " + dir.string();
        if (std::system(command.c_str()) != 0) return nullptr;
        GError* error = nullptr;
        source = g_settings_schema_source_new_from_directory(dir.c_str(), nullptr, TRUE, &error);
        if (error != nullptr) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        return source;
    }
    void TearDown() override {
        if (source != nullptr) g_settings_schema_source_unref(source);
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
    }
    GSettingsSchemaSource* source = nullptr;
};

// Uses the id and path of the real desktop schema, so the tests differ only in the keys they pass
// in.
std::string interfaceSchema(const std::string& keys) {
    return "<schemalist><schema id=\"org.gnome.desktop.interface\" "
           "path=\"/org/gnome/desktop/interface/\">" +
           keys + "</schema></schemalist>";
}

TEST_F(OwnSchemas, NoSourceMeansNoScheme) {
    EXPECT_EQ(qv::platform::desktopColourScheme(nullptr), "");
    EXPECT_FALSE(qv::platform::followDesktopDarkMode(nullptr));
}

TEST_F(OwnSchemas, MissingSchemaMeansNoScheme) {
    // The key exists and says dark, but under another schema id, so it must not be picked up.
    GSettingsSchemaSource* own = compile(
        "<schemalist><schema id=\"org.example.other\" path=\"/org/example/other/\">"
        "<key name=\"color-scheme\" type=\"s\"><default>'prefer-dark'</default></key>"
        "</schema></schemalist>");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(qv::platform::desktopColourScheme(own), "");
    EXPECT_FALSE(qv::platform::followDesktopDarkMode(own));
    EXPECT_FALSE(applicationPrefersDark());
}

TEST_F(OwnSchemas, OlderDesktopWithoutTheKeyMeansNoScheme) {
    GSettingsSchemaSource* own =
        compile(interfaceSchema("<key name=\"gtk-theme\" type=\"s\"><default>'Adwaita'</default></key>"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(qv::platform::desktopColourScheme(own), "");
}

TEST_F(OwnSchemas, KeyOfAnotherTypeMeansNoScheme) {
    GSettingsSchemaSource* own =
        compile(interfaceSchema("<key name=\"color-scheme\" type=\"b\"><default>true</default></key>"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(qv::platform::desktopColourScheme(own), "");
}

TEST_F(OwnSchemas, PlainTextKeyIsRead) {
    GSettingsSchemaSource* own =
        compile(interfaceSchema("<key name=\"color-scheme\" type=\"s\"><default>'prefer-dark'</default></key>"));
    ASSERT_NE(own, nullptr);
    // Nothing has written the key at this path: the schema's default applies.
    EXPECT_EQ(qv::platform::desktopColourScheme(own), "prefer-dark");
    EXPECT_TRUE(qv::platform::followDesktopDarkMode(own));
    EXPECT_TRUE(applicationPrefersDark());
}

// A plain GTK top-level window, shown and realised.
struct ShownWindow {
    // Showing realises the window, so it has an X window on return; the tests still wait until it
    // is mapped.
    ShownWindow() {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        label = gtk_label_new("dark");
        gtk_container_add(GTK_CONTAINER(window), label);
        gtk_widget_show_all(window);
    }
    // Destroying the window destroys the label inside it too.
    ~ShownWindow() { gtk_widget_destroy(window); }
    GtkWidget* window;
    GtkWidget* label;
};

TEST(WindowDarkVariant, SetsTheThemeVariantOfTheXWindow) {
    ShownWindow shown;
    ASSERT_TRUE(qv::test::pumpUntil([&] { return gtk_widget_get_mapped(shown.window); }));
    ASSERT_TRUE(qv::platform::setWindowDarkVariant(shown.window, true));
    EXPECT_EQ(qv::test::themeVariantOf(shown.window), "dark");
    ASSERT_TRUE(qv::platform::setWindowDarkVariant(shown.window, false));
    // Switching back writes "light" explicitly; the property is not just removed.
    EXPECT_EQ(qv::test::themeVariantOf(shown.window), "light");
}

TEST(WindowDarkVariant, AChildWidgetReachesItsTopLevelWindow) {
    ShownWindow shown;
    ASSERT_TRUE(qv::test::pumpUntil([&] { return gtk_widget_get_mapped(shown.window); }));
    // The label is not a top-level window, so the variant has to end up on the window that
    // contains it.
    ASSERT_TRUE(qv::platform::setWindowDarkVariant(shown.label, true));
    EXPECT_EQ(qv::test::themeVariantOf(shown.window), "dark");
}

TEST(WindowDarkVariant, NullOrUnrealisedWindowsAreLeftAlone) {
    EXPECT_FALSE(qv::platform::setWindowDarkVariant(nullptr, true));
    // Never shown, so it has no X window yet that could carry the property.
    GtkWidget* hidden = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    EXPECT_FALSE(qv::platform::setWindowDarkVariant(hidden, true));
    // The call must not realise the window as a side effect.
    EXPECT_EQ(gtk_widget_get_window(hidden), nullptr);
    // GTK itself holds a reference to top-level windows, so this one has to be destroyed
    // explicitly.
    gtk_widget_destroy(hidden);
}

}  // namespace
