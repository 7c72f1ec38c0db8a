/*
 * Blends two colours channel by channel.
 */
#include "app/mix_colours.h"

#include <algorithm>

namespace {

unsigned char mixChannel(unsigned char a, unsigned char b, double t) {
    const double value = a + (b - a) * t;
    // Clamping comes before the cast because t may exceed 1: 200 towards 250 at t = 2 gives 300,
    // stored as 255, not wrapped.
    return static_cast<unsigned char>(static_cast<int>(std::clamp(value, 0.0, 255.0)));
}

}  // namespace

wxColour mixColours(const wxColour& a, const wxColour& b, double t) {
    if (!a.IsOk() || !b.IsOk()) return a;
    return wxColour(mixChannel(a.Red(), b.Red(), t), mixChannel(a.Green(), b.Green(), t),
                    mixChannel(a.Blue(), b.Blue(), t), 255);
}
