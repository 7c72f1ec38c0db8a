#include "platform/gtk/label_attributes.h"

#include <gtk/gtk.h>

namespace qv::platform {

bool setLabelBold(void* widget) {
    if (widget == nullptr || !GTK_IS_LABEL(widget)) return false;
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(widget), attributes);
    pango_attr_list_unref(attributes);
    return true;
}

}  // namespace qv::platform
