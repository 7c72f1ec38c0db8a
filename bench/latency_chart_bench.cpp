// One paint of the latency chart with 10 000 samples (the goal: under 16 ms,
// one frame at 60 Hz), drawn onto a memory bitmap through a graphics context
// and on screen through the chart's own paint handler (until the X server has
// drawn it), against the floor of the same cairo work done by hand: one
// stroked and one filled path of the same curves and the same 10 000 dots,
// without axes, labels or texts, and that floor's three parts. Then the same
// for the 60 samples a statistics card shows. Needs a display (make bench
// runs it under xvfb-run).
// bench-libs: qv_toolkit qv_bench_gui_support
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/panel.h>

#include "bench/support/gui_bench.h"
#include "ui/toolkit/latency_chart_functions.h"
#include "ui/toolkit/wxLatencyChart.h"

namespace {

constexpr int kSamples = 10000;
constexpr int kRounds = 15;
constexpr int kRoundsFew = 200;

// Probes of a service that answers in 5 to 400 ms and fails one time in ten.
std::vector<ScanResult> makeSamples(int count) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> latency(5, 400);
    std::uniform_int_distribution<int> outcome(0, 29);
    std::vector<ScanResult> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ScanResult r;
        r.hostname = "192.0.2.10";
        r.svcName = "HTTPS";
        r.scannedAt = 1700000000 + 30LL * i;
        const int o = outcome(random);
        if (o < 27) {
            r.status = ProbeStatus::Available;
            r.latencyMs = latency(random);
        } else {
            r.status = o == 27 ? ProbeStatus::Timeout : o == 28 ? ProbeStatus::Refused : ProbeStatus::Error;
            r.latencyMs = -1;
        }
        samples.push_back(r);
    }
    return samples;
}

struct Timing {
    double median;
    double p95;
    double worst;
};

// Runs body rounds times (after two warm-up runs); milliseconds per run.
Timing measure(int rounds, const std::function<void()>& body) {
    body();
    body();
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back()};
}

void print(const char* name, const Timing& t) {
    std::printf("%-58s median %7.2f ms  p95 %7.2f ms  worst %7.2f ms\n", name, t.median, t.p95, t.worst);
}

// Runs the event loop until nothing is pending (bounded).
void pump() {
    for (int i = 0; i < 200; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        bool busy = false;
        while (loop != nullptr && loop->Pending()) {
            loop->Dispatch();
            busy = true;
        }
        if (!busy && !wxTheApp->HasPendingEvents()) break;
    }
}

// The chart drawn onto a memory bitmap of its size.
Timing chartOnBitmap(wxLatencyChart* chart, int rounds) {
    const wxSize size = chart->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    return measure(rounds, [&] {
        wxMemoryDC memory(bitmap);
        wxGCDC dc(memory);
        chart->draw(dc);
    });
}

// The parts of the floor: the same curves and dots drawn by hand through one
// graphics context, without what the chart adds (points, runs, axes, labels,
// texts). Line and fill follow every sample as the chart's do.
enum class FloorPart { Line, Fill, Dots, All };

Timing floorOnBitmap(const std::vector<ScanResult>& samples, const wxSize& size, FloorPart part, int rounds) {
    wxBitmap bitmap(size.x, size.y, 24);
    const wxRect plot(52, 10, size.x - 62, size.y - 38);
    const double bottom = plot.GetBottom();
    std::int64_t maxLat = 1;
    for (const ScanResult& r : samples) maxLat = std::max(maxLat, r.latencyMs);
    const double top = static_cast<double>(qv::roundUpToStep(maxLat, chooseYStep(maxLat)));
    std::vector<wxPoint2DDouble> points;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double x = static_cast<int>(plot.x + static_cast<double>(i) / (samples.size() - 1) * plot.width);
        const double y = samples[i].latencyMs < 0
                             ? bottom
                             : static_cast<int>(bottom - static_cast<double>(samples[i].latencyMs) / top * plot.height);
        points.emplace_back(x, y);
    }
    const bool line = part == FloorPart::Line || part == FloorPart::All;
    const bool fill = part == FloorPart::Fill || part == FloorPart::All;
    const bool dots = part == FloorPart::Dots || part == FloorPart::All;
    return measure(rounds, [&] {
        wxMemoryDC memory(bitmap);
        wxGraphicsContext* gc = wxGraphicsContext::Create(memory);
        gc->SetBrush(wxBrush(wxColour(240, 240, 240)));
        gc->SetPen(wxNullPen);
        gc->DrawRectangle(0, 0, size.x, size.y);
        wxGraphicsPath curve = gc->CreatePath();
        curve.MoveToPoint(points.front());
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            const wxPoint2DDouble& p0 = points[k == 0 ? k : k - 1];
            const wxPoint2DDouble& p3 = points[k + 2 == points.size() ? k + 1 : k + 2];
            curve.AddCurveToPoint(points[k] + (points[k + 1] - p0) / 6.0, points[k + 1] - (p3 - points[k]) / 6.0,
                                  points[k + 1]);
        }
        if (fill) {
            wxGraphicsPath area = curve;
            area.AddLineToPoint(points.back().m_x, bottom);
            area.AddLineToPoint(points.front().m_x, bottom);
            area.CloseSubpath();
            gc->SetBrush(gc->CreateLinearGradientBrush(0, plot.y, 0, bottom, wxColour(68, 136, 204, 80),
                                                       wxColour(68, 136, 204, 0)));
            gc->FillPath(area);
        }
        if (line) {
            gc->SetBrush(*wxTRANSPARENT_BRUSH);
            gc->SetPen(wxPen(wxColour(68, 136, 204), 2));
            gc->StrokePath(curve);
        }
        if (dots) {
            gc->SetPen(wxNullPen);
            gc->SetBrush(wxBrush(wxColour(34, 170, 68)));
            for (const wxPoint2DDouble& p : points) gc->DrawEllipse(p.m_x - 4, p.m_y - 4, 8, 8);
        }
        delete gc;
    });
}

// A full repaint on screen: invalidate, paint at once, and read one pixel
// back, so that the X server has finished drawing too.
Timing chartOnScreen(wxLatencyChart* chart, const int& paints, int rounds) {
    wxBitmap pixel(1, 1, 24);
    return measure(rounds, [&] {
        const int before = paints;
        chart->Refresh();
        chart->Update();
        if (paints == before) pump();
        wxClientDC screen(chart);
        wxMemoryDC memory(pixel);
        memory.Blit(0, 0, 1, 1, &screen, 0, 0);
    });
}

// One chart of the given size on screen, with the given samples.
struct ShownChart {
    ShownChart(const wxSize& size, const std::vector<ScanResult>& samples) {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), size + wxSize(20, 20));
        chart = new wxLatencyChart(new wxPanel(frame), wxID_ANY, wxPoint(0, 0), size);
        chart->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        });
        chart->setData(samples);
        frame->Show();
        pump();
    }
    ~ShownChart() {
        frame->Destroy();
        pump();
    }
    wxFrame* frame;
    wxLatencyChart* chart;
    int paints = 0;
};

void run() {
    const std::vector<ScanResult> samples = makeSamples(kSamples);
    std::printf("Latency chart, %d samples (one in ten failed), %d paints per figure\n", kSamples, kRounds);
    for (const wxSize size : {wxSize(800, 120), wxSize(800, 200)}) {
        ShownChart shown(size, samples);
        char name[96];
        std::snprintf(name, sizeof name, "chart %dx%d, draw onto a memory bitmap", size.x, size.y);
        print(name, chartOnBitmap(shown.chart, kRounds));
        std::snprintf(name, sizeof name, "chart %dx%d, paint on screen", size.x, size.y);
        print(name, chartOnScreen(shown.chart, shown.paints, kRounds));
        std::snprintf(name, sizeof name, "peer: the same curves and dots by hand, %dx%d", size.x, size.y);
        print(name, floorOnBitmap(samples, size, FloorPart::All, kRounds));
        print("  of which the line alone (one stroked path)", floorOnBitmap(samples, size, FloorPart::Line, kRounds));
        print("  of which the fill alone (one filled path)", floorOnBitmap(samples, size, FloorPart::Fill, kRounds));
        print("  of which the dots alone", floorOnBitmap(samples, size, FloorPart::Dots, kRounds));
    }

    // What the statistics window gives a chart: its 60 newest probes.
    const std::vector<ScanResult> recent(samples.begin(), samples.begin() + 60);
    ShownChart card(wxSize(800, 120), recent);
    std::printf("Latency chart, 60 samples (a statistics card), %d paints per figure\n", kRoundsFew);
    print("chart 800x120, draw onto a memory bitmap", chartOnBitmap(card.chart, kRoundsFew));
    print("chart 800x120, paint on screen", chartOnScreen(card.chart, card.paints, kRoundsFew));
    print("peer: the same curves and dots by hand, 800x120",
          floorOnBitmap(recent, wxSize(800, 120), FloorPart::All, kRoundsFew));
    std::printf("Goal: one paint of %d samples under 16 ms.\n", kSamples);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return qv::bench::runWithToolkit(argc, argv, run);
}
