#include "ui/toolkit/pictures.h"

#include <wx/icon.h>
#include <wx/image.h>

#include "ui/toolkit/bitmap_functions.h"

#include "ui/toolkit/pictures/add_host.xpm"
#include "ui/toolkit/pictures/app_large.xpm"
#include "ui/toolkit/pictures/app_small.xpm"
#include "ui/toolkit/pictures/delete_host.xpm"
#include "ui/toolkit/pictures/edit_host.xpm"
#include "ui/toolkit/pictures/error_icon.xpm"
#include "ui/toolkit/pictures/information_icon.xpm"
#include "ui/toolkit/pictures/ports_list.xpm"
#include "ui/toolkit/pictures/question_icon.xpm"
#include "ui/toolkit/pictures/restart.xpm"
#include "ui/toolkit/pictures/start.xpm"
#include "ui/toolkit/pictures/stop.xpm"
#include "ui/toolkit/pictures/warning_icon.xpm"

wxIconBundle getAppIcons() {
    wxIconBundle icons;
    icons.AddIcon(wxIcon(app_small_xpm));
    icons.AddIcon(wxIcon(app_large_xpm));
    return icons;
}

wxBitmap getAppBitmap(int size) {
    const wxBitmap picture(size > 64 ? app_large_xpm : app_small_xpm);
    if (picture.GetWidth() == size) return picture;
    const wxImage scaled = picture.ConvertToImage().Scale(size, size, wxIMAGE_QUALITY_BICUBIC);
    return wxBitmap(scaled, -1, 1.0);
}

wxBitmap getAddHostBitmap(int size) { return makeIconBitmap(wxBitmap(add_host_xpm), size); }

wxBitmap getEditHostBitmap(int size) { return makeIconBitmap(wxBitmap(edit_host_xpm), size); }

wxBitmap getDeleteHostBitmap(int size) { return makeIconBitmap(wxBitmap(delete_host_xpm), size); }

wxBitmap getPortsListBitmap(int size) { return makeIconBitmap(wxBitmap(ports_list_xpm), size); }

wxBitmap getStartBitmap(int size) { return makeIconBitmap(wxBitmap(start_xpm), size); }

wxBitmap getStopBitmap(int size) { return makeIconBitmap(wxBitmap(stop_xpm), size); }

wxBitmap getRestartBitmap(int size) { return makeIconBitmap(wxBitmap(restart_xpm), size); }

wxBitmap getErrorIconBitmap(int size) { return makeIconBitmap(wxBitmap(error_icon_xpm), size); }

wxBitmap getWarningIconBitmap(int size) { return makeIconBitmap(wxBitmap(warning_icon_xpm), size); }

wxBitmap getQuestionIconBitmap(int size) { return makeIconBitmap(wxBitmap(question_icon_xpm), size); }

wxBitmap getInformationIconBitmap(int size) { return makeIconBitmap(wxBitmap(information_icon_xpm), size); }
