// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChartCommand.h"

#include <QDate>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <iostream>
#include <optional>
#include <variant>

#include "Canvas.h"
#include "CivilDate.h"
#include "CliModels.h"
#include "DayBarSeek.h"
#include "GuiThread.h"
#include "KLineChartPainter.h"
#include "KLineFlowHistory.h"
#include "MinuteChartPainter.h"
#include "Numbers.h"
#include "RealTimeSession.h"
#include "StartModel.h"
#include "StockDirectory.h"

namespace {

// Width and height stay empty unless given; the defaults are 800×600 for kline and 800×400 for
// minute.
struct ChartOptions {
    std::string kind, code, host, folder, out;
    int port = 7709;
    std::optional<int> width, height;
    int barWidth = 8;
    std::optional<int> offset;  // the view's own when not given
    QDate date;                 // chart minute: a past day
    bool flow = false;          // chart kline: the fund-flow pane under it
};

// The options, or what is wrong with them (empty when only the usage explains it).
std::variant<ChartOptions, std::string> parseOptions(const std::vector<std::string>& args) {
    // An empty string means the usage alone says what is wrong.
    if (args.size() < 2 || (args[0] != "kline" && args[0] != "minute")) return std::string();
    ChartOptions o;
    o.kind = args[0];
    o.code = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) {
        // --flow takes no value and is a flag only for kline; for minute it is read as an option
        // with a value and rejected.
        if (args[i] == "--flow" && o.kind == "kline") {
            o.flow = true;
            continue;
        }
        // Every other option takes the next argument as its value, so i skips over that value.
        if (i + 1 >= args.size()) return args[i] + " needs a value";
        const std::string& a = args[i];
        const std::string& v = args[++i];
        const std::optional<int> n = numbers::parseInt(v);
        const auto within = [&](int low, int high) { return n && *n >= low && *n <= high; };
        const auto outside = [&](int low, int high) {
            return a + " " + v + ": a whole number from " + std::to_string(low) + " to " + std::to_string(high) + " is wanted";
        };
        if (a == "--host") o.host = v;
        else if (a == "--folder") o.folder = v;
        else if (a == "--out") o.out = v;
        else if (a == "--port") { if (!within(1, 65535)) return outside(1, 65535); o.port = *n; }
        else if (a == "--width") { if (!within(100, 10000)) return outside(100, 10000); o.width = *n; }
        else if (a == "--height") { if (!within(100, 10000)) return outside(100, 10000); o.height = *n; }
        else if (a == "--bar-width") { if (!n) return a + " " + v + ": a whole number is wanted"; o.barWidth = *n; }
        else if (a == "--offset") { if (!n) return a + " " + v + ": a whole number is wanted"; o.offset = *n; }
        else if (a == "--date" && o.kind == "minute") {
            o.date = QDate::fromString(QString::fromStdString(v), QStringLiteral("yyyyMMdd"));
            if (v.size() != 8 || !o.date.isValid()) return a + " " + v + ": a date as yyyymmdd is wanted";
        }
        else return "unknown option " + a;
    }
    if (o.kind == "minute" && o.host.empty()) return std::string("chart minute needs --host");
    // Without --out, the image is named after the code and kind, such as "000001-kline.png" in the
    // working folder.
    if (o.out.empty()) o.out = o.code + "-" + o.kind + ".png";
    return o;
}

// Errors go to stderr and the command exits with 1.
int fail(const std::string& why) {
    std::cerr << "tikvane-cli: " << why << '\n';
    return 1;
}

// Draws on a black RGB32 image through a Canvas and writes a PNG. The block ends the painter
// before the image is saved.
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

// Looks the code up in the directory's index; a missing code or an out-of-range row gives an empty
// name.
std::string nameOf(const TfrmStockModel& directory, const std::string& code) {
    const int row = directory.index.find(code);
    return row >= 0 && row < directory.SGStock.rowCount()
               ? std::string(numbers::trim(directory.SGStock.cell(kDirectoryNameColumn, row)))
               : std::string();
}

// The first stock of the directory whose code begins so (a market's stand-in).
std::string firstStockOf(const TfrmStockModel& directory, char first) {
    for (int row = 0; row < directory.SGStock.rowCount(); ++row)
        if (HasDayLines(directory.SGStock, row) && directory.SGStock.cell(0, row).starts_with(first))
            return std::string(numbers::trim(directory.SGStock.cell(0, row)));
    return {};
}

// Reads folder/data/CODE.dat and renders it. The fund flow is loaded first when asked for, and the
// pane width, taken from the layout's first column, is set before the file is opened.
int klineChart(const ChartOptions& o, const std::filesystem::path& folder) {
    KLineChartModel chart;
    chart.ChartCode = o.code;
    chart.ShowFlow = o.flow;
    if (o.flow)
        if (const Status loaded = LoadKLineFlow(folder, chart); !loaded.isOk()) return fail(loaded.message());
    const std::filesystem::path file = folder / "data" / (o.code + ".dat");
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return fail("no day file " + file.string());
    // If the size cannot be read, ec is set and the truncation warning below is skipped.
    const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
    const QSize size(o.width.value_or(800), o.height.value_or(600));
    CliModels models(folder);
    chart.ChartName = nameOf(models.directory, o.code);
    chart.setPaneWidth(LayOutKLineChart(size.width(), size.height(), o.flow).columns[0]);
    chart.OpenFile(file.string());
    // A file with no whole record, or with only skipped records, is an error, not an empty chart.
    if (chart.count() == 0) return fail(file.string() + " holds no whole day");
    if (!ec && bytes % sizeof(DayRecord) != 0)
        std::cerr << "tikvane-cli: " << file.string() << " is cut inside a record: its last " << bytes % sizeof(DayRecord)
                  << " bytes are left out\n";
    if (chart.skippedRecords > 0)
        std::cerr << "tikvane-cli: " << file.string() << ": " << chart.skippedRecords
                  << " records with impossible dates, prices or volumes were skipped\n";
    chart.SetBarWidth(o.barWidth);
    if (o.offset) chart.SetOffset(*o.offset);
    if (const int status = save(o, size, [&](Canvas& c) { PaintKLineChart(c, size, chart, SharedChartSettings(), false); }))
        return status;
    std::cout << o.code << "  " << chart.ChartName << "  " << chart.count() << " days, " << chart.VisibleCount()
              << " candles of " << chart.BarWidth << " pixels, offset " << chart.RightOffset;
    if (o.flow) {
        int shown = 0;
        // Counts the visible candles that have a fund-flow value.
        for (int e = 0; e < chart.VisibleCount(); ++e) shown += chart.FlowAt(e).has_value();
        std::cout << ", flow of " << shown << " of them (" << chart.flowDays().size() << " days in the history)";
    }
    std::cout << "  -> " << o.out << '\n';
    return 0;
}

// A past day's minute chart: its previous close from its day lines (the day's bar found
// among them in a request or a few, however far back), then its minute lines.
int pastMinuteChart(const ChartOptions& o, const TfrmStockModel& directory, RealTimeSession& session, QSize size) {
    // The date as yyyymmdd text, also read as a number for matching replies.
    const std::string dayText = o.date.toString(QStringLiteral("yyyyMMdd")).toStdString();
    const auto date = static_cast<std::uint32_t>(std::stoul(dayText));
    // Codes starting with 5, 6 or 9 are Shanghai here, and every other code is Shenzhen.
    const bool shanghai = o.code[0] == '5' || o.code[0] == '6' || o.code[0] == '9';
    const std::string key = o.code + (shanghai ? "SH" : "SZ");
    // DayBarSeek picks day-line windows between the wanted date and today.
    DayBarSeek seek(date, civil::yyyymmdd(QDate::currentDate()));
    std::optional<DayBarSeek::Window> asked = seek.first();
    std::optional<float> prevClose;
    bool daysIn = false;
    // The day lines of a reply (an empty one raises no event), then the reply's end.
    std::vector<TTDX_DAYInfo> lines;
    session.onDays = [&](TCallBackStockInfo&, std::span<const TTDX_DAYInfo> days) { lines.assign(days.begin(), days.end()); };
    MainModel& model = session.model();
    // After each day reply: a whole reply feeds its lines to the seek, which either names the next
    // window to request or ends; a partial reply ends the search. daysIn becomes true once no
    // window is left, and prevClose is only known when the day's bar was found.
    model.DayReplyHandled = [&](const TTDX_MSG& request, bool whole) {
        if (!asked || request.MsgType != CMD_DAYS) return;
        asked = whole ? seek.next(*asked, lines) : std::nullopt;
        lines.clear();
        if (asked) session.client().Request_DAYS(key, shanghai, asked->start, asked->count);
        prevClose = seek.found() ? seek.prevClose() : std::nullopt;
        daysIn = !asked;
    };
    session.client().Request_DAYS(key, shanghai, asked->start, asked->count);
    MinuteCharts charts;
    bool minutesIn = false, drawn = false;
    const std::string name = nameOf(directory, o.code);
    // Minute lines of another date, or minute lines that arrive before the day-line search is
    // over, are ignored.
    session.onPastMinutes = [&](TCallBackStockInfo&, std::span<const TTDX_MIN> data, std::uint32_t day) {
        if (day != date || !daysIn) return;
        drawn = prevClose && charts.TakePastDay(data, *prevClose, name + " " + o.date.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
        minutesIn = true;
    };
    QElapsedTimer waited;
    waited.start();
    // This loop's own flag marks that the minute request has gone out; it is sent once, after the
    // day lines are in. The loop polls every 20 ms for up to 10 seconds.
    for (bool asked = false; !minutesIn && waited.elapsed() < 10000;) {
        if (daysIn && !asked) {
            session.client().Request_HISTORY_MINS(o.code, shanghai, date);
            asked = true;
        }
        WaitProcessingMessages(20);
    }
    // The handlers set above capture this function's locals by reference; the session is stopped,
    // and the day handlers are reset, before returning.
    session.stop();
    model.DayReplyHandled = nullptr;
    session.onDays = nullptr;
    const std::string server = o.host + ":" + std::to_string(o.port);
    // No answer at all is told apart from an answer without data, and a missing day line is named
    // as the reason.
    if (!daysIn || !minutesIn) return fail("no answer from " + server + " for " + o.code + " of " + dayText);
    if (!drawn) return fail(server + " has no minute lines of " + o.code + " on " + dayText + (prevClose ? "" : " (no day line)"));
    if (const int status = save(o, size, [&](Canvas& c) { PaintMinuteChart(c, size, charts.stock, charts.labName); }))
        return status;
    std::cout << o.code << "  " << charts.labName << "  " << charts.stock.prices.size() << " minutes, previous close "
              << numbers::formatFixed(charts.stock.prevClose, 2) << "  -> " << o.out << '\n';
    return 0;
}

// Needs a live server. The loaded models must be usable before connecting.
int minuteChart(const ChartOptions& o, const std::filesystem::path& folder) {
    const QSize size(o.width.value_or(800), o.height.value_or(400));
    CliModels models(folder);
    if (!models.status.isOk()) return fail(models.status.message());
    MainModel& model = models.model;
    RealTimeSession session(model);
    session.client().Host = o.host;
    session.client().Port = o.port;
    session.start();
    // With a past date the login does not enable polling, and that day is fetched on request
    // instead.
    model.LoginFlag = !o.date.isValid();  // a past day needs no polling
    if (!LoginStep03(model, session.client())) return fail(model.start.failure);
    if (o.date.isValid()) return pastMinuteChart(o, models.directory, session, size);
    // The stock takes the first row and becomes the current one, as a pick in the wizard
    // does; the polling loop then asks for its snapshot and its minute lines. An index's
    // minute lines go to the index chart, and are drawn as that; they are asked for here,
    // beside a stock of the index's market in the row (whose price the chart waits for).
    const bool index = IsMinuteIndexCode(o.code);
    // For an index, a code starting with 9 or 0 counts as Shanghai and pairs with the first
    // Shanghai stock starting with '6'; otherwise it pairs with the first stock starting with '0'.
    // For example, 399001 is paired with a stock starting with '0'.
    const bool shanghai = o.code[0] == '9' || o.code[0] == '0';
    const std::string stock = index ? firstStockOf(models.directory, shanghai ? '6' : '0') : o.code;
    TextGrid& grid = model.quote.SGStock;
    // The row is emptied from column 1 on, before the code, the name and the directory columns are
    // written into it.
    for (int c = 1; c < grid.columnCount(); ++c) grid.setCell(c, kQuoteFirstDataRow, "");
    grid.setCell(1, kQuoteFirstDataRow, stock);
    grid.setCell(2, kQuoteFirstDataRow, nameOf(models.directory, stock));
    CopyDirectoryColumns(models.directory.SGStock, models.directory.index, grid, kQuoteFirstDataRow);
    model.SGStockSelectCell(1, kQuoteFirstDataRow);
    model.TickRefreshCounter = 0;  // no ticks needed
    QElapsedTimer waited;
    waited.start();
    MinuteSeries& series = index ? session.minuteCharts.index : session.minuteCharts.stock;
    // Waits until the series has been filled once. For an index, its minute lines are asked for
    // again every 50 polls, about once a second, because the polling loop only asks for the
    // stock's.
    for (int ask = 0; series.version == 0 && waited.elapsed() < 10000; ++ask) {
        if (index && ask % 50 == 0) session.client().Request_MINS(o.code + (shanghai ? "SH" : "SZ"), shanghai, 0);
        WaitProcessingMessages(20);
    }
    session.stop();
    if (series.version == 0) return fail("no minute lines for " + o.code + " from " + o.host + ":" + std::to_string(o.port));
    // A stock's name comes from the session's chart label, and an index's from the directory.
    const std::string name = index ? nameOf(models.directory, o.code) : session.minuteCharts.labName;
    if (const int status = save(o, size, [&](Canvas& c) {
            if (index) PaintIndexChart(c, size, series);
            else PaintMinuteChart(c, size, series, name);
        }))
        return status;
    std::cout << o.code << "  " << name << "  " << series.prices.size() << " minutes, close "
              << numbers::formatFixed(series.prevClose, 2) << "  -> " << o.out << '\n';
    return 0;
}

}  // namespace

// Parse errors print their message, if any, and then the usage, and exit with 2.
int runChartCommand(int argc, char** argv, const std::vector<std::string>& args) {
    const std::variant<ChartOptions, std::string> parsed = parseOptions(args);
    if (const std::string* wrong = std::get_if<std::string>(&parsed)) {
        if (!wrong->empty()) std::cerr << "tikvane-cli: " << *wrong << '\n';
        std::cerr << "usage: tikvane-cli chart kline CODE [--folder DIR] [--width W] [--height H] [--bar-width N] "
                     "[--offset N] [--flow] [--out FILE.png]\n"
                     "       tikvane-cli chart minute CODE --host H [--port P] [--folder DIR] [--date YYYYMMDD] "
                     "[--width W] [--height H] [--out FILE.png]\n";
        return 2;
    }
    // Painting needs fonts, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const ChartOptions& options = std::get<ChartOptions>(parsed);
    const std::filesystem::path folder = FolderOrProgramFolder(options.folder);
    // Anything that is not kline was parsed as minute.
    return options.kind == "kline" ? klineChart(options, folder) : minuteChart(options, folder);
}
