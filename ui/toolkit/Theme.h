#pragma once

#include <wx/colour.h>

// One of the program's colour themes: fourteen colours from which windows and
// custom controls take their button, grid-row and banner colours. Themes are
// owned by ThemeManager; callers hold a pointer to the current one and query
// it each time they paint or re-colour. The queries only return what the last
// initColours stored. GUI thread only.
class Theme {
public:
    virtual ~Theme() = default;

    // Computes every colour afresh from the fixed values and the current
    // system colours.
    virtual void initColours() = 0;

    virtual wxColour getButtonFace() const = 0;
    virtual wxColour getButtonLight() const = 0;
    virtual wxColour getButtonBorder() const = 0;
    virtual wxColour getButtonText() const = 0;
    virtual wxColour getDisabledText() const = 0;
    // Border of hovered and focused buttons.
    virtual wxColour getAccent() const = 0;
    // Even data rows (counted from 0) of the grids.
    virtual wxColour getRowBackground() const = 0;
    // Odd data rows of the grids.
    virtual wxColour getAlternateRowBackground() const = 0;
    // Same as the accent colour.
    virtual wxColour getHighlight() const = 0;
    // The grid row under the pointer.
    virtual wxColour getHoverRowBackground() const = 0;
    virtual wxColour getGroupRowBackground() const = 0;
    virtual wxColour getGroupRowText() const = 0;
    // The main window's paused banner.
    virtual wxColour getBannerBackground() const = 0;
    virtual wxColour getBannerText() const = 0;
};
