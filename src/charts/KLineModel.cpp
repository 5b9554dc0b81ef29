// SPDX-License-Identifier: GPL-3.0-or-later
#include "KLineModel.h"

#include <QElapsedTimer>

#include <algorithm>
#include <system_error>

#include "CodeIndex.h"
#include "GuiThread.h"
#include "Numbers.h"
#include "QuoteClient.h"
#include "StockDirectory.h"
#include "TextGrid.h"

namespace {
constexpr int kCloseAveragePeriods[4] = {5, 10, 20, 60};
constexpr int kVolumeAveragePeriods[3] = {5, 10, 30};
constexpr int kRsiPeriods[2] = {5, 10};
}  // namespace

ChartSettings& SharedChartSettings() {
    static ChartSettings settings;
    return settings;
}

QRect KLineLayout::cell(int column, int row) const {
    int x = 0, y = 0;
    for (int c = 0; c < column; ++c) x += columns[c];
    for (int r = 0; r < row; ++r) y += rows[r];
    return QRect(x, y, columns[column], rows[row]);
}

KLineLayout LayOutKLineChart(int width, int height) {
    KLineLayout l{};
    l.columns[1] = std::max(24, width - RoundEven(width * 19 / 20.0));
    l.columns[0] = std::max(0, width - l.columns[1]);
    l.rows[0] = 24;
    const double h = (height - 24) / 24.0;
    l.rows[1] = std::max(0, RoundEven(h * 12));
    l.rows[2] = l.rows[3] = std::max(0, RoundEven(h * 6));
    return l;
}

void KLineChartModel::setPaneWidth(int width) {
    if (width == m_paneWidth) return;
    m_paneWidth = width;
    // The zoom applied again with the same width re-centres the view on the cursor.
    if (m_file) {
        const int keep = BarWidth;
        BarWidth = 0;
        SetBarWidth(keep);
    }
    ++version;
}

int KLineChartModel::count() const { return m_file ? m_file->GetCount() : 0; }

int KLineChartModel::VisibleCount() const { return BarWidth <= 0 ? 0 : m_paneWidth / BarWidth; }

std::optional<DayRecord> KLineChartModel::recordAt(int position) const {
    const int back = VisibleCount() + RightOffset - position - 1;
    if (!m_file || back < 0 || back >= count()) return std::nullopt;
    return m_file->Lookup(back);
}

int KLineChartModel::indexAt(int position) const { return count() - (VisibleCount() + RightOffset - position - 1) - 1; }

int KLineChartModel::PositionFromX(int x) const {
    if (BarWidth <= 0) return 0;
    return VisibleCount() + RightOffset - RoundEven(static_cast<double>(x - BarWidth / 2) / BarWidth) - 1;
}

void KLineChartModel::OpenFile(const std::string& name) {
    if (!m_file || name != m_fileName) {
        m_fileName = name;
        for (auto& a : closeAverages) a.clear();
        for (auto& a : volumeAverages) a.clear();
        for (auto& a : rsi) a.clear();
        m_file = std::make_unique<TDataFile>(name);
        skippedRecords = m_file->DropImplausibleRecords();
    }
    if (count() - 1 < CursorPos) {
        RightOffset = count() - VisibleCount();
        CursorPos = count() - 1;
    }
    ComputeIndicators();
    ++version;
    header = ChartName + "[" + ChartCode + "]";
}

void KLineChartModel::ComputeIndicators() {
    if (!m_file) return;
    TArrayOfSingle values;
    m_file->GetCloseArray(values);
    for (int k = 0; k < 4; ++k) closeAverages[k] = MovingAverage(values, kCloseAveragePeriods[k]);
    m_file->GetVolumeArray(values);
    for (int k = 0; k < 3; ++k) volumeAverages[k] = MovingAverage(values, kVolumeAveragePeriods[k]);
    m_file->GetCloseDiffArray(values);
    if (!values.empty())
        for (int k = 0; k < 2; ++k) rsi[k] = SmoothedRsi(values, kRsiPeriods[k]);
}

void KLineChartModel::SetOffset(int n) {
    if (!m_file) return;
    n = std::min(count() - VisibleCount(), n);
    n = std::max(-std::max(1, VisibleCount() / 8), n);
    if (n == RightOffset) return;
    RightOffset = n;
    ++version;
}

void KLineChartModel::SetCursor(int n) {
    if (!m_file) return;
    n = std::min(count() - 1, n);
    n = std::max(-std::max(1, VisibleCount() / 8), n);
    if (n == CursorPos) return;
    if (n < RightOffset || n > VisibleCount() + RightOffset - 1) SetOffset(n + RightOffset - CursorPos);
    CursorPos = n;
    ++version;
}

void KLineChartModel::SetBarWidth(int n) {
    n = std::max(1, std::min(40, n));
    if (n > 1) n -= n % 2;
    if (n == BarWidth || !m_file) return;
    BarWidth = n;
    const int v = VisibleCount();
    RightOffset = std::min(std::max(0, CursorPos - v / 2), count() - v);
    CursorPos = std::max(CursorPos, RightOffset);
    ++version;
}

void KLineChartModel::FirstRecord() {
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
        r.top = any ? std::max(r.top, d->High) : d->High;
        r.bottom = any ? std::min(r.bottom, d->Low) : d->Low;
        any = true;
        if (!highLowLabels) continue;
        // Smoothed by a trace of the value before, so a run of equal highs has one peak.
        const float high = lastHigh ? 0.9995f * d->High + 0.0005f * *lastHigh : d->High;
        const float low = lastLow ? 0.9995f * d->Low + 0.0005f * *lastLow : d->Low;
        highs[static_cast<std::size_t>(e)] = lastHigh = high;
        lows[static_cast<std::size_t>(e)] = lastLow = low;
    }
    r.valid = any && r.top > r.bottom;
    if (!highLowLabels || !any) return r;
    r.highValues.assign(highs.size(), 0.0f);
    r.lowValues.assign(lows.size(), 0.0f);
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
        if (*h == highest) r.highs.push_back(i);
        else if (*l == lowest) r.lows.push_back(i);
    }
    return r;
}

KLineChartModel::VolumeRangeResult KLineChartModel::VolumeRange() const {
    VolumeRangeResult r;
    bool any = false;
    for (int e = 0; e < VisibleCount(); ++e) {
        const std::optional<DayRecord> d = recordAt(e);
        if (!d) continue;
        r.top = any ? std::max(r.top, d->Volume) : d->Volume;
        r.bottom = any ? std::min(r.bottom, d->Volume) : d->Volume;
        any = true;
    }
    r.valid = any && r.top > r.bottom;
    return r;
}

bool KLineChartModel::btn_XXClick(const std::filesystem::path& folder, TTDXManager& client, int waitMs) {
    const std::filesystem::path path = folder / "data" / (ChartCode + ".dat");
    std::error_code ec;
    const std::string_view code = numbers::trim(ChartCode);
    if (!std::filesystem::exists(path, ec) && !code.empty()) {
        if (code[0] == '0' || code[0] == '3') client.Request_DAYS(std::string(code) + "SZ", 0, 0, 100);
        else if (code[0] == '6') client.Request_DAYS(std::string(code) + "SH", 1, 0, 100);
    }
    const auto pump = processMessages ? processMessages : std::function<void()>([] { WaitProcessingMessages(10); });
    pump();
    QElapsedTimer waited;
    waited.start();
    while (!std::filesystem::exists(path, ec) && waited.elapsed() < waitMs) pump();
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
    const int row = index.find(code) + delta;
    chart.ChartCode = std::string(numbers::trim(directory.cell(kDirectoryCodeColumn, row)));
    chart.ChartName = std::string(numbers::trim(directory.cell(kDirectoryNameColumn, row)));
    return row >= 0 && row < directory.rowCount() && HasDayLines(directory, row);
}
