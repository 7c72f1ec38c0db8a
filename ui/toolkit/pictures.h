#pragma once

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

// The pictures compiled into the program. Every call builds a new bitmap;
// nothing is cached. GUI thread only.

// The application icon at 64 and then at 128 pixels.
wxIconBundle getAppIcons();

// The application icon at size x size pixels: the 128-pixel picture above 64,
// else the 64-pixel one, scaled bicubically when its width differs. Opaque.
wxBitmap getAppBitmap(int size);

// Toolbar pictures, softened along their edges and scaled to size x size
// (see makeIconBitmap). The main toolbar asks for 32 DIPs.
wxBitmap getAddHostBitmap(int size);
wxBitmap getEditHostBitmap(int size);
wxBitmap getDeleteHostBitmap(int size);
wxBitmap getPortsListBitmap(int size);
wxBitmap getStartBitmap(int size);
wxBitmap getStopBitmap(int size);
wxBitmap getRestartBitmap(int size);

// The message box's pictures, asked for at 64 DIPs.
wxBitmap getErrorIconBitmap(int size);
wxBitmap getWarningIconBitmap(int size);
wxBitmap getQuestionIconBitmap(int size);
wxBitmap getInformationIconBitmap(int size);
