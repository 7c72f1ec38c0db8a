/*
 * Turns the XPM tables compiled in here into bitmaps and icons of the requested size. The toolbar
 * and message box pictures go through iconPicture, which has makeIconBitmap soften and scale them
 * and keeps the result. The application icon takes its own path through getAppBitmap and
 * getAppIcons, without softening or keeping.
 */
#include "ui/toolkit/pictures.h"

#include <map>
#include <utility>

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

namespace {

// A built-in picture at a size, decoded and scaled once and then shared: the
// toolbar asks for its pictures again at every change of the command state.
// GUI thread only. The pictures stay until the process ends: none is
// released after the toolkit has gone.
wxBitmap iconPicture(const char* const* xpm, int size) {
    // A reference to a heap object has no destructor to run at exit, so the bitmaps are not torn
    // down after the toolkit.
    static auto& made = *new std::map<std::pair<const char* const*, int>, wxBitmap>;
    // The table's address stands for the picture, so its contents are not compared.
    const auto key = std::make_pair(xpm, size);
    const auto found = made.find(key);
    if (found != made.end()) return found->second;
    const wxBitmap picture = makeIconBitmap(wxBitmap(xpm), size);
    // An invalid result is not kept, so the next request tries again.
    if (picture.IsOk()) made.emplace(key, picture);
    return picture;
}

}  // namespace

wxIconBundle getAppIcons() {
    wxIconBundle icons;
    icons.AddIcon(wxIcon(app_small_xpm));
    icons.AddIcon(wxIcon(app_large_xpm));
    return icons;
}

wxBitmap getAppBitmap(int size) {
    // Size 64 returns the small picture as it is, 48 shrinks it, and 65 shrinks the 128-pixel one,
    // so nothing up to 128 is enlarged.
    const wxBitmap picture(size > 64 ? app_large_xpm : app_small_xpm);
    if (picture.GetWidth() == size) return picture;
    const wxImage scaled = picture.ConvertToImage().Scale(size, size, wxIMAGE_QUALITY_BICUBIC);
    return wxBitmap(scaled, -1, 1.0);
}

wxBitmap getAddHostBitmap(int size) { return iconPicture(add_host_xpm, size); }

wxBitmap getEditHostBitmap(int size) { return iconPicture(edit_host_xpm, size); }

wxBitmap getDeleteHostBitmap(int size) { return iconPicture(delete_host_xpm, size); }

wxBitmap getPortsListBitmap(int size) { return iconPicture(ports_list_xpm, size); }

wxBitmap getStartBitmap(int size) { return iconPicture(start_xpm, size); }

wxBitmap getStopBitmap(int size) { return iconPicture(stop_xpm, size); }

wxBitmap getRestartBitmap(int size) { return iconPicture(restart_xpm, size); }

wxBitmap getErrorIconBitmap(int size) { return iconPicture(error_icon_xpm, size); }

wxBitmap getWarningIconBitmap(int size) { return iconPicture(warning_icon_xpm, size); }

wxBitmap getQuestionIconBitmap(int size) { return iconPicture(question_icon_xpm, size); }

wxBitmap getInformationIconBitmap(int size) { return iconPicture(information_icon_xpm, size); }
