// SPDX-License-Identifier: GPL-3.0-or-later
#include "KLineModel.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

#include "CivilDate.h"
#include "CodeIndex.h"
#include "DayFileWriter.h"
#include "GuiThread.h"
#include "MarketDirectory.h"
#include "Numbers.h"
#include "QuoteClient.h"
#include "QuoteTable.h"
#include "StockDirectory.h"
#include "TextGrid.h"

namespace {
// Periods of the four close averages; ComputeIndicators fills closeAverages[k] with period
// kCloseAveragePeriods[k], so this array and closeAverages must stay the same length.
constexpr int kCloseAveragePeriods[4] = {5, 10, 20, 60};
constexpr int kVolumeAveragePeriods[3] = {5, 10, 30};
constexpr int kRsiPeriods[2] = {5, 10};
}  // namespace

// A function-local static: one ChartSettings, built on the first call, and every caller gets a
// reference to that same object.
ChartSettings& SharedChartSettings() {
    static ChartSettings settings;
    return settings;
}

// Sums the widths of the columns before `column` and the heights of the rows before `row`, so
// `column` and `row` must be valid indices into columns and rows.
QRect KLineLayout::cell(int column, int row) const {
    int x = 0, y = 0;
    for (int c = 0; c < column; ++c) x += columns[c];
    for (int r = 0; r < row; ++r) y += rows[r];
    return QRect(x, y, columns[column], rows[row]);
}

// The scale column takes a twentieth of the width, at least 24 pixels, and the chart takes the
// rest. Under the 24-pixel header the height is split into 24 shares (price 12, volume 6,
// indicator 6), or 30 shares when the flow pane adds another 6. Example: width 1000 and height 744
// give columns 950 and 50, h = 720/24 = 30, and rows 24, 360, 180 and 180.
KLineLayout LayOutKLineChart(int width, int height, bool flowPane) {
    KLineLayout l{};
    l.columns[1] = std::max(24, width - RoundEven(width * 19 / 20.0));
    l.columns[0] = std::max(0, width - l.columns[1]);
    l.rows[0] = 24;
    const double h = (height - 24) / (flowPane ? 30.0 : 24.0);
    l.rows[1] = std::max(0, RoundEven(h * 12));
    l.rows[2] = l.rows[3] = std::max(0, RoundEven(h * 6));
    if (flowPane) l.rows[4] = std::max(1, RoundEven(h * 6));
    return l;
}

namespace {

// 1, 2 or 5 times a power of ten, the least not below x (0 for none above 0).
double roundUpToScale(double x) {
    // NaN, infinities, zero and negatives all give 0. Example: 37 has power 10; 10 and 20 fall
    // short and 50 is returned. For 0.3 the power is 0.1 and the result is 0.5.
    if (!(x > 0) || !std::isfinite(x)) return 0;
    const double power = std::pow(10.0, std::floor(std::log10(x)));
    // The small tolerance lets an exact step such as 200 return itself even when log10 and pow
    // leave power a hair off.
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= x * (1 - 1e-12)) return m * power;
    // Reached when x lies above 5 × power, e.g. 80 gives 100.
    return 10 * power;
}

// Drops the time of day with floor, moves the day count from its 1899-12-30 origin onto the civil
// day numbering, and packs the result as the integer yyyymmdd that DayFlow::date is compared with.
std::uint32_t yyyymmddOf(const DayRecord& r) {
    return static_cast<std::uint32_t>(
        civil::yyyymmddFromDays(static_cast<int>(std::floor(r.Date)) + civil::daysFromCivil(1899, 12, 30)));
}

}  // namespace

// Maps +top to the area's top edge, 0 to its middle and -top to its bottom, clamping anything
// beyond. Example: height 100, top 50, value 25 gives (50 − 25)/100 × 100 = 25 rows below the top.
// When top or the height is not positive, the result is the top edge.
int FlowValueToY(const QRect& area, double top, double value) {
    if (!(top > 0) || RectHeight(area) <= 0) return area.top();
    const double row = (top - std::clamp(value, -top, top)) / (2 * top) * RectHeight(area);
    return area.top() + RoundEven(row);
}

// Positive class values are stacked upward from the zero line and negative ones downward, each box
// spanning its running sum before and after. Example: values 30, −20, 10 give boxes 0→30, 0→−20
// and 30→40. A zero or non-finite value leaves that class's box as an empty QRect. x1 is
// inclusive.
std::array<QRect, 4> FlowBarBoxes(const QRect& area, const FlowRange& range, const DayFlow& day, int x0, int x1) {
    std::array<QRect, 4> boxes{};
    double up = 0, down = 0;
    for (int k = 0; k < 4; ++k) {
        const double v = std::isfinite(day.classNet[k]) ? day.classNet[k] : 0;
        if (v == 0) continue;
        double& from = v > 0 ? up : down;
        const int a = FlowValueToY(area, range.top, from), b = FlowValueToY(area, range.top, from + v);
        from += v;
        boxes[static_cast<std::size_t>(k)] = QRect(x0, std::min(a, b), x1 - x0 + 1, std::abs(a - b));
    }
    return boxes;
}

// Expects days oldest first, which is the order SetFlow keeps. The rows are written newest first
// below two fixed rows of titles and units.
TextGrid FlowDaysTable(const std::vector<DayFlow>& days) {
    static const char* const titles[] = {"序", "日期", "收盘", "涨幅%", "主力", "特大单", "大单", "中单", "小单", "DDX",
                                         "主力3日", "主力5日", "主力10日"};
    static const char* const units[] = {"", "", "元", "%", "万元", "万元", "万元", "万元", "万元", "", "万元", "万元", "万元"};
    TextGrid table(static_cast<int>(std::size(titles)), static_cast<int>(days.size()) + 2);
    table.setFixedRows(2);
    for (int c = 0; c < table.columnCount(); ++c) {
        table.setCell(c, 0, titles[c]);
        table.setCell(c, 1, units[c]);
    }
    // "Main" is the sum of the first two classes; the 3-, 5- and 10-day columns sum it over the
    // days ending at each row's day.
    std::vector<double> main(days.size());  // oldest first
    for (std::size_t i = 0; i < days.size(); ++i) main[i] = days[i].classNet[0] + days[i].classNet[1];
    const auto fixed = [](double v) { return numbers::formatFixed(v, 2); };
    for (std::size_t i = 0; i < days.size(); ++i) {
        const DayFlow& d = days[i];
        // Example: with 12 days, the newest (i = 11) goes to row 2 and is numbered 1, and the
        // oldest goes to row 13 and is numbered 12.
        const int row = static_cast<int>(days.size() - i) + 1;  // newest first
        table.setCell(0, row, std::to_string(row - 1));
        table.setCell(1, row, std::to_string(d.date));
        table.setCell(2, row, fixed(d.close));
        table.setCell(3, row, fixed(d.changePct));
        table.setCell(4, row, fixed(main[i]));
        for (int k = 0; k < 4; ++k) table.setCell(5 + k, row, fixed(d.classNet[k]));
        table.setCell(9, row, fixed(d.ddx));
        int column = 10;
        for (const std::size_t n : {3u, 5u, 10u}) {
            // Days with fewer than n days up to and including them leave that rolling cell unset.
            if (i + 1 >= n) {
                double sum = 0;
                for (std::size_t k = i + 1 - n; k <= i; ++k) sum += main[k];
                table.setCell(column, row, fixed(sum));
            }
            ++column;
        }
    }
    return table;
}

// The box is centred on `centre`, which is measured from the pane's left, and is kept 1 pixel
// inside the pane on each side. `above` ends the box at `row`; otherwise it starts just below
// `row`. Example: pane left 0, width 100, centre 95, text width 20 gives left 85, which is clamped
// to 100 − 20 − 1 = 79.
QRect KLineLabelBox(const QRect& pane, int centre, int row, int textWidth, int textHeight, bool above) {
    int left = pane.left() + centre - textWidth / 2;
    left = std::min(pane.left() + RectWidth(pane) - textWidth - 1, std::max(left, pane.left() + 1));
    int top = above ? row + 1 - textHeight : row + 1;
    top = std::max(std::min(top, pane.top() + RectHeight(pane) - textHeight), pane.top() + 1);
    return QRect(left, top, textWidth + 2, textHeight);
}

void KLineChartModel::SetFlow(std::vector<DayFlow> days, std::string message) {
    // Sorting by date is what lets FlowAt binary-search. Stable sorting keeps duplicate dates in
    // their given order, and lower_bound then finds the first of them.
    std::stable_sort(days.begin(), days.end(), [](const DayFlow& a, const DayFlow& b) { return a.date < b.date; });
    m_flow = std::move(days);
    flowMessage = std::move(message);
    ++version;
}

// Position → record → yyyymmdd → binary search. The result is empty when the slot has no record,
// the record's date is not finite, or no flow day matches.
std::optional<DayFlow> KLineChartModel::FlowAt(int position) const {
    const std::optional<DayRecord> r = recordAt(position);
    if (!r || !std::isfinite(r->Date)) return std::nullopt;
    const std::uint32_t date = yyyymmddOf(*r);
    const auto found = std::lower_bound(m_flow.begin(), m_flow.end(), date,
                                        [](const DayFlow& d, std::uint32_t wanted) { return d.date < wanted; });
    if (found == m_flow.end() || found->date != date) return std::nullopt;
    return *found;
}

// Measures the tallest bar as FlowBarBoxes stacks it, summing each day's positive and negative
// classes separately. Example: stacks of +37 and −45 give most = 45 and top = 50. The result is
// valid only when some visible day has flow.
FlowRange KLineChartModel::VisibleFlowRange() const {
    FlowRange r;
    double most = 0, mostDdx = 0;
    for (int e = 0; e < VisibleCount(); ++e) {
        const std::optional<DayFlow> day = FlowAt(e);
        if (!day) continue;
        r.valid = true;
        double up = 0, down = 0;
        for (const double v : day->classNet)
            if (std::isfinite(v)) (v > 0 ? up : down) += v;
        most = std::max({most, up, -down});
        if (std::isfinite(day->ddx)) mostDdx = std::max(mostDdx, std::abs(day->ddx));
    }
    // A view of days without any flow still shows its zero line.
    r.top = most > 0 ? roundUpToScale(most) : 1;
    r.ddxTop = mostDdx > 0 ? roundUpToScale(mostDdx) : 1;
    return r;
}

void KLineChartModel::setPaneWidth(int width) {
    if (width == m_paneWidth) return;
    m_paneWidth = width;
    // The zoom applied again with the same width re-centres the view on the cursor.
    const int keep = BarWidth;
    BarWidth = 0;
    SetBarWidth(keep);
    ++version;
}

// A live candle adds a slot only when it is a new day; one that replaces the newest day adds none.
int KLineChartModel::count() const { return m_file->GetCount() + (m_live && m_liveAppends ? 1 : 0); }

// `back` counts from the newest record (0). A live candle answers back 0. When it was appended,
// the file's records sit one further back; when it replaced the newest, the other indices map
// directly.
std::optional<DayRecord> KLineChartModel::fileRecord(int back) const {
    if (m_live) {
        if (back == 0) return m_live;
        if (m_liveAppends) --back;
    }
    return m_file->Lookup(back);
}

// Only whole bars count. Example: a pane of 950 with bars of 6 shows 158. The count is 0 until a
// bar width is set.
int KLineChartModel::VisibleCount() const { return BarWidth <= 0 ? 0 : m_paneWidth / BarWidth; }

std::optional<DayRecord> KLineChartModel::recordAt(int position) const {
    // Position 0 is the leftmost slot, and the rightmost slot is RightOffset records back from the
    // newest. A negative RightOffset leaves empty slots at the right, where back < 0.
    const int back = VisibleCount() + RightOffset - position - 1;
    if (back < 0 || back >= count()) return std::nullopt;
    return fileRecord(back);
}

// Needs a record in the slot and a code of exactly six characters after trimming. Codes starting
// with 5, 6 or 9 get market 1; all others get 0.
std::optional<KLineChartModel::PastDay> KLineChartModel::PastDayAt(int position) const {
    const std::optional<DayRecord> r = recordAt(position);
    const std::string code(numbers::trim(ChartCode));
    if (!r || code.size() != 6) return std::nullopt;
    const std::uint32_t date = yyyymmddOf(*r);
    const bool shanghai = code[0] == '5' || code[0] == '6' || code[0] == '9';
    return PastDay{code, shanghai ? 1u : 0u, date, r->PrevClose};
}

// The index counts from the oldest record (0), i.e. count − 1 − back.
int KLineChartModel::indexAt(int position) const { return count() - (VisibleCount() + RightOffset - position - 1) - 1; }

// Returns a cursor value, counted back from the newest like CursorPos, not a slot. Example: bars
// of 6, 158 visible, offset 0: x = 3 gives 157 and x = 945 gives 0.
int KLineChartModel::PositionFromX(int x) const {
    if (BarWidth <= 0) return 0;
    return VisibleCount() + RightOffset - RoundEven(static_cast<double>(x - BarWidth / 2) / BarWidth) - 1;
}

void KLineChartModel::OpenFile(const std::string& name) {
    // Only a new name reloads the file, clears the indicators and drops the live candle; reopening
    // the same name keeps them but still clamps and recomputes. skippedRecords keeps the count of
    // records the file dropped as implausible.
    if (name != m_fileName) {
        m_fileName = name;
        for (auto& a : closeAverages) a.clear();
        for (auto& a : volumeAverages) a.clear();
        for (auto& a : rsi) a.clear();
        m_file = std::make_unique<TDataFile>(name);
        skippedRecords = m_file->DropImplausibleRecords();
        m_live.reset();
    }
    // A cursor past the oldest record moves onto it, and the view scrolls so that record is at the
    // left edge.
    if (count() - 1 < CursorPos) {
        RightOffset = count() - VisibleCount();
        CursorPos = count() - 1;
    }
    ComputeIndicators();
    ++version;
    header = ChartName + "[" + ChartCode + "]";
}

void KLineChartModel::ComputeIndicators() {
    TArrayOfSingle closes, volumes;
    m_file->GetCloseArray(closes);
    m_file->GetVolumeArray(volumes);
    // The live candle either overwrites the newest close and volume or is appended, the same
    // choice count() makes, so the indicator arrays stay aligned with the records.
    if (m_live) {
        if (!m_liveAppends && !closes.empty()) {
            closes.back() = m_live->Close;
            volumes.back() = m_live->Volume;
        } else {
            closes.push_back(m_live->Close);
            volumes.push_back(m_live->Volume);
        }
    }
    for (int k = 0; k < 4; ++k) closeAverages[k] = MovingAverage(closes, kCloseAveragePeriods[k]);
    for (int k = 0; k < 3; ++k) volumeAverages[k] = MovingAverage(volumes, kVolumeAveragePeriods[k]);
    TArrayOfSingle diffs(closes.size(), 0.0f);
    // diffs[0] stays 0 because the first close has no predecessor.
    for (std::size_t i = 1; i < closes.size(); ++i) diffs[i] = closes[i] - closes[i - 1];
    if (!diffs.empty())
        for (int k = 0; k < 2; ++k) rsi[k] = SmoothedRsi(diffs, kRsiPeriods[k]);
}

void KLineChartModel::OpenNamedFile(std::string_view caption, const std::filesystem::path& dataFolder) {
    OpenFile((dataFolder / (std::string(numbers::trim(caption)) + ".dat")).string());
}

// True when the open file's stem occurs anywhere in the caption. A model with no file name has an
// empty stem and gives false.
bool KLineChartModel::NamesOpenFile(std::string_view caption) const {
    const std::string name = std::filesystem::path(m_fileName).stem().string();
    return !name.empty() && caption.find(name) != std::string_view::npos;
}

void KLineChartModel::SetLive(const DayRecord& today) {
    const std::optional<DayRecord> newest = m_file->Lookup(0);
    // A day older than the file's newest is ignored. The same day replaces the newest, and a later
    // day (or an empty file) appends.
    if (newest && std::floor(today.Date) < std::floor(newest->Date)) return;
    const bool appends = !newest || std::floor(today.Date) > std::floor(newest->Date);
    // A byte-for-byte identical candle in the same mode changes nothing and does not bump version.
    if (m_live && appends == m_liveAppends && std::memcmp(&*m_live, &today, sizeof today) == 0) return;
    const int before = count();
    m_live = today;
    m_liveAppends = appends;
    // A candle that appears at the right keeps the view where it was, counted from the right.
    if (count() > before && RightOffset > 0) ++RightOffset;
    ComputeIndicators();
    ++version;
}

void KLineChartModel::ClearLive() {
    if (!m_live) return;
    m_live.reset();
    ComputeIndicators();
    ++version;
}

bool KLineChartModel::FollowSnapshot(const TTDX_PKDAT& snapshot, int year, int month, int day) {
    // The fixed-width code field is compared with the trimmed ChartCode, so another stock's
    // snapshot returns false untouched.
    if (FixedText(snapshot.Code, sizeof snapshot.Code) != numbers::trim(ChartCode)) return false;
    const float price = snapshot.Price, open = snapshot.Open, high = snapshot.High, low = snapshot.Low;
    const auto positive = [](float v) { return std::isfinite(v) && v > 0; };
    // Before the open (no open price yet) or while suspended there is no candle of today.
    if (!positive(price) || !positive(open) || !positive(high) || !positive(low) || high < low) return false;
    DayRecord r{};
    r.Date = DayNumber(year, month, day);
    r.Open = open;
    r.High = high;
    r.Low = low;
    r.Close = price;
    r.PrevClose = snapshot.PrevClose;
    r.Amount = snapshot.Amount;
    // The volume passes through uint32, which truncates any fraction before the unit is scaled
    // below.
    r.Volume = static_cast<float>(static_cast<std::uint32_t>(snapshot.Volume));
    const std::optional<DayRecord> newest = m_file->Lookup(0);
    // On a day without trading (a holiday) the snapshot still shows the last trading day,
    // which the file may already hold: no candle of today then.
    const auto same = [](float a, float b) { return std::fabs(a - b) < 0.005f; };
    if (newest && std::floor(newest->Date) < r.Date && same(newest->Open, open) && same(newest->High, high) &&
        same(newest->Low, low) && same(newest->Close, price)) {
        ClearLive();
        return false;
    }
    // The day lines may count shares where the snapshot counts lots: the unit is the power
    // of ten that brings the snapshot's money per unit to the newest day's.
    if (newest && newest->Volume > 0 && newest->Amount > 0 && r.Volume > 0 && r.Amount > 0) {
        // Example: the file's newest day is 1,000,000 over 100,000 shares (10 a unit), and the
        // snapshot is 2,000,000 over 2,000 (1,000 a unit). The ratio is 0.01, its log is −2, and
        // the volume is scaled by 100 to 200,000.
        const double ratio = (newest->Amount / static_cast<double>(newest->Volume)) / (r.Amount / static_cast<double>(r.Volume));
        r.Volume = static_cast<float>(r.Volume * std::pow(10.0, -std::round(std::log10(ratio))));
    }
    if (positive(r.PrevClose)) r.ChangePct = static_cast<float>(RoundDecimals(2, (r.Close - r.PrevClose) / static_cast<double>(r.PrevClose) * 100));
    // The amplitude is taken relative to the low, which the check above keeps positive.
    r.Amplitude = static_cast<float>(RoundDecimals(2, (r.High - r.Low) / static_cast<double>(r.Low) * 100));
    // Returns true once the candle is handed to SetLive, even if SetLive then ignores it as older
    // than the file.
    SetLive(r);
    return true;
}

void KLineChartModel::SetOffset(int n) {
    // The upper bound puts the oldest record at the left edge. The lower bound lets the view
    // scroll past the newest by up to an eighth of the visible bars, at least 1; 158 visible
    // allows −19.
    n = std::min(count() - VisibleCount(), n);
    n = std::max(-std::max(1, VisibleCount() / 8), n);
    if (n == RightOffset) return;
    RightOffset = n;
    ++version;
}

void KLineChartModel::SetCursor(int n) {
    n = std::min(count() - 1, n);
    n = std::max(-std::max(1, VisibleCount() / 8), n);
    if (n == CursorPos) return;
    // A cursor leaving the view shifts the offset by the cursor's own move, so it keeps its place
    // on screen. This must run before CursorPos is updated, because the shift uses the old value.
    if (n < RightOffset || n > VisibleCount() + RightOffset - 1) SetOffset(n + RightOffset - CursorPos);
    CursorPos = n;
    ++version;
}

void KLineChartModel::SetBarWidth(int n) {
    // Clamped to 1..40 and made even above 1, so 7 becomes 6.
    n = std::max(1, std::min(40, n));
    if (n > 1) n -= n % 2;
    if (n == BarWidth) return;
    BarWidth = n;
    const int v = VisibleCount();
    // Centred on the cursor; a file of fewer records than fit keeps its newest candle at
    // the right edge rather than at the left.
    RightOffset = std::min(std::max(0, CursorPos - v / 2), std::max(0, count() - v));
    CursorPos = std::max(CursorPos, RightOffset);
    ++version;
}

void KLineChartModel::FirstRecord() {
    // The offset is set before the cursor, so SetCursor finds the oldest record already in view
    // and does not shift the offset again.
    SetOffset(count() - VisibleCount());
    SetCursor(count() - 1);
}

void KLineChartModel::LastRecord() {
    SetOffset(0);
    SetCursor(0);
}

KLineChartModel::PriceRangeResult KLineChartModel::PriceRange(bool highLowLabels) const {
    PriceRangeResult r;
    const int visible = VisibleCount();
    std::vector<std::optional<float>> highs(static_cast<std::size_t>(std::max(visible, 0)));
    std::vector<std::optional<float>> lows(highs.size());
    bool any = false;
    std::optional<float> lastHigh, lastLow;
    for (int e = 0; e < visible; ++e) {
        const std::optional<DayRecord> d = recordAt(e);
        if (!d) continue;
        // The first record found seeds top and bottom; later ones widen them. A view that is flat
        // or empty stays invalid.
        r.top = any ? std::max(r.top, d->High) : d->High;
        r.bottom = any ? std::min(r.bottom, d->Low) : d->Low;
        any = true;
        if (!highLowLabels) continue;
        // Smoothed by a trace of the value before.
        const float high = lastHigh ? 0.9995f * d->High + 0.0005f * *lastHigh : d->High;
        const float low = lastLow ? 0.9995f * d->Low + 0.0005f * *lastLow : d->Low;
        highs[static_cast<std::size_t>(e)] = lastHigh = high;
        lows[static_cast<std::size_t>(e)] = lastLow = low;
    }
    r.valid = any && r.top > r.bottom;
    if (!highLowLabels || !any) return r;
    r.highValues.assign(highs.size(), 0.0f);
    r.lowValues.assign(lows.size(), 0.0f);
    // A candle is a peak when it is the extreme within a radius of at least 10 slots, or a
    // twentieth of the view.
    const int a = std::max(10, visible / 20);
    const int last = visible - 1;
    for (int i = 0; i < visible && i < visible + RightOffset; ++i) {
        const auto& h = highs[static_cast<std::size_t>(i)];
        const auto& l = lows[static_cast<std::size_t>(i)];
        if (!h) continue;
        r.highValues[static_cast<std::size_t>(i)] = *h;
        r.lowValues[static_cast<std::size_t>(i)] = *l;
        float highest = *h, lowest = *l;
        for (int j = std::max(0, i - a); j <= std::min(last, i + a); ++j) {
            if (const auto& hj = highs[static_cast<std::size_t>(j)]) highest = std::max(highest, *hj);
            if (const auto& lj = lows[static_cast<std::size_t>(j)]) lowest = std::min(lowest, *lj);
        }
        // Of a run of equal extremes (equal days smooth to equal values) only the first is
        // the peak, so a flat stretch gets one label, not one a candle.
        const auto earlier = [&](const std::vector<std::optional<float>>& values, float extreme) {
            for (int j = std::max(0, i - a); j < i; ++j)
                if (const auto& v = values[static_cast<std::size_t>(j)]; v && *v == extreme) return true;
            return false;
        };
        // A candle that is both the highest and the lowest in its window is labelled only as a
        // high.
        if (*h == highest) {
            if (!earlier(highs, highest)) r.highs.push_back(i);
        } else if (*l == lowest && !earlier(lows, lowest)) {
            r.lows.push_back(i);
        }
    }
    return r;
}

KLineChartModel::VolumeRangeResult KLineChartModel::VolumeRange() const {
    VolumeRangeResult r;
    for (int e = 0; e < VisibleCount(); ++e)
        if (const std::optional<DayRecord> d = recordAt(e)) r.top = std::max(r.top, d->Volume);
    // From zero: a day of half the volume shows half as tall.
    r.valid = r.top > 0;
    return r;
}

bool KLineChartModel::btn_XXClick(const std::filesystem::path& folder, TTDXManager& client, int waitMs) {
    const std::filesystem::path path = folder / "data" / (ChartCode + ".dat");
    std::error_code ec;
    const std::string_view code = numbers::trim(ChartCode);
    // Asks for day lines only when the file is missing: codes starting 0 or 3 get "SZ" and market
    // 0, and codes starting 6 get "SH" and market 1; other codes are not requested.
    if (!std::filesystem::exists(path, ec) && !code.empty()) {
        if (code[0] == '0' || code[0] == '3') client.Request_DAYS(std::string(code) + "SZ", 0, 0, 100);
        else if (code[0] == '6') client.Request_DAYS(std::string(code) + "SH", 1, 0, 100);
    }
    // The injected pump runs when it is set; otherwise events are processed for 10 at a time. The
    // file is then polled until it exists or waitMs has elapsed.
    const auto pump = processMessages ? processMessages : std::function<void()>([] { WaitProcessingMessages(10); });
    pump();
    QElapsedTimer waited;
    waited.start();
    while (!std::filesystem::exists(path, ec) && waited.elapsed() < waitMs) pump();
    // On timeout the header shows kMissingData, the old file stays open and false is returned.
    if (!std::filesystem::exists(path, ec)) {
        header = kMissingData;
        ++version;
        return false;
    }
    header = ChartName + "[" + ChartCode + "]";
    OpenFile(path.string());
    return true;
}

bool StepKLineStock(KLineChartModel& chart, const TextGrid& directory, const TIntegerHash& index, int delta) {
    const std::string_view code = numbers::trim(chart.ChartCode);
    if (code.empty()) return false;
    // ChartCode and ChartName are taken from the stepped row before the range check. The return
    // value says whether that row is within the directory and has day lines.
    const int row = index.find(code) + delta;
    chart.ChartCode = std::string(numbers::trim(directory.cell(kDirectoryCodeColumn, row)));
    chart.ChartName = std::string(numbers::trim(directory.cell(kDirectoryNameColumn, row)));
    return row >= 0 && row < directory.rowCount() && HasDayLines(directory, row);
}
