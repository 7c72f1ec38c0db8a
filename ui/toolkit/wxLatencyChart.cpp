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

// Where one paint puts the shown samples: the plot area, the scale of the y
// axis and a point per sample. Lengths are pixels, latencies ms.
struct ChartLayout {
    wxRect plot;
    int plotBottom = 0;
    int plotRight = 0;
    int labelGap = 0;
    const ScanResult* shown = nullptr;      // the first shown sample
    int count = 0;                          // shown samples, at least 1
    std::int64_t step = 1;                  // between grid lines
    std::uint64_t yMax = 1;                 // the top of the y axis
    bool anyMeasured = false;               // a shown sample has a latency
    std::vector<wxPoint2DDouble> points;    // one per shown sample
    std::vector<SegmentControls> controls;  // one pair per segment between points

    // The x of the i-th shown sample and the y of a latency.
    int xAt(std::int64_t i) const {
        if (count == 1) return plot.x + plot.width / 2;
        return static_cast<int>(plot.x + static_cast<double>(i) / (count - 1) * plot.width);
    }
    int yAt(double latency) const {
        return static_cast<int>(plotBottom - latency / static_cast<double>(yMax) * plot.height);
    }
};

ChartLayout layOut(const wxRect& plot, int labelGap, const ScanResult* shown, int count) {
    ChartLayout layout;
    layout.plot = plot;
    layout.plotBottom = plot.GetBottom();
    layout.plotRight = plot.GetRight();
    layout.labelGap = labelGap;
    layout.shown = shown;
    layout.count = count;

    std::int64_t maxLat = 1;
    for (int i = 0; i < count; ++i) {
        if (shown[i].latencyMs >= 0) {
            maxLat = std::max(maxLat, shown[i].latencyMs);
            layout.anyMeasured = true;
        }
    }
    layout.step = chooseYStep(maxLat);
    layout.yMax = qv::roundUpToStep(maxLat, layout.step);

    // A failed probe sits on the bottom edge.
    layout.points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int y = shown[i].latencyMs < 0 ? layout.plotBottom : layout.yAt(static_cast<double>(shown[i].latencyMs));
        layout.points.emplace_back(layout.xAt(i), y);
    }
    layout.controls = splineControls(layout.points);
    return layout;
}

// Grid lines with their labels, 0 to the top of the axis. Counted in steps,
// so that no value past the top is ever formed.
void drawGrid(wxDC& dc, const ChartLayout& layout, const wxColour& shadow) {
    dc.SetPen(wxPen(shadow, 1, wxPENSTYLE_DOT));
    const auto unsignedStep = static_cast<std::uint64_t>(layout.step);
    for (std::uint64_t k = 0; k <= layout.yMax / unsignedStep; ++k) {
        const std::uint64_t v = k * unsignedStep;
        const int y = layout.yAt(static_cast<double>(v));
        dc.DrawLine(layout.plot.x, y, layout.plotRight, y);
        const wxString label = wxString::Format(wxS("%llu"), static_cast<unsigned long long>(v));
        const wxSize extent = dc.GetTextExtent(label);
        dc.DrawText(label, layout.plot.x - layout.labelGap - extent.x, y - extent.y / 2);
    }
}

// The clock times under the plot, measured on dc in its current font. Every
// so many samples get one, so that neighbours lie at least spacing pixels
// apart, centre to centre; a label that would reach past the chart's edge
// (width pixels) is pulled inside it, and one that would then run into the
// label before it is left out.
std::vector<wxLatencyChart::TimeLabel> layOutTimeLabels(wxDC& dc, const ChartLayout& layout, int spacing, int width) {
    std::vector<wxLatencyChart::TimeLabel> labels;
    const int n = layout.count;
    const std::int64_t every = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::ceil(spacing * static_cast<double>(n) / layout.plot.width)));
    for (std::int64_t i = 0; i < n; i += every) {
        const wxString label = formatTimeLabel(layout.shown[i].scannedAt);
        const wxSize extent = dc.GetTextExtent(label);
        const int x = std::clamp(layout.xAt(i) - extent.x / 2, 0, std::max(0, width - extent.x));
        if (!labels.empty() && x <= labels.back().rect.GetRight() + layout.labelGap) continue;
        labels.push_back({label, wxRect(wxPoint(x, layout.plotBottom + layout.labelGap), extent)});
    }
    return labels;
}

void drawTimeLabels(wxDC& dc, const std::vector<wxLatencyChart::TimeLabel>& labels) {
    for (const wxLatencyChart::TimeLabel& label : labels) dc.DrawText(label.text, label.rect.GetTopLeft());
}

void drawAxes(wxDC& dc, const ChartLayout& layout, const wxColour& shadow) {
    dc.SetPen(wxPen(shadow, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawLine(layout.plot.x, layout.plot.y, layout.plot.x, layout.plotBottom);
    dc.DrawLine(layout.plot.x, layout.plotBottom, layout.plotRight, layout.plotBottom);
}

// The gradient under one run of answered probes (indexes of shown samples),
// down to the bottom edge; a run of fewer than two gets none.
void fillRun(wxGraphicsContext& gc, const ChartLayout& layout, const std::vector<int>& run) {
    if (run.size() < 2) return;
    const std::vector<wxPoint2DDouble>& points = layout.points;
    double minY = points[static_cast<std::size_t>(run.front())].m_y;
    for (const int e : run) minY = std::min(minY, points[static_cast<std::size_t>(e)].m_y);
    gc.SetBrush(gc.CreateLinearGradientBrush(0, minY, 0, layout.plotBottom, lineColour(80), lineColour(0)));
    wxGraphicsPath path = gc.CreatePath();
    const wxPoint2DDouble& start = points[static_cast<std::size_t>(run.front())];
    const wxPoint2DDouble& end = points[static_cast<std::size_t>(run.back())];
    path.MoveToPoint(start);
    for (std::size_t j = 0; j + 1 < run.size(); ++j) {
        const auto e = static_cast<std::size_t>(run[j]);
        path.AddCurveToPoint(layout.controls[e].first, layout.controls[e].second, points[e + 1]);
    }
    path.AddLineToPoint(end.m_x, layout.plotBottom);
    path.AddLineToPoint(start.m_x, layout.plotBottom);
    path.CloseSubpath();
    gc.FillPath(path);
}

// The fill breaks at every failed probe.
void drawFill(wxGraphicsContext& gc, const ChartLayout& layout) {
    gc.SetPen(wxNullPen);
    std::vector<int> run;
    for (int i = 0; i < layout.count; ++i) {
        if (layout.shown[i].latencyMs < 0) {
            fillRun(gc, layout, run);
            run.clear();
        } else {
            run.push_back(i);
        }
    }
    fillRun(gc, layout, run);
}

// The line runs through every point, the failed ones included.
void drawLine(wxGraphicsContext& gc, const ChartLayout& layout) {
    if (layout.count < 2) return;
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    gc.SetPen(wxPen(lineColour(), 2, wxPENSTYLE_SOLID));
    wxGraphicsPath path = gc.CreatePath();
    path.MoveToPoint(layout.points.front());
    for (std::size_t k = 0; k < layout.controls.size(); ++k) {
        path.AddCurveToPoint(layout.controls[k].first, layout.controls[k].second, layout.points[k + 1]);
    }
    gc.StrokePath(path);
}

// One dot per probe in its status colour; the brush changes only with it.
void drawDots(wxDC& dc, const ChartLayout& layout, int radius) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    wxColour dotColour;
    for (int i = 0; i < layout.count; ++i) {
        const wxColour colour = statusDotColour(layout.shown[i].status);
        if (colour != dotColour) {
            dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
            dotColour = colour;
        }
        const wxPoint2DDouble& point = layout.points[static_cast<std::size_t>(i)];
        dc.DrawCircle(static_cast<int>(point.m_x), static_cast<int>(point.m_y), radius);
    }
}

// The hint at the plot's top right corner; an empty hint draws nothing.
void drawHint(wxDC& dc, const ChartLayout& layout, const wxString& hint, const wxColour& colour) {
    if (hint.empty()) return;
    dc.SetTextForeground(colour);
    const wxSize extent = dc.GetTextExtent(hint);
    dc.DrawText(hint, layout.plotRight - extent.x, layout.plot.y);
}

// The band of a zoom drag between two window x positions, cut to the plot.
void drawSelectionBand(wxGraphicsContext& gc, const ChartLayout& layout, int fromX, int toX) {
    const int x0 = std::max(layout.plot.x, std::min(fromX, toX));
    const int x1 = std::min(layout.plotRight, std::max(fromX, toX));
    if (x1 <= x0) return;
    gc.SetPen(wxPen(lineColour(200), 1, wxPENSTYLE_SOLID));
    gc.SetBrush(wxBrush(lineColour(40), wxBRUSHSTYLE_SOLID));
    gc.DrawRectangle(x0, layout.plot.y, x1 - x0, layout.plot.height);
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

std::vector<wxLatencyChart::TimeLabel> wxLatencyChart::timeLabels(wxDC& dc) const {
    const wxSize client = GetClientSize();
    const wxRect plot = plotArea(client);
    if (samples.empty() || plot.width < 10 || plot.height < 10) return {};
    const Range range = shownRange();
    const ChartLayout layout = layOut(plot, FromDIP(4), samples.data() + range.first, range.count);
    dc.SetFont(labelFont());
    return layOutTimeLabels(dc, layout, FromDIP(60), client.x);
}

wxRect wxLatencyChart::plotArea(const wxSize& client) const {
    const int marginLeft = FromDIP(52);
    const int marginTop = FromDIP(10);
    const int marginRight = FromDIP(10);
    const int marginBottom = FromDIP(28);
    return wxRect(marginLeft, marginTop, client.x - marginLeft - marginRight, client.y - marginTop - marginBottom);
}

wxFont wxLatencyChart::labelFont() const {
    wxFont font = GetFont();
    font.SetPointSize(std::max(7, font.GetPointSize() - 1));
    return font;
}

void wxLatencyChart::draw(wxDC& dc) {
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
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, (client.x - extent.x) / 2, (client.y - extent.y) / 2);
        return;
    }

    const wxRect plot = plotArea(client);
    if (plot.width < 10 || plot.height < 10) return;
    plotRect = plot;

    const int total = sampleCount(samples.size());
    const Range range = shownRange();
    const ChartLayout layout = layOut(plot, FromDIP(4), samples.data() + range.first, range.count);

    dc.SetFont(labelFont());
    dc.SetTextForeground(grayText);
    drawGrid(dc, layout, shadow);
    drawTimeLabels(dc, layOutTimeLabels(dc, layout, FromDIP(60), client.x));
    drawAxes(dc, layout, shadow);
    if (gc != nullptr && layout.anyMeasured) {
        drawFill(*gc, layout);
        drawLine(*gc, layout);
    }
    drawDots(dc, layout, FromDIP(4));

    wxString hint;
    if (range.first > 0 || range.last < total - 1) {
        hint = qv::translateFormatWx("chart.hint_zoomed", range.count, total);
    } else if (total > 1) {
        hint = Translator::instance().translateWx("chart.hint_drag");
    }
    drawHint(dc, layout, hint, grayText);

    if (dragging && gc != nullptr) drawSelectionBand(*gc, layout, dragStartX, dragCurrentX);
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
