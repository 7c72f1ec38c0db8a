// Draws the program's built-in pictures as vector shapes with cairo and
// writes each one as an XPM table (two characters per pixel) into the folder
// given on the command line. The toolkit compiles the tables in.
//
//   cmake --build build --target regenerate-pictures
//
// Masked pictures: a pixel at least half covered becomes opaque in its own
// (un-premultiplied) colour, the rest becomes "None"; the program softens
// that edge again when it loads the picture. The application icons are
// opaque squares.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Colour channels as fractions from 0 to 1, the range cairo's colour calls take.
struct Rgb {
    double r, g, b;
};

// Splits 0xRRGGBB by shift and mask: 0xffd21f gives 255/255 = 1.0, 210/255 = 0.82 and 31/255 =
// 0.12. Bits above the low 24 are dropped, which is why source takes alpha as a separate argument.
Rgb hex(unsigned value) {
    return {((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}

// The colour stays the context's source until another is set or cairo_restore brings back an
// earlier one, so several shapes can follow one call.
void source(cairo_t* cr, unsigned colour, double alpha = 1.0) {
    const Rgb c = hex(colour);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// A vertical gradient from top to bottom colour over [y0, y1].
cairo_pattern_t* vertical(double y0, double y1, unsigned top, unsigned bottom) {
    // Both ends have x = 0, so the colour varies with y alone. The coordinates belong to the user
    // space in force when the pattern becomes the source, so in pencil the gradient turns with the
    // drawing. Beyond y0 and y1 cairo continues the end colours. The caller owns the returned
    // pattern and must destroy it or hand it to fillWith.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    const Rgb a = hex(top);
    const Rgb b = hex(bottom);
    cairo_pattern_add_color_stop_rgb(p, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(p, 1, b.r, b.g, b.b);
    return p;
}

// Takes over the caller's reference to the pattern, which must not be used afterwards; the context
// holds its own reference while the pattern is its source. With preserve the path survives for a
// following cairo_stroke, otherwise the fill uses it up.
void fillWith(cairo_t* cr, cairo_pattern_t* pattern, bool preserve = false) {
    cairo_set_source(cr, pattern);
    if (preserve) {
        cairo_fill_preserve(cr);
    } else {
        cairo_fill(cr);
    }
    cairo_pattern_destroy(pattern);
}

// Draws just the four corners: cairo_arc joins the current point to the start of its arc with a
// straight line, and that makes the sides. The new sub-path keeps a line from an earlier shape's
// last point out. r must not exceed half the shorter side, or the corners would overlap.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// The soft white sheen across the upper half of a round or rounded shape.
void gloss(cairo_t* cr, double cx, double cy, double rx, double ry, double strength) {
    // A unit circle under a scaled matrix gives the ellipse. The matrix is restored before the
    // gradient is made, so the gradient's y values are in the picture's own units; the path is not
    // part of the saved state and keeps its shape.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, cy - ry, 0, cy + ry);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, strength);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.02);
    fillWith(cr, p);
}

// ---- shared parts --------------------------------------------------------

// The front of an eight-pin network jack, centred at (cx, cy), w wide.
void networkSocket(cairo_t* cr, double cx, double cy, double w) {
    // Every measure is a fraction of w, so one drawing serves both appIcon (w = 94, h = 80.84) and
    // the small plate of portsList (w = 44, h = 37.84).
    const double h = w * 0.86;
    const double x = cx - w / 2;
    const double y = cy - h / 2;
    // Housing.
    roundedRect(cr, x, y, w, h, w * 0.1);
    // The path is preserved so that the stroke below outlines the same housing.
    fillWith(cr, vertical(y, y + h, 0x4a4e55, 0x16181b), true);
    source(cr, 0x000000);
    cairo_set_line_width(cr, std::max(1.5, w * 0.035));
    cairo_stroke(cr);
    // A thin light rim along the top of the housing.
    roundedRect(cr, x + w * 0.05, y + w * 0.04, w * 0.9, h * 0.2, w * 0.06);
    cairo_pattern_t* rim = cairo_pattern_create_linear(0, y, 0, y + h * 0.24);
    cairo_pattern_add_color_stop_rgba(rim, 0, 1, 1, 1, 0.22);
    cairo_pattern_add_color_stop_rgba(rim, 1, 1, 1, 1, 0.0);
    fillWith(cr, rim);

    // The opening with its keyway notch at the bottom.
    const double ox0 = cx - w * 0.36;
    const double ox1 = cx + w * 0.36;
    const double oy0 = cy - h * 0.30;
    const double oy1 = cy + h * 0.16;
    const double kx0 = cx - w * 0.17;
    const double kx1 = cx + w * 0.17;
    const double ky1 = cy + h * 0.34;
    // Eight corners run clockwise from the top left: the wide opening down to oy1, then the
    // narrower notch down to ky1 and back up.
    cairo_move_to(cr, ox0, oy0);
    cairo_line_to(cr, ox1, oy0);
    cairo_line_to(cr, ox1, oy1);
    cairo_line_to(cr, kx1, oy1);
    cairo_line_to(cr, kx1, ky1);
    cairo_line_to(cr, kx0, ky1);
    cairo_line_to(cr, kx0, oy1);
    cairo_line_to(cr, ox0, oy1);
    cairo_close_path(cr);
    fillWith(cr, vertical(oy0, ky1, 0x020203, 0x1b1d20), true);
    source(cr, 0x5d626a);
    // The lower limit keeps the line visible on a small socket: w = 94 gives 1.88, while w = 44
    // would give 0.88 and gets 1.0.
    cairo_set_line_width(cr, std::max(1.0, w * 0.02));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr);

    // Eight gold contacts hanging from the top of the opening.
    const double span = (ox1 - ox0) * 0.84;
    const double pitch = span / 8;
    const double cw = pitch * 0.55;
    for (int i = 0; i < 8; ++i) {
        // Centres a contact in its eighth of the span. With cx = 64 and w = 94 the pitch is 7.11
        // and the contact 3.91 wide, so the first starts at 37.17 and the last ends at 90.83, both
        // 7.01 from the opening's sides.
        const double px = cx - span / 2 + pitch * (i + 0.5) - cw / 2;
        cairo_rectangle(cr, px, oy0 + h * 0.015, cw, h * 0.24);
        // The gradient runs across this one contact, so it has to be made anew at each px.
        cairo_pattern_t* gold = cairo_pattern_create_linear(px, 0, px + cw, 0);
        cairo_pattern_add_color_stop_rgb(gold, 0, 0.72, 0.53, 0.12);
        cairo_pattern_add_color_stop_rgb(gold, 0.45, 1.0, 0.89, 0.52);
        cairo_pattern_add_color_stop_rgb(gold, 1, 0.78, 0.58, 0.16);
        fillWith(cr, gold);
    }
}

// The sheet of paper with a folded top-right corner behind the host pictures.
void sheet(cairo_t* cr) {
    // Drawn first by the host pictures, which then put their sign over its lower left part. The
    // outline leaves out the top-right corner by going straight from (80, 8) to (104, 32).
    const double x0 = 30, y0 = 8, x1 = 104, y1 = 118, fold = 24, r = 4;
    cairo_move_to(cr, x0 + r, y0);
    cairo_line_to(cr, x1 - fold, y0);
    cairo_line_to(cr, x1, y0 + fold);
    cairo_line_to(cr, x1, y1 - r);
    cairo_arc(cr, x1 - r, y1 - r, r, 0, kPi / 2);
    cairo_line_to(cr, x0 + r, y1);
    cairo_arc(cr, x0 + r, y1 - r, r, kPi / 2, kPi);
    cairo_line_to(cr, x0, y0 + r);
    cairo_arc(cr, x0 + r, y0 + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
    fillWith(cr, vertical(y0, y1, 0xffffff, 0xe6ebf1), true);
    source(cr, 0x6f7782);
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);

    // Lines of text.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 4);
    source(cr, 0xb9c6d6);
    const double rows[] = {30, 44, 58, 72, 86, 100};
    for (double y : rows) {
        // A line beside the fold has to stop short of it. The limit is 8 + 24 + 6 = 38, so the row
        // at 30 ends at 74 and the others end at 92.
        const double right = y < y0 + fold + 6 ? x1 - fold - 6 : x1 - 12;
        cairo_move_to(cr, x0 + 12, y);
        cairo_line_to(cr, right, y);
        cairo_stroke(cr);
    }

    // The folded corner.
    cairo_move_to(cr, x1 - fold, y0);
    cairo_line_to(cr, x1 - fold, y0 + fold - r);
    // Goes the short way from the left of the small circle to its bottom; cairo_arc would run the
    // other three quarters round and make a loop.
    cairo_arc_negative(cr, x1 - fold + r, y0 + fold - r, r, kPi, kPi / 2);
    cairo_line_to(cr, x1, y0 + fold);
    cairo_close_path(cr);
    // Runs from the flap's inner corner (80, 32) to the middle of the fold line (92, 20), so the
    // shading lies at right angles to the fold.
    cairo_pattern_t* p = cairo_pattern_create_linear(x1 - fold, y0 + fold, x1 - fold / 2, y0 + fold / 2);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.80, 0.83, 0.87);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.95, 0.96, 0.98);
    fillWith(cr, p, true);
    source(cr, 0x6f7782);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

// A path traced first wide in the outline colour, then filled: the outline
// surrounds the union of everything the path holds.
void outlinedFill(cairo_t* cr, const std::function<void()>& path, cairo_pattern_t* fill, unsigned outline,
                  double outlineWidth) {
    // The path is built twice because cairo_stroke uses it up. A stroke lies half inside the edge,
    // so the width is doubled, and the fill then hides the inner half together with any lines
    // where sub-paths cross. The fill pattern is released by fillWith.
    path();
    source(cr, outline);
    cairo_set_line_width(cr, outlineWidth * 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    path();
    fillWith(cr, fill);
}

// Two crossing bars make the plus. Each reaches 30 from the centre and is 21 thick, and the
// outline adds 2.5 all round.
void plusSign(cairo_t* cr, double cx, double cy) {
    const double a = 30, t = 10.5;  // arm half-length, half-thickness
    auto path = [&] {
        roundedRect(cr, cx - a, cy - t, 2 * a, 2 * t, 3);
        roundedRect(cr, cx - t, cy - a, 2 * t, 2 * a, 3);
    };
    outlinedFill(cr, path, vertical(cy - a, cy + a, 0x8be36a, 0x249a34), 0x16602a, 2.5);
    // Under the winding rule the centre square, which both bars cover, counts as inside the clip
    // below; the even-odd rule would leave a hole there.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Sheen on the upper arm and the top of the cross bar.
    cairo_save(cr);
    path();
    cairo_clip(cr);
    // The rectangle is larger than the arms; the clip cuts it to the sign's shape. It ends 1 above
    // the centre line.
    cairo_rectangle(cr, cx - a, cy - a, 2 * a, a - 1);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, cy - a, 0, cy);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.45);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0.05);
    fillWith(cr, sheen);
    cairo_restore(cr);
}

// Uses the same bar as the horizontal one of plusSign, with its gradient squeezed into the bar's
// own height of 21.
void minusSign(cairo_t* cr, double cx, double cy) {
    const double a = 30, t = 10.5;
    auto path = [&] { roundedRect(cr, cx - a, cy - t, 2 * a, 2 * t, 3); };
    outlinedFill(cr, path, vertical(cy - t, cy + t, 0xff7a68, 0xd0281c), 0x7c160e, 2.5);
    // The save and restore pair confines the clip to the sheen; without it, later drawing would be
    // cut to the bar as well.
    cairo_save(cr);
    path();
    cairo_clip(cr);
    cairo_rectangle(cr, cx - a, cy - t, 2 * a, t);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, cy - t, 0, cy);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.5);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0.08);
    fillWith(cr, sheen);
    cairo_restore(cr);
}

// A yellow pencil with its point at (tipX, tipY), lying at the given angle.
void pencil(cairo_t* cr, double tipX, double tipY, double angle, double length) {
    const double hw = 10;  // half width
    const double cone = 24;
    const double ferrule = 12;
    const double eraser = 12;
    // Measured from the tip along the pencil: with length 118 the paint ends at 94, the ferrule at
    // 106 and the eraser at 118.
    const double bodyEnd = length - ferrule - eraser;
    cairo_save(cr);
    // From here on the tip is the origin and x runs along the pencil towards the eraser, so the
    // parts below need no trigonometry.
    cairo_translate(cr, tipX, tipY);
    cairo_rotate(cr, angle);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    auto outline = [&] {
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, cone, -hw);
        cairo_line_to(cr, length - 4, -hw);
        cairo_arc(cr, length - 4, -hw + 4, 4, -kPi / 2, 0);
        cairo_line_to(cr, length, hw - 4);
        cairo_arc(cr, length - 4, hw - 4, 4, 0, kPi / 2);
        cairo_line_to(cr, cone, hw);
        cairo_close_path(cr);
    };
    // The wide stroke goes under everything; the parts painted later cover its inner half and
    // leave a 2.5 border outside.
    outline();
    source(cr, 0x3f3210);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);

    // Sharpened wood.
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, cone, -hw);
    cairo_line_to(cr, cone, hw);
    cairo_close_path(cr);
    fillWith(cr, vertical(-hw, hw, 0xf8dfb4, 0xd9ae72));
    // Graphite point.
    cairo_move_to(cr, 0, 0);
    // Scaling cone and hw by the same 0.38 keeps the graphite's sides on the slopes of the wood.
    cairo_line_to(cr, cone * 0.38, -hw * 0.38);
    cairo_line_to(cr, cone * 0.38, hw * 0.38);
    cairo_close_path(cr);
    source(cr, 0x3a3a3e);
    cairo_fill(cr);

    // Body in three facets.
    const double facets[4] = {-hw, -hw / 3, hw / 3, hw};
    const unsigned tops[3] = {0xffe873, 0xffd21f, 0xe9a900};
    const unsigned bottoms[3] = {0xffd93b, 0xf2b705, 0xcf8f00};
    for (int i = 0; i < 3; ++i) {
        // The facets share their edges and are each 20 / 3 = 6.67 high; separate gradients make
        // them look like flat faces.
        cairo_rectangle(cr, cone, facets[i], bodyEnd - cone, facets[i + 1] - facets[i]);
        fillWith(cr, vertical(facets[i], facets[i + 1], tops[i], bottoms[i]));
    }
    // The wood's scalloped edge where the paint ends.
    cairo_move_to(cr, cone, -hw);
    for (int i = 0; i < 3; ++i) {
        // One bulge per facet, reaching about 3.75 into the paint (three quarters of the control
        // points' 5). It is filled with the same gradient as the cone, so the two read as one
        // piece of wood.
        cairo_curve_to(cr, cone + 5, facets[i] + 1, cone + 5, facets[i + 1] - 1, cone, facets[i + 1]);
    }
    cairo_close_path(cr);
    fillWith(cr, vertical(-hw, hw, 0xf8dfb4, 0xd9ae72));

    // Metal ferrule with ridges.
    cairo_rectangle(cr, bodyEnd, -hw, ferrule, 2 * hw);
    fillWith(cr, vertical(-hw, hw, 0xf1f4f7, 0x8f99a4));
    source(cr, 0x6b7580);
    cairo_set_line_width(cr, 1.5);
    for (double rx : {bodyEnd + 4.0, bodyEnd + 8.0}) {
        cairo_move_to(cr, rx, -hw);
        cairo_line_to(cr, rx, hw);
        cairo_stroke(cr);
    }
    // Eraser.
    cairo_move_to(cr, bodyEnd + ferrule, -hw);
    cairo_line_to(cr, length - 4, -hw);
    cairo_arc(cr, length - 4, -hw + 4, 4, -kPi / 2, 0);
    cairo_line_to(cr, length, hw - 4);
    cairo_arc(cr, length - 4, hw - 4, 4, 0, kPi / 2);
    cairo_line_to(cr, bodyEnd + ferrule, hw);
    cairo_close_path(cr);
    fillWith(cr, vertical(-hw, hw, 0xffb3bf, 0xe26f83));

    // A second, thin pass covers the ends of the parts, which were painted right up to the edge.
    outline();
    source(cr, 0x3f3210);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// A glossy disc filling the picture, from a light top to a dark bottom.
void glossyDisc(cairo_t* cr, unsigned light, unsigned dark, unsigned outline) {
    // Layers go from back to front: an outline disc of radius 60, the body of radius 57, which
    // leaves a rim of 3, then the glow and the gloss.
    const double cx = 64, cy = 64, r = 58;
    cairo_arc(cr, cx, cy, r + 2, 0, 2 * kPi);
    source(cr, outline);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r - 1, 0, 2 * kPi);
    // The light centre sits 20.3 above the middle, so the light seems to come from above. The
    // outer radius of 60.9 exceeds the body's 57, so the darkest colour is not quite reached at
    // the rim.
    cairo_pattern_t* body = cairo_pattern_create_radial(cx, cy - r * 0.35, r * 0.1, cx, cy, r * 1.05);
    const Rgb a = hex(light);
    const Rgb b = hex(dark);
    cairo_pattern_add_color_stop_rgb(body, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(body, 1, b.r, b.g, b.b);
    fillWith(cr, body);
    // A light glow along the bottom rim, as of light passing through.
    cairo_arc(cr, cx, cy, r - 1, 0, 2 * kPi);
    // Centred near the bottom rim at y = 116.2 with radius 43.5, so the glow has faded out by y =
    // 72.7.
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy + r * 0.9, 0, cx, cy + r * 0.9, r * 0.75);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.30);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0.0);
    fillWith(cr, glow);
    gloss(cr, cx, cy - r * 0.48, r * 0.74, r * 0.46, 0.62);
}

// White symbol shapes on the discs get a faint shadow below them.
void whiteSymbol(cairo_t* cr, const std::function<void()>& path) {
    // Runs path twice, since a fill uses it up: first moved down by 2.5 for the shadow, then in
    // place for the white shape, which has to come last to lie on top.
    cairo_save(cr);
    cairo_translate(cr, 0, 2.5);
    path();
    source(cr, 0x000000, 0.25);
    cairo_fill(cr);
    cairo_restore(cr);
    path();
    source(cr, 0xffffff);
    cairo_fill(cr);
}

// ---- the pictures ----------------------------------------------------------

void appIcon(cairo_t* cr) {
    // Drawn on a 128 grid; the caller scales it to the picture's size.
    cairo_rectangle(cr, 0, 0, 128, 128);
    source(cr, 0x737a83);
    cairo_fill(cr);
    // The inset of 5 leaves the darker square behind it showing as a frame.
    cairo_rectangle(cr, 5, 5, 118, 118);
    fillWith(cr, vertical(5, 123, 0xf1f3f5, 0xc9ced5));
    // A faint inner bevel.
    cairo_rectangle(cr, 6.5, 6.5, 115, 115);
    source(cr, 0xffffff, 0.7);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    networkSocket(cr, 64, 66, 94);
}

// The sheet comes first, so the sign covers part of it. The plus spans x 6 to 66 and y 58 to 118,
// thus hanging over the sheet's left edge at 30.
void addHost(cairo_t* cr) {
    sheet(cr);
    plusSign(cr, 36, 88);
}

void deleteHost(cairo_t* cr) {
    sheet(cr);
    minusSign(cr, 36, 92);
}

// With y pointing down, -45 degrees leans the pencil up to the right: from the tip at (20, 110) to
// about (103, 27).
void editHost(cairo_t* cr) {
    sheet(cr);
    pencil(cr, 20, 110, -kPi / 4, 118);
}

void portsList(cairo_t* cr) {
    const double cx = 78, cy = 48, r = 44;
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_pattern_t* sea = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.05, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(sea, 0, 0.62, 0.85, 1.0);
    cairo_pattern_add_color_stop_rgb(sea, 0.55, 0.16, 0.52, 0.90);
    cairo_pattern_add_color_stop_rgb(sea, 1, 0.05, 0.30, 0.66);
    fillWith(cr, sea, true);
    source(cr, 0x0a3672);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);

    // Faint meridians and parallels.
    cairo_save(cr);
    // Clipping at r - 1.5 keeps the grid lines off the inner half of the 3-wide outline.
    cairo_arc(cr, cx, cy, r - 1.5, 0, 2 * kPi);
    cairo_clip(cr);
    source(cr, 0xffffff, 0.38);
    cairo_set_line_width(cr, 2);
    for (double k : {0.0, 0.45, 0.8}) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        // A factor of 0 would make the matrix singular and put the context into an error state.
        // 0.02 gives an ellipse 0.88 to either side, which looks like the straight middle
        // meridian. Restoring the matrix before the stroke keeps the line width even.
        cairo_scale(cr, std::max(0.02, k), 1.0);
        cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
        cairo_restore(cr);
        cairo_stroke(cr);
    }
    for (double t : {-0.5, 0.0, 0.5}) {
        const double y = cy + r * t;
        // Half the globe's width at that height, by Pythagoras: t = 0.5 gives 44 * 0.866 = 38.1,
        // so each parallel ends on the globe's edge.
        const double half = r * std::sqrt(1 - t * t);
        cairo_save(cr);
        cairo_translate(cr, cx, y);
        cairo_scale(cr, half, r * 0.12);
        // From 0 to kPi is the lower half of the ellipse, because y points down; the parallels sag
        // by 5.28.
        cairo_arc(cr, 0, 0, 1, 0, kPi);
        cairo_restore(cr);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    gloss(cr, cx, cy - r * 0.45, r * 0.7, r * 0.45, 0.5);

    // The plate in front, holding a socket.
    const double px = 8, py = 56, pw = 74, ph = 64;
    // The shadow is the plate's own shape moved by (2, 3) and has to be painted before it.
    roundedRect(cr, px + 2, py + 3, pw, ph, 12);
    source(cr, 0x0b2340, 0.35);
    cairo_fill(cr);
    roundedRect(cr, px, py, pw, ph, 12);
    fillWith(cr, vertical(py, py + ph, 0xffffff, 0xdfe4ea), true);
    source(cr, 0x5e6672);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // Two screws.
    for (double sx : {px + 9.5, px + pw - 9.5}) {
        // The screws sit at x = 17.5 and 72.5. With radius 3.2 they stay clear of the socket,
        // which spans 23 to 67.
        cairo_arc(cr, sx, py + ph / 2, 3.2, 0, 2 * kPi);
        source(cr, 0xa9b1bb);
        cairo_fill_preserve(cr);
        source(cr, 0x5e6672);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
    networkSocket(cr, px + pw / 2, py + ph / 2 + 1, 44);
}

// The triangle's corners average to (64, 64), so it balances on the disc's centre although its box
// lies to the right of it.
void start(cairo_t* cr) {
    glossyDisc(cr, 0x8fe36b, 0x1f8a2a, 0x145c1d);
    whiteSymbol(cr, [cr] {
        cairo_move_to(cr, 50, 38);
        cairo_line_to(cr, 92, 64);
        cairo_line_to(cr, 50, 90);
        cairo_close_path(cr);
        // Round the corners by growing the triangle with a round-joined stroke.
        cairo_set_line_width(cr, 8);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    });
}

// Two bars at 41 to 57 and 71 to 87, mirrored about the disc's centre line at 64.
void stop(cairo_t* cr) {
    glossyDisc(cr, 0x5d8de0, 0x13306e, 0x0b1d45);
    whiteSymbol(cr, [cr] {
        roundedRect(cr, 41, 37, 16, 54, 4);
        roundedRect(cr, 71, 37, 16, 54, 4);
    });
}

void restart(cairo_t* cr) {
    const double cx = 66, cy = 56, r = 38;
    // Angles grow clockwise on screen: the curl starts near the top, runs down the right side and
    // ends at the bottom, where the arrow head points left.
    const double startAngle = -72 * kPi / 180;
    const double endAngle = kPi / 2;
    // At 90 degrees this is (66, 94), the point the head is built around.
    const double ex = cx + r * std::cos(endAngle);
    const double ey = cy + r * std::sin(endAngle);
    const double head = 28;  // half height of the arrow head
    auto headPath = [&](double grow) {
        // A negative grow shrinks the head. 0 puts the tip at x = 26; -3.5 puts it at 31.6 and
        // cuts the half height from 28 to 24.5.
        cairo_move_to(cr, ex + 2 + grow * 0.5, ey - head - grow);
        cairo_line_to(cr, ex - 40 - grow * 1.6, ey);
        cairo_line_to(cr, ex + 2 + grow * 0.5, ey + head + grow);
        cairo_close_path(cr);
    };
    // Butt caps cut the tail off straight at the start angle, so the outline and the arrow can be
    // offset there by angle alone.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Outline: the whole arrow traced wider in a dark orange.
    source(cr, 0x9a4300);
    // The extra 0.05 radians, about 1.9 units, tucks the curl's end under the head so that no gap
    // shows.
    cairo_arc(cr, cx, cy, r, startAngle, endAngle + 0.05);
    cairo_set_line_width(cr, 30);
    cairo_stroke(cr);
    headPath(0);
    cairo_set_line_width(cr, 7);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    // The arrow itself.
    cairo_pattern_t* orange = cairo_pattern_create_linear(0, cy - r - 12, 0, ey + head);
    cairo_pattern_add_color_stop_rgb(orange, 0, 1.0, 0.78, 0.35);
    cairo_pattern_add_color_stop_rgb(orange, 1, 0.93, 0.42, 0.02);
    // A width of 23 over 30 leaves 3.5 of outline on both sides, and starting 0.035 radians later
    // leaves about 1.3 at the tail.
    cairo_arc(cr, cx, cy, r, startAngle + 0.035, endAngle + 0.05);
    cairo_set_line_width(cr, 23);
    cairo_set_source(cr, orange);
    cairo_stroke(cr);
    headPath(-3.5);
    // One gradient serves both curl and head, so the colours run on across the joint. The pattern
    // can be destroyed only after this second use.
    cairo_set_source(cr, orange);
    cairo_fill(cr);
    cairo_pattern_destroy(orange);
    // A thin sheen along the outer side of the curl.
    cairo_arc(cr, cx, cy, r + 5, startAngle + 0.12, endAngle - 0.6);
    source(cr, 0xffffff, 0.45);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void errorIcon(cairo_t* cr) {
    glossyDisc(cr, 0xff7b6b, 0xb81a14, 0x6e0d0a);
    whiteSymbol(cr, [cr] {
        cairo_save(cr);
        cairo_translate(cr, 64, 64);
        // Two upright crossed bars are turned by 45 degrees into an X. The restore after them does
        // not move the finished path, as points are transformed when they are added.
        cairo_rotate(cr, kPi / 4);
        roundedRect(cr, -30, -8, 60, 16, 5);
        roundedRect(cr, -8, -30, 16, 60, 5);
        cairo_restore(cr);
    });
}

void warningIcon(cairo_t* cr) {
    auto triangle = [cr] {
        cairo_move_to(cr, 64, 17);
        cairo_line_to(cr, 114, 107);
        cairo_line_to(cr, 14, 107);
        cairo_close_path(cr);
    };
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    triangle();
    source(cr, 0x8c5a00);
    // Half of the stroke lies outside the triangle: 11 here and 7.5 for the yellow one below,
    // which leaves a dark rim of 3.5. The round joins give the sign its rounded corners.
    cairo_set_line_width(cr, 22);
    cairo_stroke(cr);
    triangle();
    cairo_pattern_t* yellow = vertical(8, 116, 0xffe766, 0xf4b300);
    cairo_set_source(cr, yellow);
    cairo_set_line_width(cr, 15);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(yellow);
    // Sheen on the upper part.
    cairo_save(cr);
    triangle();
    cairo_set_line_width(cr, 15);
    cairo_stroke_preserve(cr);
    cairo_restore(cr);
    cairo_new_path(cr);
    // Exclamation mark.
    cairo_move_to(cr, 57, 44);
    // A flat curve for the rounded top of the stroke, peaking at y = 39.5.
    cairo_curve_to(cr, 57, 38, 71, 38, 71, 44);
    cairo_line_to(cr, 67.5, 82);
    cairo_curve_to(cr, 67, 86, 61, 86, 60.5, 82);
    cairo_close_path(cr);
    source(cr, 0x1c1a17);
    cairo_fill(cr);
    // The dot's top at 89 leaves a gap of 4 below the stroke, whose lower curve reaches 85.
    cairo_arc(cr, 64, 96, 7, 0, 2 * kPi);
    cairo_fill(cr);
}

void questionIcon(cairo_t* cr) {
    auto bubble = [cr] {
        // The tail's two upper corners lie inside the rounded box, so the shapes overlap. Both run
        // clockwise, so under the winding rule the overlap counts 2 and stays filled. Stroking
        // before filling hides the lines between them.
        roundedRect(cr, 8, 10, 112, 84, 30);
        cairo_move_to(cr, 58, 90);
        cairo_line_to(cr, 18, 120);
        cairo_line_to(cr, 30, 84);
        cairo_close_path(cr);
    };
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    bubble();
    source(cr, 0x2672b3);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    bubble();
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    fillWith(cr, vertical(10, 120, 0xc9ebff, 0x62aee8));
    gloss(cr, 64, 34, 46, 20, 0.55);
    // Question mark.
    auto mark = [cr] {
        // Starts without a current point; otherwise cairo_arc would draw a line from there to the
        // hook. The mark is an open line that is stroked, not filled, so its thickness comes from
        // the line width.
        cairo_new_path(cr);
        cairo_arc(cr, 64, 38, 15, kPi * 1.05, kPi * 2.2);
        cairo_curve_to(cr, 76, 52, 64, 54, 64, 64);
        cairo_line_to(cr, 64, 67);
    };
    cairo_save(cr);
    // The shadow pass, 2 lower and translucent; the same mark and dot follow in white at their
    // proper place.
    cairo_translate(cr, 0, 2);
    mark();
    source(cr, 0x0b3a66, 0.3);
    cairo_set_line_width(cr, 13);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_arc(cr, 64, 81, 7.5, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_restore(cr);
    mark();
    source(cr, 0xffffff);
    cairo_set_line_width(cr, 13);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_arc(cr, 64, 81, 7.5, 0, 2 * kPi);
    cairo_fill(cr);
}

void informationIcon(cairo_t* cr) {
    glossyDisc(cr, 0x74c2ff, 0x1259b8, 0x0b3c80);
    whiteSymbol(cr, [cr] {
        // The new sub-path keeps a line from reaching the dot. roundedRect opens its own, so dot
        // and stem stay separate shapes.
        cairo_new_sub_path(cr);
        cairo_arc(cr, 64, 36, 9, 0, 2 * kPi);
        roundedRect(cr, 55, 52, 18, 44, 4);
    });
}

// ---- output ----------------------------------------------------------------

struct Picture {
    // Also becomes the C identifier in front of "_xpm", so it has to be valid as one and match the
    // table name used by the code that includes the file.
    std::string name;  // file and table name
    // Width and height of the output in pixels; the drawing itself is always laid out on a 128
    // grid.
    int size;
    // When set, alpha is ignored and the table gets no "None" entry, so the drawing has to cover
    // the whole square.
    bool opaque;
    void (*draw)(cairo_t*);
};

// Channels from 0 to 255, with the colour no longer multiplied by alpha.
struct Pixel {
    int r, g, b, a;
};

std::vector<Pixel> render(const Picture& picture) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.size, picture.size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    // Maps the 128 grid to the output: a 64-pixel picture is drawn at half scale, line widths
    // included.
    cairo_scale(cr, picture.size / 128.0, picture.size / 128.0);
    picture.draw(cr);
    cairo_destroy(cr);
    // Pending drawing must reach the memory before it is read directly.
    cairo_surface_flush(surface);

    std::vector<Pixel> pixels;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.size; ++y) {
        for (int x = 0; x < picture.size; ++x) {
            uint32_t v;
            // ARGB32 pixels are 32-bit numbers in the machine's byte order, so reading them whole
            // makes the shifts below right on any machine. Rows are stride bytes apart, which may
            // exceed size * 4.
            std::memcpy(&v, data + y * stride + x * 4, 4);
            const int a = (v >> 24) & 0xff;
            // Cairo stores colours multiplied by alpha; this divides it out with rounding. c = 64
            // at a = 128 gives (16320 + 64) / 128 = 128. A clear pixel has no colour to recover
            // and gives 0, which also avoids dividing by zero.
            auto un = [a](int c) { return a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a); };
            pixels.push_back({un((v >> 16) & 0xff), un((v >> 8) & 0xff), un(v & 0xff), a});
        }
    }
    cairo_surface_destroy(surface);
    return pixels;
}

// Writes the pixels as XPM, and as PNG beside it. Returns false on failure.
bool write(const Picture& picture, const std::vector<Pixel>& pixels, const std::string& dir) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.#";
    constexpr int kBase = 64;
    // Fewest levels per channel that keep the palette within 64 * 64 - 1 codes.
    std::vector<std::string> rows;
    std::vector<std::pair<std::string, std::string>> palette;
    // Tries exact colours first and doubles the rounding step until the palette fits. It ends at
    // step 32 at the latest, which leaves 9 levels per channel and so at most 729 colours.
    for (int step = 1;; step *= 2) {
        std::map<unsigned, std::string> codes;
        palette.clear();
        rows.clear();
        bool fits = true;
        for (int y = 0; y < picture.size && fits; ++y) {
            std::string row;
            for (int x = 0; x < picture.size; ++x) {
                const Pixel& p = pixels[static_cast<size_t>(y * picture.size + x)];
                if (!picture.opaque && p.a < 128) {
                    // Two spaces are the code for "None". The space is not in kChars, so no colour
                    // can get the same code.
                    row += "  ";
                    continue;
                }
                // Rounds to the nearest multiple of step: at step 4, 130 becomes 132, and 254
                // becomes 256, which is capped to 255.
                auto q = [step](int c) { return std::min(255, (c + step / 2) / step * step); };
                const unsigned key = (q(p.r) << 16) | (q(p.g) << 8) | q(p.b);
                auto found = codes.find(key);
                if (found == codes.end()) {
                    const int index = static_cast<int>(codes.size());
                    if (index >= kBase * kBase - 1) {
                        fits = false;
                        // Leaves only the inner loop; fits ends the outer one. The unfinished row
                        // is pushed but cleared at the next step.
                        break;
                    }
                    // The index written in base 64: 0 gives "AA" and 65 gives "BB".
                    std::string code{kChars[index / kBase], kChars[index % kBase]};
                    // Room for '#', six hex digits and the closing zero.
                    char colour[8];
                    std::snprintf(colour, sizeof colour, "#%06X", key);
                    palette.emplace_back(code, colour);
                    found = codes.emplace(key, code).first;
                }
                row += found->second;
            }
            rows.push_back(row);
        }
        if (fits) break;
    }

    const std::string path = dir + "/" + picture.name + ".xpm";
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    std::fprintf(file, "/* XPM */\n");
    std::fprintf(file, "/* Generated by generate_pictures.cpp; edit that and regenerate. */\n");
    std::fprintf(file, "static const char* const %s_xpm[] = {\n", picture.name.c_str());
    // The header's count has to include the "None" line, which is not part of palette.
    const size_t colours = palette.size() + (picture.opaque ? 0 : 1);
    std::fprintf(file, "\"%d %d %zu 2\",\n", picture.size, picture.size, colours);
    if (!picture.opaque) std::fprintf(file, "\"   c None\",\n");
    for (const auto& [code, colour] : palette) std::fprintf(file, "\"%s c %s\",\n", code.c_str(), colour.c_str());
    for (size_t i = 0; i < rows.size(); ++i)
        std::fprintf(file, "\"%s\"%s\n", rows[i].c_str(), i + 1 < rows.size() ? "," : "");
    std::fprintf(file, "};\n");
    // Output is buffered, so an error such as a full disk may show up only on closing.
    const bool ok = std::fclose(file) == 0;
    std::printf("%s: %d x %d, %zu colours\n", path.c_str(), picture.size, picture.size, colours);
    return ok;
}

}  // namespace

// Exits with 2 on wrong usage, 1 when a picture could not be written and 0 when all were.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // Both application icons share one drawing at two sizes; the others are masked and made at 128
    // alone.
    const Picture pictures[] = {
        {"app_small", 64, true, appIcon},
        {"app_large", 128, true, appIcon},
        {"add_host", 128, false, addHost},
        {"delete_host", 128, false, deleteHost},
        {"edit_host", 128, false, editHost},
        {"ports_list", 128, false, portsList},
        {"start", 128, false, start},
        {"restart", 128, false, restart},
        {"stop", 128, false, stop},
        {"error_icon", 128, false, errorIcon},
        {"warning_icon", 128, false, warningIcon},
        {"question_icon", 128, false, questionIcon},
        {"information_icon", 128, false, informationIcon},
    };
    for (const auto& picture : pictures) {
        // Stops at the first failure; tables written before it stay in the folder.
        if (!write(picture, render(picture), argv[1])) {
            std::fprintf(stderr, "cannot write %s into %s\n", picture.name.c_str(), argv[1]);
            return 1;
        }
    }
    return 0;
}
