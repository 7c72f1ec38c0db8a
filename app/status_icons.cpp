/*
 * Builds the status pictures by painting a badge onto an image and turning the result into a
 * bitmap. Both public drawing functions go through paintBadge(), which works out how much of each
 * pixel the disc covers and leaves the colour arithmetic to blendBadgePixel(). Application
 * pictures come from a cache without a lock, so calls must stay on one thread.
 */
#include "app/status_icons.h"

#include <algorithm>
#include <map>

#include "ui/toolkit/pictures.h"

// The extern declarations in the header give these constants external linkage; const alone would
// keep them local to this file.
const wxColour badgeGreen(48, 178, 72);
const wxColour badgeRed(214, 54, 44);
const wxColour badgeGrey(140, 140, 140);
const wxColour badgeRing(20, 20, 20);

namespace {

// The application picture at one size, as an image. The pictures are
// compiled in and never change, and building one (reading its table, scaling
// it) costs far more than the badge: each size is built once.
const wxImage& appImage(int size) {
    static std::map<int, wxImage> images;
    auto found = images.find(size);
    if (found == images.end()) {
        const wxBitmap picture = getAppBitmap(size);
        // A picture that fails to load is stored as an invalid image, so it is not tried again and
        // callers must test IsOk().
        found = images.emplace(size, picture.IsOk() ? picture.ConvertToImage() : wxImage()).first;
    }
    return found->second;
}

// Draws the badge into the image (given an alpha channel first).
void paintBadge(wxImage& image, const wxColour& colour);

}  // namespace

wxBitmap makeStatusIconBitmap(int size, std::int32_t state) {
    const wxImage& base = appImage(size);
    if (!base.IsOk()) return wxBitmap();
    const wxColour* colour = state == 2 ? &badgeGreen : state == 3 ? &badgeRed : state == 4 ? &badgeGrey : nullptr;
    if (colour == nullptr) return wxBitmap(base, -1, 1.0);
    // Painting on a deep copy keeps the cached picture plain for the next state.
    wxImage image = base.Copy();
    paintBadge(image, *colour);
    return wxBitmap(image, -1, 1.0);
}

wxBitmap drawStatusBadge(const wxBitmap& base, const wxColour& colour) {
    if (!base.IsOk()) return base;
    wxImage image = base.ConvertToImage();
    paintBadge(image, colour);
    return wxBitmap(image, -1, 1.0);
}

namespace {

void paintBadge(wxImage& image, const wxColour& colour) {
    if (!image.HasAlpha()) image.InitAlpha();
    const double width = image.GetWidth();
    const double height = image.GetHeight();

    // At 32 x 32 the diameter is 12, the inner radius 4.08 and the centre (27.28, 4.72), so the
    // disc passes the top and right edges by 1.28 pixels.
    const double diameter = std::max(6.0, 0.375 * width);
    const double outerRadius = diameter / 2;
    const double innerRadius = outerRadius - std::max(1.0, 0.16 * diameter);
    const double cx = width - outerRadius + std::max(1.0, 0.04 * width);
    const double cy = outerRadius - std::max(1.0, 0.04 * height);

    // One spare pixel on each side makes up for the truncating casts; clipping then keeps the
    // loops inside the image.
    const int xFirst = std::max(0, static_cast<int>(cx - outerRadius) - 1);
    const int xLast = std::min(image.GetWidth() - 1, static_cast<int>(cx + outerRadius) + 1);
    const int yFirst = std::max(0, static_cast<int>(cy - outerRadius) - 1);
    const int yLast = std::min(image.GetHeight() - 1, static_cast<int>(cy + outerRadius) + 1);

    // Distances are compared squared: the same samples fall inside.
    const double outerSquared = outerRadius * outerRadius;
    const double innerSquared = innerRadius * innerRadius;
    for (int y = yFirst; y <= yLast; ++y) {
        for (int x = xFirst; x <= xLast; ++x) {
            int outer = 0;
            int filled = 0;
            for (int j = 0; j < 4; ++j) {
                // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel in both directions.
                const double dy = y + (j + 0.5) / 4 - cy;
                for (int i = 0; i < 4; ++i) {
                    const double dx = x + (i + 0.5) / 4 - cx;
                    const double distanceSquared = dx * dx + dy * dy;
                    if (distanceSquared <= outerSquared) ++outer;
                    if (innerRadius >= 0 && distanceSquared <= innerSquared) ++filled;
                }
            }
            if (outer > 0) {
                // The ring colour goes under the whole disc and the badge colour over its inner
                // part, so no background shows through where the two meet.
                blendBadgePixel(image, x, y, badgeRing, outer / 16.0);
                blendBadgePixel(image, x, y, colour, filled / 16.0);
            }
        }
    }
}

}  // namespace

void blendBadgePixel(wxImage& image, int x, int y, const wxColour& colour, double coverage) {
    if (coverage <= 0 || !image.IsOk() || x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) {
        return;
    }
    coverage = std::min(coverage, 1.0);
    const int alpha = image.HasAlpha() ? image.GetAlpha(x, y) : 255;
    double red = image.GetRed(x, y);
    double green = image.GetGreen(x, y);
    double blue = image.GetBlue(x, y);
    // The stored colour of an invisible pixel must not tint the badge edge: over transparent
    // black, a channel of 178 at coverage 0.25 would drop to 45.
    if (alpha == 0) {
        red = colour.Red();
        green = colour.Green();
        blue = colour.Blue();
    }
    const auto mix = [coverage](double old, unsigned char added) {
        return static_cast<unsigned char>(static_cast<int>(old * (1 - coverage) + added * coverage + 0.5));
    };
    image.SetRGB(x, y, mix(red, colour.Red()), mix(green, colour.Green()), mix(blue, colour.Blue()));
    if (image.HasAlpha()) {
        // Alpha only ever rises: an opaque pixel stays opaque, and a transparent one at coverage
        // 0.25 becomes 64.
        image.SetAlpha(x, y,
                       static_cast<unsigned char>(static_cast<int>(std::max<double>(alpha, coverage * 255) + 0.5)));
    }
}
