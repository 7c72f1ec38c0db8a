#pragma once

#include <array>

#include <wx/colour.h>
#include <wx/string.h>

#include "ui/toolkit/Theme.h"

class wxWindow;

// Shows the program's themed message box modally and returns the button that
// ended it: wxOK (4), wxYES (2), wxNO (8) or wxCANCEL (16), the toolkit's
// style values (not wxID_ identifiers). Escape gives the negative answer:
// wxCANCEL when there is a Cancel button, else wxNO for a question, else
// wxOK. Callers treat everything but wxYES as a refusal. style: the
// wxWidgets bits wxOK, wxYES, wxNO, wxCANCEL, wxNO_DEFAULT, the icon bits and
// wxCENTRE. parent may be null. GUI thread.
int showMessage(const wxString& message, const wxString& caption, long style, wxWindow* parent);

// The current theme, or while no ThemeManager exists (before start-up makes
// one, after it is gone) one theme derived from the system colours, recomputed
// on every such call. Never null. GUI thread only.
Theme* activeThemeOrSystem();

// The message box's band colours from activeThemeOrSystem: 0 and 1 the ends
// of the accent strip (left to right), 2 and 3 the ends of the band (top to
// bottom).
std::array<wxColour, 4> messageBandColours();
