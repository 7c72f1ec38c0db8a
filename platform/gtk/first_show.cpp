#include "platform/gtk/first_show.h"

#include <gtk/gtk.h>

namespace qv::platform {

bool sizeBeforeFirstShow(void* widget, int width, int height) {
    if (widget == nullptr || !GTK_IS_WINDOW(widget) || width <= 0 || height <= 0) return false;
    GtkWidget* window = GTK_WIDGET(widget);
    if (gtk_widget_get_realized(window)) return false;
    // An allocation other than GTK's untouched 1 x 1 also keeps wxGTK from
    // putting in its stand-in, and keeps the realisation from laying the
    // window out before it is shown; the X window is made at this size. The
    // place is left as it is: GTK moves the window where it belongs when it
    // shows it.
    GtkAllocation allocation;
    gtk_widget_get_allocation(window, &allocation);
    allocation.width = width;
    allocation.height = height;
    gtk_widget_set_allocation(window, &allocation);
    return true;
}

}  // namespace qv::platform
