// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChartCommand.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <iostream>
#include <optional>

#include "Canvas.h"
#include "CliModels.h"
#include "GuiThread.h"
#include "KLineChartPainter.h"
#include "MinuteChartPainter.h"
#include "Numbers.h"
#include "RealTimeSession.h"
#include "StartModel.h"
#include "StockDirectory.h"

namespace {

struct ChartOptions {
    std::string kind, code, host, folder, out;
    int port = 7709;
    std::optional<int> width, height;
    int barWidth = 8;
    std::optional<int> offset;  // the view's own when not given
};

std::optional<ChartOptions> parseOptions(const std::vector<std::string>& args) {
    if (args.size() < 2 || (args[0] != "kline" && args[0] != "minute")) return std::nullopt;
    ChartOptions o;
    o.kind = args[0];
    o.code = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (i + 1 >= args.size()) return std::nullopt;
        const std::string& a = args[i];
        const std::string& v = args[++i];
        const std::optional<int> n = numbers::parseInt(v);
        if (a == "--host") o.host = v;
        else if (a == "--folder") o.folder = v;
        else if (a == "--out") o.out = v;
        else if (a == "--port" && n && *n > 0 && *n < 65536) o.port = *n;
        else if (a == "--width" && n && *n >= 100 && *n <= 10000) o.width = *n;
        else if (a == "--height" && n && *n >= 100 && *n <= 10000) o.height = *n;
        else if (a == "--bar-width" && n) o.barWidth = *n;
        else if (a == "--offset" && n) o.offset = *n;
        else return std::nullopt;
    }
    if (o.kind == "minute" && o.host.empty()) return std::nullopt;
    if (o.out.empty()) o.out = o.code + "-" + o.kind + ".png";
    return o;
}

int fail(const std::string& why) {
    std::cerr << "tikvane-cli: " << why << '\n';
    return 1;
}

template <typename Paint>
int save(const ChartOptions& o, QSize size, Paint paint) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        paint(canvas);
    }
    if (!image.save(QString::fromStdString(o.out), "PNG")) return fail("cannot write " + o.out);
    return 0;
}

std::string nameOf(const TfrmStockModel& directory, const std::string& code) {
    const int row = directory.index.find(code);
    return row >= 0 && row < directory.SGStock.rowCount()
               ? std::string(numbers::trim(directory.SGStock.cell(kDirectoryNameColumn, row)))
               : std::string();
}

int klineChart(const ChartOptions& o, const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "data" / (o.code + ".dat");
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return fail("no day file " + file.string());
    const QSize size(o.width.value_or(800), o.height.value_or(600));
    CliModels models(folder);
    KLineChartModel chart;
    chart.ChartCode = o.code;
    chart.ChartName = nameOf(models.directory, o.code);
    chart.setPaneWidth(LayOutKLineChart(size.width(), size.height()).columns[0]);
    chart.OpenFile(file.string());
    if (chart.skippedRecords > 0)
        std::cerr << "tikvane-cli: " << file.string() << ": " << chart.skippedRecords
                  << " records with impossible dates, prices or volumes were skipped\n";
    chart.SetBarWidth(o.barWidth);
    if (o.offset) chart.SetOffset(*o.offset);
    if (const int status = save(o, size, [&](Canvas& c) { PaintKLineChart(c, size, chart, SharedChartSettings(), false); }))
        return status;
    std::cout << o.code << "  " << chart.ChartName << "  " << chart.count() << " days, " << chart.VisibleCount()
              << " candles of " << chart.BarWidth << " pixels, offset " << chart.RightOffset << "  -> " << o.out << '\n';
    return 0;
}

int minuteChart(const ChartOptions& o, const std::filesystem::path& folder) {
    const QSize size(o.width.value_or(800), o.height.value_or(400));
    CliModels models(folder);
    if (!models.status.isOk()) return fail(models.status.message());
    MainModel& model = models.model;
    RealTimeSession session(model);
    session.client().Host = o.host;
    session.client().Port = o.port;
    session.start();
    model.LoginFlag = true;
    if (!LoginStep03(model, session.client())) return fail(model.start.failure);
    // The stock takes the first row and becomes the current one, as a pick in the wizard
    // does; the polling loop then asks for its snapshot and its minute lines.
    TextGrid& grid = model.quote.SGStock;
    for (int c = 1; c < grid.columnCount(); ++c) grid.setCell(c, kQuoteFirstDataRow, "");
    grid.setCell(1, kQuoteFirstDataRow, o.code);
    grid.setCell(2, kQuoteFirstDataRow, nameOf(models.directory, o.code));
    CopyDirectoryColumns(models.directory.SGStock, models.directory.index, grid, kQuoteFirstDataRow);
    model.SGStockSelectCell(1, kQuoteFirstDataRow);
    model.TickRefreshCounter = 0;  // no ticks needed
    QElapsedTimer waited;
    waited.start();
    while (session.minuteCharts.stock.version == 0 && waited.elapsed() < 10000) WaitProcessingMessages(20);
    session.stop();
    MinuteSeries& stock = session.minuteCharts.stock;
    if (stock.version == 0) return fail("no minute lines for " + o.code);
    if (const int status = save(o, size, [&](Canvas& c) { PaintMinuteChart(c, size, stock, session.minuteCharts.labName); }))
        return status;
    std::cout << o.code << "  " << session.minuteCharts.labName << "  " << stock.prices.size() << " minutes, close "
              << numbers::formatFixed(stock.prevClose, 2) << "  -> " << o.out << '\n';
    return 0;
}

}  // namespace

int runChartCommand(int argc, char** argv, const std::vector<std::string>& args) {
    const std::optional<ChartOptions> options = parseOptions(args);
    if (!options) {
        std::cerr << "usage: tikvane-cli chart kline CODE [--folder DIR] [--width W] [--height H] [--bar-width N] "
                     "[--offset N] [--out FILE.png]\n"
                     "       tikvane-cli chart minute CODE --host H [--port P] [--folder DIR] [--width W] [--height H] "
                     "[--out FILE.png]\n";
        return 2;
    }
    // Painting needs fonts, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::filesystem::path folder = FolderOrProgramFolder(options->folder);
    return options->kind == "kline" ? klineChart(*options, folder) : minuteChart(*options, folder);
}
