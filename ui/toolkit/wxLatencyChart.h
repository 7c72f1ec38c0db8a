#pragma once

#include <cstdint>
#include <vector>

#include <wx/panel.h>

#include "core/ScanResult.h"

class wxDC;

// The response time of one service over its recent probes: a smoothed line
// through the measured latencies, a translucent gradient under each run of
// answered probes and one dot per probe in its status colour, over a y axis
// in ms and an x axis of clock times. Dragging across the plot zooms into a
// range of probes; a right click or a double click shows them all again.
// The chart shows a copy of what setData hands it and reads nothing else.
// Its texts come from the Translator at every paint, its tooltip once, at
// construction. GUI thread only.
class wxLatencyChart : public wxPanel {
public:
    // One clock time under the plot and where it is drawn (window pixels).
    struct TimeLabel {
        wxString text;
        wxRect rect;
    };

    wxLatencyChart(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    ~wxLatencyChart() override;

    // Shows results, oldest first, unzoomed. A drag in progress goes on.
    void setData(const std::vector<ScanResult>& results);

    // Paints the whole client area onto dc and remembers the plot area for
    // the mouse. The gradient fill, the line and the selection band need a
    // graphics context behind dc (a wxGCDC) and are left out without one.
    void draw(wxDC& dc);

    // The index of the shown sample nearest to window x (pixels); x beyond
    // the plot clamps to its ends. 0 until a paint with samples had room.
    int indexAtX(int x) const;

    // The clock times that draw puts under the plot at the current size, left
    // to right, measured on dc (its font is set to the labels' font). Empty
    // without samples or room to plot.
    std::vector<TimeLabel> timeLabels(wxDC& dc) const;

private:
    // The shown range of samples: first and last index and their count.
    struct Range {
        int first;
        int last;
        int count;
    };
    Range shownRange() const;
    // The plot area within a client area of that size (window pixels).
    wxRect plotArea(const wxSize& client) const;
    // The font of the axis labels and the hint.
    wxFont labelFont() const;

    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onMouseMove(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onResetZoom(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);

    // Ends a drag, giving the mouse back when this window holds it.
    void endDrag();

    std::vector<ScanResult> samples;
    std::int32_t zoomFirst;
    std::int32_t zoomLast;  // -1 or beyond the samples: through the last one
    bool dragging;
    std::int32_t dragStartX;    // window pixels
    std::int32_t dragCurrentX;  // window pixels
    wxRect plotRect;            // window pixels, from the latest paint that fitted
};
