#pragma once

#include <cstdint>

#include <wx/colour.h>

// The look of a wxGradientButton in one state. Widths and sizes in pixels.
struct ButtonStateStyle {
    // Ends of the fill gradient: top and bottom, or left and right when
    // horizontalGradient is not 0.
    wxColour gradientTop;
    wxColour gradientBottom;
    wxColour border;
    // Colour and starting alpha of the highlight lines under the top edge.
    wxColour highlight;
    wxColour text;
    // Border pen width; 0 draws no border.
    int32_t borderWidth = 1;
    // Number of highlight lines; 0 draws none.
    int32_t highlightSize = 2;
    int32_t horizontalGradient = 0;
};
