/*
 * Plots scan latencies as a smooth line with a dot per sample and lets the user zoom in by
 * dragging across it. setData copies the samples and clears the zoom; shownRange turns the stored
 * zoom bounds into a usable index range, which draw and indexAtX share so that a mouse position
 * leads back to the sample drawn there. draw also records plotRect for the mouse handlers, so no
 * drag can start before a first paint with samples. Zoom bounds are indexes into the whole sample
 * list, and a zoomLast of -1 means up to the end.
 */
#include "ui/toolkit/wxLatencyChart.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include "core/Translator.h"
#include "core/translate_format.h"
#include "ui/toolkit/latency_chart_functions.h"
#include "ui/toolkit/system_colour.h"

namespace {

// The two control points of one cubic segment of the line.
struct SegmentControls {
    // Shapes the curve where it leaves the segment's left point; second does the same where it
    // reaches the right one.
    wxPoint2DDouble first;
    wxPoint2DDouble second;
};

wxColour lineColour(unsigned char alpha = wxALPHA_OPAQUE) { return wxColour(68, 136, 204, alpha); }

// A sample count as the chart's 32-bit indexes can address it.
int sampleCount(std::size_t size) {
    constexpr auto limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    // The limit is applied before the cast, since a larger size would not fit an int.
    return static_cast<int>(std::min(size, limit));
}

// Control points of a Catmull-Rom spline through points, one pair for each
// segment between neighbours.
std::vector<SegmentControls> splineControls(const std::vector<wxPoint2DDouble>& points) {
    std::vector<SegmentControls> controls;
    if (points.size() < 2) return controls;
    controls.reserve(points.size() - 1);
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        // The first and last segments lack an outer neighbour. The end point itself stands in for
        // it, which keeps the indexes inside the vector.
        const wxPoint2DDouble& p0 = points[k == 0 ? k : k - 1];
        const wxPoint2DDouble& p1 = points[k];
        const wxPoint2DDouble& p2 = points[k + 1];
        const wxPoint2DDouble& p3 = points[k + 2 == points.size() ? k + 1 : k + 2];
        // For (0, 0), (6, 6), (12, 0) the first segment has p0 = p1 = (0, 0), so its controls are
        // (0, 0) + (6, 6) / 6 = (1, 1) and (6, 6) - (12, 0) / 6 = (4, 6).
        controls.push_back({p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0});
    }
    return controls;
}

}  // namespace

wxLatencyChart::wxLatencyChart(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE, wxS("panel")),
      zoomFirst(0),
      zoomLast(-1),
      dragging(false),
      dragStartX(0),
      dragCurrentX(0),
      plotRect(0, 0, 0, 0) {
    // Each mouse move of a drag repaints the whole chart, which would flicker if drawn straight to
    // the screen.
    SetDoubleBuffered(true);
    Bind(wxEVT_PAINT, &wxLatencyChart::onPaint, this);
    Bind(wxEVT_SIZE, &wxLatencyChart::onSize, this);
    Bind(wxEVT_LEFT_DOWN, &wxLatencyChart::onLeftDown, this);
    Bind(wxEVT_MOTION, &wxLatencyChart::onMouseMove, this);
    Bind(wxEVT_LEFT_UP, &wxLatencyChart::onLeftUp, this);
    Bind(wxEVT_RIGHT_DOWN, &wxLatencyChart::onResetZoom, this);
    Bind(wxEVT_LEFT_DCLICK, &wxLatencyChart::onResetZoom, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &wxLatencyChart::onCaptureLost, this);
    SetToolTip(Translator::instance().translateWx("chart.tooltip"));
}

wxLatencyChart::~wxLatencyChart() {
    // Destroyed in the middle of a drag: the mouse must not stay captured by
    // a window that is gone.
    if (HasCapture()) ReleaseMouse();
}

void wxLatencyChart::setData(const std::vector<ScanResult>& results) {
    samples = results;
    // The old bounds are positions in the former samples and would pick out an unrelated stretch
    // of the new ones.
    zoomFirst = 0;
    zoomLast = -1;
    Refresh();
}

// With 100 samples, bounds of 20 and 39 give a count of 20, and the unzoomed 0 and -1 give 0 to
// 99. Without samples the result is first 0, last -1 and count 1, so callers must check for an
// empty list before they use it.
wxLatencyChart::Range wxLatencyChart::shownRange() const {
    const int total = sampleCount(samples.size());
    const int last = zoomLast >= 0 && zoomLast < total ? zoomLast : total - 1;
    // The inner maximum is needed for an empty list, where last is -1: std::clamp requires an
    // upper bound no lower than the lower one.
    const int first = std::clamp(zoomFirst, 0, std::max(last, 0));
    return {first, last, std::max(1, last - first + 1)};
}

int wxLatencyChart::indexAtX(int x) const {
    if (samples.empty() || plotRect.width <= 0) return 0;
    const Range range = shownRange();
    const int count = range.last - range.first + 1;
    if (count <= 1) return range.first;
    // A captured mouse can be far outside the plot, so the fraction is clamped and such positions
    // give the first or last shown sample. With the plot at x 52, 400 wide and showing samples 20
    // to 30, x = 252 gives 0.5, then 20 + 5 = 25.
    const double t = std::clamp(static_cast<double>(x - plotRect.x) / plotRect.width, 0.0, 1.0);
    return range.first + static_cast<int>(std::lround(t * (count - 1)));
}

void wxLatencyChart::draw(wxDC& dc) {
    // Can be null for a DC that does not draw through a graphics context. The fill, the line and
    // the drag rectangle are then left out, while axes, labels and dots are still drawn.
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    const wxSize client = GetClientSize();

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, client.x, client.y);

    const wxColour grayText = qv::opaqueSystemColour(wxSYS_COLOUR_GRAYTEXT);
    const wxColour shadow = qv::opaqueSystemColour(wxSYS_COLOUR_BTNSHADOW);

    if (samples.empty()) {
        const wxString text = Translator::instance().translateWx("chart.no_data");
        dc.SetFont(GetFont());
        dc.SetTextForeground(grayText);
        wxCoord width = 0;
        wxCoord height = 0;
        dc.GetTextExtent(text, &width, &height);
        dc.DrawText(text, (client.x - width) / 2, (client.y - height) / 2);
        return;
    }

    const int marginLeft = FromDIP(52);
    const int marginTop = FromDIP(10);
    const int marginRight = FromDIP(10);
    const int marginBottom = FromDIP(28);
    const wxRect plot(marginLeft, marginTop, client.x - marginLeft - marginRight,
                      client.y - marginTop - marginBottom);
    // Such a small window shows only its background. The return also protects the division by
    // plot.width further down.
    if (plot.width < 10 || plot.height < 10) return;
    plotRect = plot;
    const int labelGap = FromDIP(4);
    const int dotRadius = FromDIP(4);
    const int plotBottom = plot.GetBottom();
    const int plotRight = plot.GetRight();

    const int total = sampleCount(samples.size());
    const Range range = shownRange();
    const int n = range.count;
    // From here on, sample indexes count from the first shown sample, not from the start of the
    // list.
    const ScanResult* shown = samples.data() + range.first;

    // Starts at 1 so that the axis still has a range when all shown probes failed or measured 0;
    // py divides by the top of the axis.
    std::int64_t maxLat = 1;
    bool anyMeasured = false;
    for (int i = 0; i < n; ++i) {
        // A negative latency marks a failed probe and has no say in the scale.
        if (shown[i].latencyMs >= 0) {
            maxLat = std::max(maxLat, shown[i].latencyMs);
            anyMeasured = true;
        }
    }
    const std::int64_t step = chooseYStep(maxLat);
    const std::uint64_t yMax = qv::roundUpToStep(maxLat, step);

    const auto pxi = [&](std::int64_t i) {
        // A single sample goes in the middle, since the formula below would divide by n - 1 = 0.
        // Otherwise the first sample lies on the left edge and the last a full width away: with 5
        // samples over 400 pixels they are 100 apart.
        if (n == 1) return plot.x + plot.width / 2;
        return static_cast<int>(plot.x + static_cast<double>(i) / (n - 1) * plot.width);
    };
    const auto py = [&](double v) {
        // Screen y grows downwards, so larger values are subtracted from the bottom. With a top of
        // 200 and a height of 300, a value of 50 lies 75 pixels up.
        return static_cast<int>(plotBottom - v / static_cast<double>(yMax) * plot.height);
    };

    wxFont font = GetFont();
    font.SetPointSize(std::max(7, font.GetPointSize() - 1));
    dc.SetFont(font);
    dc.SetTextForeground(grayText);

    // Grid lines with their labels, 0 to the top of the axis. Counted in
    // steps, so that no value past the top is ever formed.
    dc.SetPen(wxPen(shadow, 1, wxPENSTYLE_DOT));
    const auto unsignedStep = static_cast<std::uint64_t>(step);
    for (std::uint64_t k = 0; k <= yMax / unsignedStep; ++k) {
        const std::uint64_t v = k * unsignedStep;
        const int y = py(static_cast<double>(v));
        dc.DrawLine(plot.x, y, plotRight, y);
        const wxString label = wxString::Format(wxS("%llu"), static_cast<unsigned long long>(v));
        wxCoord width = 0;
        wxCoord height = 0;
        dc.GetTextExtent(label, &width, &height);
        dc.DrawText(label, plot.x - labelGap - width, y - height / 2);
    }

    // Leaves about 60 DIPs for each time label: at 100% scaling, 100 samples over 600 pixels give
    // 60 * 100 / 600 = 10, so each tenth sample is labelled. With few samples the quotient drops
    // to 0, and without the minimum of 1 the loop would never advance.
    const std::int64_t every =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(FromDIP(60) * static_cast<double>(n) / plot.width));
    for (std::int64_t i = 0; i < n; i += every) {
        const wxString label = formatTimeLabel(shown[i].scannedAt);
        wxCoord width = 0;
        wxCoord height = 0;
        dc.GetTextExtent(label, &width, &height);
        dc.DrawText(label, pxi(i) - width / 2, plotBottom + labelGap);
    }

    dc.SetPen(wxPen(shadow, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawLine(plot.x, plot.y, plot.x, plotBottom);
    dc.DrawLine(plot.x, plotBottom, plotRight, plotBottom);

    // A failed probe sits on the bottom edge.
    std::vector<wxPoint2DDouble> points;
    points.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int y = shown[i].latencyMs < 0 ? plotBottom : py(static_cast<double>(shown[i].latencyMs));
        points.emplace_back(pxi(i), y);
    }
    // controls[k] belongs to the segment from points[k] to points[k + 1]. The fill and the line
    // both use this one set, so the edge of the fill follows the line exactly.
    const std::vector<SegmentControls> controls = splineControls(points);

    if (gc != nullptr && anyMeasured) {
        // The fill breaks at every failed probe; a lone answered probe gets none.
        gc->SetPen(wxNullPen);
        const wxColour top = lineColour(80);
        const wxColour bot = lineColour(0);
        std::vector<int> seg;
        const auto flushSegment = [&] {
            if (seg.size() >= 2) {
                // The smallest y is the run's highest point. The gradient starts there, so each
                // run is strongest at its own peak and fades out towards the axis.
                double minY = points[static_cast<std::size_t>(seg.front())].m_y;
                for (const int e : seg) minY = std::min(minY, points[static_cast<std::size_t>(e)].m_y);
                gc->SetBrush(gc->CreateLinearGradientBrush(0, minY, 0, plotBottom, top, bot));
                wxGraphicsPath path = gc->CreatePath();
                const wxPoint2DDouble& start = points[static_cast<std::size_t>(seg.front())];
                const wxPoint2DDouble& end = points[static_cast<std::size_t>(seg.back())];
                path.MoveToPoint(start);
                // A failure ends a run, so seg holds consecutive indexes and e + 1 is also the
                // next entry of seg. The loop stops one short because the last point starts no
                // segment within the run.
                for (std::size_t j = 0; j + 1 < seg.size(); ++j) {
                    const auto e = static_cast<std::size_t>(seg[j]);
                    path.AddCurveToPoint(controls[e].first, controls[e].second, points[e + 1]);
                }
                path.AddLineToPoint(end.m_x, plotBottom);
                path.AddLineToPoint(start.m_x, plotBottom);
                path.CloseSubpath();
                gc->FillPath(path);
            }
            seg.clear();
        };
        // Latencies of 10, 20, -1, 30 fill the area under the first two samples; the 30 stands
        // alone and gets no fill.
        for (int i = 0; i < n; ++i) {
            if (shown[i].latencyMs < 0) {
                flushSegment();
            } else {
                seg.push_back(i);
            }
        }
        // The last run has no failure after it to end it, so it is flushed here.
        flushSegment();

        // The line runs through every point, the failed ones included.
        if (n >= 2) {
            gc->SetBrush(*wxTRANSPARENT_BRUSH);
            gc->SetPen(wxPen(lineColour(), 2, wxPENSTYLE_SOLID));
            wxGraphicsPath path = gc->CreatePath();
            path.MoveToPoint(points.front());
            for (std::size_t k = 0; k < controls.size(); ++k) {
                path.AddCurveToPoint(controls[k].first, controls[k].second, points[k + 1]);
            }
            gc->StrokePath(path);
        }
    }

    dc.SetPen(*wxTRANSPARENT_PEN);
    // An unset colour equals no valid one, so the first dot sets the brush. After that the brush
    // changes only when the colour does.
    wxColour dotColour;
    for (int i = 0; i < n; ++i) {
        const wxColour colour = statusDotColour(shown[i].status);
        if (colour != dotColour) {
            dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
            dotColour = colour;
        }
        const wxPoint2DDouble& point = points[static_cast<std::size_t>(i)];
        dc.DrawCircle(static_cast<int>(point.m_x), static_cast<int>(point.m_y), dotRadius);
    }

    // Compares what is shown with the whole list instead of testing the zoom fields, so a zoom
    // that covers all samples does not count as one.
    const bool zoomed = range.first > 0 || range.last < total - 1;
    wxString hint;
    if (zoomed) {
        hint = qv::translateFormatWx("chart.hint_zoomed", n, total);
    } else if (total > 1) {
        hint = Translator::instance().translateWx("chart.hint_drag");
    }
    if (!hint.empty()) {
        dc.SetTextForeground(grayText);
        wxCoord width = 0;
        wxCoord height = 0;
        dc.GetTextExtent(hint, &width, &height);
        dc.DrawText(hint, plotRight - width, plot.y);
    }

    if (dragging && gc != nullptr) {
        // The drag may have gone past the plot's edges, so the rectangle is cut to them. It is
        // drawn last with a translucent brush, and the chart shows through.
        const int x0 = std::max(plot.x, std::min(dragStartX, dragCurrentX));
        const int x1 = std::min(plotRight, std::max(dragStartX, dragCurrentX));
        if (x1 > x0) {
            gc->SetPen(wxPen(lineColour(200), 1, wxPENSTYLE_SOLID));
            gc->SetBrush(wxBrush(lineColour(40), wxBRUSHSTYLE_SOLID));
            gc->DrawRectangle(x0, plot.y, x1 - x0, plot.height);
        }
    }
}

void wxLatencyChart::onPaint(wxPaintEvent&) {
    wxPaintDC paintDc(this);
    // Wrapping the paint DC gives draw the graphics context it needs for curves, gradients and
    // translucent colours.
    wxGCDC dc(paintDc);
    draw(dc);
}

void wxLatencyChart::onSize(wxSizeEvent& event) {
    Refresh();
    // Skipping lets the panel's own size handling, such as sizer layout, run as well.
    event.Skip();
}

void wxLatencyChart::onLeftDown(wxMouseEvent& event) {
    if (plotRect.Contains(event.GetPosition())) {
        dragging = true;
        dragStartX = event.GetX();
        dragCurrentX = event.GetX();
        // Captured, so that moves and the release still arrive when the pointer leaves the window.
        if (!HasCapture()) CaptureMouse();
    }
    event.Skip();
}

void wxLatencyChart::onMouseMove(wxMouseEvent& event) {
    if (dragging) {
        dragCurrentX = event.GetX();
        Refresh();
    }
    event.Skip();
}

void wxLatencyChart::onLeftUp(wxMouseEvent& event) {
    if (dragging) {
        // Ends the capture but leaves dragStartX as it was, so the span can still be worked out
        // below.
        endDrag();
        const int lo = std::min(dragStartX, event.GetX());
        const int hi = std::max(dragStartX, event.GetX());
        // Less than 5 pixels counts as a click, not as a selection.
        if (hi - lo >= 5) {
            const int i0 = indexAtX(lo);
            const int i1 = indexAtX(hi);
            // A zoom needs at least two different samples. indexAtX works on the range now shown,
            // so dragging in a zoomed chart narrows it further.
            if (i1 > i0) {
                zoomFirst = i0;
                zoomLast = i1;
            }
        }
        Refresh();
    }
    event.Skip();
}

void wxLatencyChart::onResetZoom(wxMouseEvent& event) {
    // A right click can come in the middle of a drag; ending the drag here keeps the later left
    // release from zooming in again.
    endDrag();
    zoomFirst = 0;
    zoomLast = -1;
    Refresh();
    event.Skip();
}

void wxLatencyChart::onCaptureLost(wxMouseCaptureLostEvent&) {
    // The capture is already gone: only the drag ends. The event is handled,
    // not skipped, as the toolkit requires of a window that captures.
    dragging = false;
    Refresh();
}

void wxLatencyChart::endDrag() {
    // Checked first because releasing a mouse that is not captured is an error in wxWidgets. This
    // also lets onResetZoom call it when no drag is under way.
    if (HasCapture()) ReleaseMouse();
    dragging = false;
}
