#pragma once

// What a window shows on the screen, read back from the X server as the
// person in front of it would see it: its pixels, where it stands on the
// screen, and searches for a colour or a picture in it. Header-only; the
// includer links Xlib.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace qv::test {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// A picture to look for: its opaque pixels only, each at its offset from
// the picture's top-left corner (what shows through the rest depends on
// the background).
struct PicturePixel {
    int dx = 0;
    int dy = 0;
    Rgb colour;
};

class WindowImage {
public:
    // Reads the window's pixels; empty when the window is gone or unmapped.
    static WindowImage capture(Display* display, ::Window window) {
        WindowImage image;
        XWindowAttributes attributes{};
        const auto old = XSetErrorHandler(ignoreErrors);
        if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable) {
            ::Window child = 0;
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &image.screenLeft,
                                  &image.screenTop, &child);
            XImage* pixels = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                       static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
            if (pixels != nullptr) {
                image.imageWidth = attributes.width;
                image.imageHeight = attributes.height;
                image.pixelData.resize(static_cast<std::size_t>(image.imageWidth) * image.imageHeight);
                for (int y = 0; y < image.imageHeight; ++y) {
                    for (int x = 0; x < image.imageWidth; ++x) {
                        const unsigned long value = XGetPixel(pixels, x, y);
                        image.pixelData[static_cast<std::size_t>(y) * image.imageWidth + x] =
                            Rgb{channel(value, pixels->red_mask), channel(value, pixels->green_mask),
                                channel(value, pixels->blue_mask)};
                    }
                }
                XDestroyImage(pixels);
            }
        }
        XSync(display, False);
        XSetErrorHandler(old);
        return image;
    }

    bool empty() const { return pixelData.empty(); }
    int width() const { return imageWidth; }
    int height() const { return imageHeight; }
    // The window's top-left corner on the screen.
    int left() const { return screenLeft; }
    int top() const { return screenTop; }

    Rgb at(int x, int y) const { return pixelData[static_cast<std::size_t>(y) * imageWidth + x]; }

    // How many pixels have exactly this colour.
    std::size_t count(const Rgb& colour) const {
        std::size_t n = 0;
        for (const Rgb& pixel : pixelData) n += pixel == colour ? 1 : 0;
        return n;
    }

    // The top-left corner (in the window) of the first place, row by row,
    // where every opaque pixel of the picture matches within tolerance per
    // channel, searched within the rows top to bottom (exclusive).
    std::optional<std::pair<int, int>> find(const std::vector<PicturePixel>& picture, int tolerance = 6,
                                            int rowsFrom = 0, int rowsTo = -1) const {
        if (picture.empty() || empty()) return std::nullopt;
        int spanX = 0, spanY = 0;
        for (const PicturePixel& pixel : picture) {
            spanX = std::max(spanX, pixel.dx + 1);
            spanY = std::max(spanY, pixel.dy + 1);
        }
        const int lastRow = (rowsTo < 0 ? imageHeight : std::min(rowsTo, imageHeight)) - spanY;
        for (int y = std::max(0, rowsFrom); y <= lastRow; ++y) {
            for (int x = 0; x + spanX <= imageWidth; ++x) {
                bool match = true;
                for (const PicturePixel& pixel : picture) {
                    const Rgb seen = at(x + pixel.dx, y + pixel.dy);
                    if (std::abs(seen.red - pixel.colour.red) > tolerance ||
                        std::abs(seen.green - pixel.colour.green) > tolerance ||
                        std::abs(seen.blue - pixel.colour.blue) > tolerance) {
                        match = false;
                        break;
                    }
                }
                if (match) return std::make_pair(x, y);
            }
        }
        return std::nullopt;
    }

    // The pixels as rows of red, green and blue bytes (for a picture file).
    const std::vector<Rgb>& pixels() const { return pixelData; }

private:
    static int ignoreErrors(Display*, XErrorEvent*) { return 0; }

    static std::uint8_t channel(unsigned long value, unsigned long mask) {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1UL) == 0) ++shift;
        const unsigned long bits = mask >> shift;
        const unsigned long raw = (value & mask) >> shift;
        return static_cast<std::uint8_t>(bits == 0xff ? raw : raw * 255 / bits);
    }

    int imageWidth = 0;
    int imageHeight = 0;
    int screenLeft = 0;
    int screenTop = 0;
    std::vector<Rgb> pixelData;
};

}  // namespace qv::test
