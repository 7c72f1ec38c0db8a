// ctest-labels: gui
// Bold GTK labels through their own text attributes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/gtk/label_attributes.h"
#include "tests/support/GuiTest.h"

namespace {

// The label's text width in Pango units, as it would draw it.
int textWidth(GtkWidget* label) {
    int width = 0;
    pango_layout_get_size(gtk_label_get_layout(GTK_LABEL(label)), &width, nullptr);
    return width;
}

// The weight the label's attributes give its first character, or -1.
int weightOf(GtkWidget* label) {
    PangoAttrList* attributes = gtk_label_get_attributes(GTK_LABEL(label));
    if (attributes == nullptr) return -1;
    PangoAttrIterator* at = pango_attr_list_get_iterator(attributes);
    const PangoAttribute* weight = pango_attr_iterator_get(at, PANGO_ATTR_WEIGHT);
    const int value = weight != nullptr ? reinterpret_cast<const PangoAttrInt*>(weight)->value : -1;
    pango_attr_iterator_destroy(at);
    return value;
}

TEST(LabelBold, DrawsTheWholeTextBoldAndKeepsItForANewText) {
    GtkWidget* plain = g_object_ref_sink(gtk_label_new("Recent checks"));
    GtkWidget* bold = g_object_ref_sink(gtk_label_new("Recent checks"));
    ASSERT_TRUE(qv::platform::setLabelBold(bold));
    EXPECT_EQ(weightOf(bold), PANGO_WEIGHT_BOLD);
    EXPECT_GT(textWidth(bold), textWidth(plain));

    gtk_label_set_text(GTK_LABEL(plain), "Host: a much longer name");
    gtk_label_set_text(GTK_LABEL(bold), "Host: a much longer name");
    EXPECT_EQ(weightOf(bold), PANGO_WEIGHT_BOLD);
    EXPECT_GT(textWidth(bold), textWidth(plain));
    g_object_unref(plain);
    g_object_unref(bold);
}

TEST(LabelBold, NullOrOtherWidgetsAreLeftAlone) {
    EXPECT_FALSE(qv::platform::setLabelBold(nullptr));
    GtkWidget* button = g_object_ref_sink(gtk_button_new_with_label("Close"));
    EXPECT_FALSE(qv::platform::setLabelBold(button));
    g_object_unref(button);
}

}  // namespace
