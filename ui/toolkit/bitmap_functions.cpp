/*
 * Prepares pictures for display, working on wxImage copies because these give direct access to the
 * pixels. makeIconBitmap turns a mask into alpha, lets smoothAlpha soften it and only then scales.
 * flattenAlpha also starts from mask or alpha but mixes the colours onto a background, so the
 * result needs no transparency.
 */
#include "ui/toolkit/bitmap_functions.h"

#include <algorithm>
#include <vector>

wxBitmap makeIconBitmap(const wxBitmap& source, int size) {
    if (!source.IsOk()) return wxBitmap();
    wxImage image = source.ConvertToImage();
    if (image.HasMask()) {
        // InitAlpha turns the mask into alpha of 0 or 255, which leaves hard steps for smoothAlpha
        // to soften.
        image.InitAlpha();
        smoothAlpha(image);
    }
    if (size != source.GetWidth()) {
        image = image.Scale(size, size, wxIMAGE_QUALITY_BICUBIC);
    }
    return wxBitmap(image, 32, 1.0);
}

wxBitmap flattenAlpha(const wxBitmap& source, const wxColour& background) {
    if (!source.IsOk() || !background.IsOk()) return source;
    wxImage image = source.ConvertToImage();
    if (image.HasMask()) image.InitAlpha();
    unsigned char* pixels = image.GetData();
    const unsigned char* alpha = image.GetAlpha();
    if (!image.HasAlpha() || pixels == nullptr || alpha == nullptr) return source;

    const unsigned int back[3] = {background.Red(), background.Green(), background.Blue()};
    const size_t count = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    for (size_t i = 0; i < count; ++i) {
        const unsigned int a = alpha[i];
        for (int channel = 0; channel < 3; ++channel) {
            unsigned char& value = pixels[i * 3 + channel];
            // Alpha 128 with value 200 on background 100 gives (25600 + 12700) / 255 = 150.
            value = static_cast<unsigned char>((value * a + back[channel] * (255 - a)) / 255);
        }
    }
    image.ClearAlpha();
    return wxBitmap(image, -1, 1.0);
}

void smoothAlpha(wxImage& image) {
    if (!image.HasAlpha()) return;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    unsigned char* alpha = image.GetAlpha();
    // Averages read this copy; reading alpha itself would mix in neighbours already smoothed.
    const std::vector<unsigned char> before(alpha, alpha + static_cast<size_t>(width) * height);
    const auto at = [&](int x, int y) -> unsigned int {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return before[static_cast<size_t>(y) * width + x];
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned int sum = 1 * at(x - 1, y - 1) + 2 * at(x, y - 1) + 1 * at(x + 1, y - 1) + 2 * at(x - 1, y) +
                                     4 * at(x, y) + 2 * at(x + 1, y) + 1 * at(x - 1, y + 1) + 2 * at(x, y + 1) +
                                     1 * at(x + 1, y + 1);
            // The weights add up to 16, so the result stays within 255. Along a straight mask edge
            // 255 | 0 becomes 191 | 63.
            alpha[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(sum / 16);
        }
    }
}
