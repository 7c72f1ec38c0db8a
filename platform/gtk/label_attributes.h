#pragma once

// Text attributes set on a GTK label itself. wxWidgets applies a font to a
// label through a style provider of the label's own, which GTK restyles on
// its own too; an attribute list is far cheaper when many labels share one
// look. Call on the GUI thread.

namespace qv::platform {

// Draws the whole text of a GtkLabel bold (weight 700) in the label's own
// font, by the label's Pango attributes, which it keeps when its text
// changes. widget is the GtkWidget (wxWidgets' native handle). Returns false,
// and does nothing, for a null widget or one that is no label.
bool setLabelBold(void* widget);

}  // namespace qv::platform
