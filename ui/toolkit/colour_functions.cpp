/*
 * Mixes colours channel by channel through blend, with luma deciding whether contrast and tint
 * take a dark or a light partner.
 */
#include "ui/toolkit/colour_functions.h"

namespace {

// Perceived lightness from 0 to 1, summed in this order.
double luma(const wxColour& c) { return (0.299 * c.Red() + 0.587 * c.Green() + 0.114 * c.Blue()) / 255.0; }

// The cast drops the fraction: 0 and 255 at t = 0.45 give 114.75, so 114.
unsigned char mix(unsigned char a, unsigned char b, double t) {
    double v = a * (1.0 - t);
    v = v + b * t;
    return static_cast<unsigned char>(static_cast<int>(v));
}

}  // namespace

wxColour blend(const wxColour& a, const wxColour& b, double t) {
    return wxColour(mix(a.Red(), b.Red(), t), mix(a.Green(), b.Green(), t), mix(a.Blue(), b.Blue(), t));
}

wxColour contrast(const wxColour& background) {
    return luma(background) > 0.5 ? wxColour(0, 0, 0) : wxColour(240, 240, 240);
}

wxColour shade(const wxColour& background) { return blend(contrast(background), background, 0.45); }

// White gives 255 * 0.85 = 216.75, so (216,216,216).
wxColour tint(const wxColour& c) {
    const wxColour k = luma(c) > 0.5 ? wxColour(0, 0, 0) : wxColour(255, 255, 255);
    return blend(c, k, 0.15);
}
