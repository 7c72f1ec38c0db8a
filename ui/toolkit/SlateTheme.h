/*
 * Keeps one stored colour per role and returns it by value, so code that calls a getter does no
 * colour arithmetic. The constructor fills the fields and initColours refills them; until it is
 * called again, the getters go on returning the old system selection colour.
 */
#pragma once

#include "ui/toolkit/Theme.h"

// Pale blue-grey palette.
// Fixed colours that borrow only the system selection colour.
class SlateTheme : public Theme {
public:
    SlateTheme();

    // Can be called again to take up a changed system selection colour; colours already returned
    // to callers keep their old value.
    void initColours() override;

    wxColour getButtonFace() const override { return buttonFace; }
    wxColour getButtonLight() const override { return buttonLight; }
    wxColour getButtonBorder() const override { return buttonBorder; }
    wxColour getButtonText() const override { return buttonText; }
    wxColour getDisabledText() const override { return disabledText; }
    wxColour getAccent() const override { return accent; }
    wxColour getRowBackground() const override { return rowBackground; }
    wxColour getAlternateRowBackground() const override { return alternateRowBackground; }
    wxColour getHighlight() const override { return highlight; }
    wxColour getHoverRowBackground() const override { return hoverRowBackground; }
    wxColour getGroupRowBackground() const override { return groupRowBackground; }
    wxColour getGroupRowText() const override { return groupRowText; }
    wxColour getBannerBackground() const override { return bannerBackground; }
    wxColour getBannerText() const override { return bannerText; }

private:
    wxColour buttonFace;
    wxColour buttonLight;
    wxColour buttonBorder;
    wxColour buttonText;
    wxColour disabledText;
    wxColour accent;
    wxColour rowBackground;
    wxColour alternateRowBackground;
    // Equal to accent after each initColours call.
    wxColour highlight;
    wxColour hoverRowBackground;
    wxColour groupRowBackground;
    wxColour groupRowText;
    wxColour bannerBackground;
    wxColour bannerText;
};
