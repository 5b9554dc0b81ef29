// SPDX-License-Identifier: GPL-3.0-or-later
// The charts: opening a day file with every indicator, one paint of the K-line chart and
// of the minute chart at full-screen size, and the hand-over of a minute-line reply.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <fstream>

#include "Canvas.h"
#include "KLineChartPainter.h"
#include "MainModel.h"
#include "MinuteChartPainter.h"

namespace {

// Painting needs fonts: an application on the offscreen platform, made once.
void needGui() {
    // QGuiApplication keeps argc and argv by reference for its whole life, so they are statics
    // that outlive it.
    static int argc = 1;
    static char name[] = "chart_bench";
    static char* argv[] = {name, nullptr};
    // The platform plugin is picked when the application is constructed, so this must run first; a
    // platform already named in the environment is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Being a function-local static, the application is built on the first call only, and every
    // paint benchmark shares it.
    static QGuiApplication app(argc, argv);
}

// A day file of n records of a random walk.
std::string dayFile(const QTemporaryDir& folder, const char* name, int n) {
    const std::string path = folder.path().toStdString() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    float close = 20;
    for (int i = 0; i < n; ++i) {
        // The fields not assigned below stay zero from the empty braces.
        DayRecord r{};
        r.Date = 40000 + i;
        r.Open = close;
        // Each step moves the close by at most 0.9 (0.6 + 0.3) and never below 1, and nothing here
        // is random: i = 0 always gives 20 + 0 + 0.3 = 20.3.
        close = std::max(1.0f, close + std::sin(i * 0.37f) * 0.6f + std::cos(i * 0.11f) * 0.3f);
        r.Close = close;
        // Both wicks reach 0.2 past the candle body, so Low can drop to 0.8 when a price sits at
        // its floor of 1.
        r.High = std::max(r.Open, r.Close) + 0.2f;
        r.Low = std::min(r.Open, r.Close) - 0.2f;
        // Volume stays between 100,000 and 150,000.
        r.Volume = 100000 + 50000 * std::fabs(std::sin(i * 0.05f));
        r.Amount = r.Volume * close * 100;
        // Each record is written as the raw bytes of DayRecord, one after another, so the file has
        // the struct's in-memory layout.
        out.write(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return path;
}

void BM_OpenDayFileWithIndicators(benchmark::State& state) {
    QTemporaryDir folder;
    // Both files hold the same records, made from the same n; only their paths differ.
    const std::string files[2] = {dayFile(folder, "a.dat", 5000), dayFile(folder, "b.dat", 5000)};
    KLineChartModel chart;
    chart.setPaneWidth(1824);
    int n = 0;
    for (auto _ : state) chart.OpenFile(files[n++ % 2]);  // a new file each time
    // This is read after the loop, so it reports whichever file was opened last.
    state.counters["records"] = chart.count();
}
BENCHMARK(BM_OpenDayFileWithIndicators)->Unit(benchmark::kMicrosecond);

void BM_PaintKLineChart(benchmark::State& state) {
    needGui();
    QTemporaryDir folder;
    KLineChartModel chart;
    const QSize size(1920, 1080);
    // The pane width comes from the same 1920 by 1080 layout the paint uses, and it is set before
    // the file is opened.
    chart.setPaneWidth(LayOutKLineChart(size.width(), size.height()).columns[0]);
    chart.OpenFile(dayFile(folder, "a.dat", 5000));
    QImage image(size, QImage::Format_RGB32);
    for (auto _ : state) {
        // The painter is made and destroyed inside the loop, so beginning and ending the paint on
        // the image are timed too.
        QPainter painter(&image);
        Canvas canvas(painter);
        PaintKLineChart(canvas, size, chart, SharedChartSettings());
    }
    state.counters["candles"] = chart.VisibleCount();
}
BENCHMARK(BM_PaintKLineChart)->Unit(benchmark::kMillisecond);

std::vector<TTDX_MIN> dayOfMinutes() {
    // There are 240 entries. The price swings between 19 and 21 around 20, and volume runs from
    // 1,000 to 1,899; for example, i = 25 gives 1000 + 925 % 900 = 1,025.
    std::vector<TTDX_MIN> minutes(240);
    for (int i = 0; i < 240; ++i) {
        minutes[static_cast<std::size_t>(i)].Price = 20.0f + std::sin(i * 0.05f);
        minutes[static_cast<std::size_t>(i)].Volume = 1000 + (i * 37) % 900;
    }
    return minutes;
}

void BM_PaintMinuteChart(benchmark::State& state) {
    needGui();
    MainModel model;
    // Row 2 of the quote table carries the same code that info.Code names below.
    model.quote.SGStock.setCell(1, 2, "600489");
    model.quote.SGStock.setCell(12, 2, "20.00");
    MinuteCharts charts;
    TCallBackStockInfo info{};
    // Six bytes are copied with no terminator; any further bytes of Code keep the zeros from
    // info{}.
    std::memcpy(info.Code, "600489", 6);
    // The reply is handed over once, outside the loop, so only the paint is timed.
    charts.TDXDecodePacket_MINS(model, info, dayOfMinutes());
    const QSize size(1920, 1080);
    QImage image(size, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        Canvas canvas(painter);
        PaintMinuteChart(canvas, size, charts.stock, "中金黄金", 600);
    }
}
BENCHMARK(BM_PaintMinuteChart)->Unit(benchmark::kMillisecond);

void BM_MinuteReplyHandOver(benchmark::State& state) {
    MainModel model;
    model.quote.SGStock.setCell(1, 2, "600489");
    model.quote.SGStock.setCell(12, 2, "20.00");
    MinuteCharts charts;
    TCallBackStockInfo info{};
    std::memcpy(info.Code, "600489", 6);
    const std::vector<TTDX_MIN> minutes = dayOfMinutes();
    // The same minutes vector is handed over on every iteration. The address of the returned
    // reference goes to DoNotOptimize so the call is not dropped.
    for (auto _ : state) benchmark::DoNotOptimize(&charts.TDXDecodePacket_MINS(model, info, minutes));
}
BENCHMARK(BM_MinuteReplyHandOver)->Unit(benchmark::kMicrosecond);

}  // namespace
