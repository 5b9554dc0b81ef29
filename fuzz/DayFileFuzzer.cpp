// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the day-file reader as the K-line chart opens a file: the chart
// computes every indicator and range, walks the cursor over every candle of every zoom and
// formats the header's texts. Nothing may read past the records or overflow (the fuzz
// build runs under UBSan), whatever dates, prices and volumes the bytes make.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "KLineChartPainter.h"
#include "KLineModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "day_file_fuzzer.XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) std::abort();
        ::close(fd);
        return std::filesystem::path(pattern);
    }();
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
    const int shape = size > 0 ? data[0] : 0;
    KLineChartModel chart;
    chart.ChartCode = "600489";
    chart.setPaneWidth(40 + shape * 7);
    chart.OpenFile(file.string());
    for (const int width : {1, 2, 3, 8, 40}) {
        chart.SetBarWidth(width);
        chart.SetOffset(shape % 2 ? -(shape % 50) : shape % 50);
        (void)chart.PriceRange(true);
        (void)chart.VolumeRange();
        for (int position = -2; position <= chart.VisibleCount() + 1; ++position) {
            chart.SetCursor(position);
            for (const std::string& text : KLineHeader(chart, true))
                if (text.size() > 4096) std::abort();
        }
    }
    chart.FirstRecord();
    chart.LastRecord();
    return 0;
}
