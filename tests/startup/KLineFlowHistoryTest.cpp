// SPDX-License-Identifier: GPL-3.0-or-later
// The K-line chart's flow pane filled from flow.sqlite: the stock's days in 万, and a
// missing or unusable database told without a byte written.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <iterator>

#include "FlowDatabase.h"
#include "KLineFlowHistory.h"
#include "KLineModel.h"

namespace {

// Builds one stored row whose values vector has a slot for every flow column, all zero except
// super_net, small_net, ddx and trades = 10; at() throws if a named column does not exist.
FlowRow row(std::uint32_t date, const char* code, double superNet, double smallNet, double ddx) {
    FlowRow r{date, code, "名称", std::vector<double>(FlowColumns().size(), 0.0), "replay"};
    const auto set = [&](const char* name, double v) { r.values.at(FlowColumnIndex(name)) = v; };
    set("super_net", superNet);
    set("small_net", smallNet);
    set("ddx", ddx);
    set("trades", 10);
    return r;
}

// Reads the whole file as raw bytes, so a refused load can be checked to have left the database
// file byte for byte as it was.
std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(KLineFlowHistory, TheStocksDaysInTenThousandsOfYuan) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    {
        // Scoped so the database is destroyed, and so closed, before LoadKLineFlow reads the same
        // file.
        std::unique_ptr<FlowDatabase> db;
        ASSERT_TRUE(FlowDatabase::open(FlowDatabase::file(root), db).isOk());
        // The second row is another stock on the same day and must not appear among 600489's days.
        ASSERT_TRUE(db->writeDay({row(20261210, "600489", 1234567, -20000, 0.25), row(20261210, "000001", 9, 9, 9)}).isOk());
        ASSERT_TRUE(db->writeDay({row(20261209, "600489", -50000, 0, -0.5)}).isOk());
    }
    KLineChartModel chart;
    chart.ChartCode = "600489";
    ASSERT_TRUE(LoadKLineFlow(root, chart).isOk());
    const std::vector<DayFlow>& days = chart.flowDays();
    // 20261209 was written after 20261210, yet it comes back first, so the days are ordered by
    // date rather than by writing.
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].date, 20261209u);
    // Amounts are divided by 10,000: super_net -50000 gives -5 in classNet[0], 1234567 gives
    // 123.4567, and small_net -20000 gives -2 in classNet[3]; ddx is not scaled.
    EXPECT_DOUBLE_EQ(days[0].classNet[0], -5);
    EXPECT_DOUBLE_EQ(days[1].classNet[0], 123.4567);
    EXPECT_DOUBLE_EQ(days[1].classNet[3], -2);
    EXPECT_DOUBLE_EQ(days[1].ddx, 0.25);
    EXPECT_TRUE(chart.flowMessage.empty());

    // A code with no rows still loads successfully, but it leaves no days and a message for the
    // pane.
    chart.ChartCode = "300001";
    ASSERT_TRUE(LoadKLineFlow(root, chart).isOk());
    EXPECT_TRUE(chart.flowDays().empty());
    EXPECT_EQ(chart.flowMessage, "资金历史中没有此股的数据");
}

TEST(KLineFlowHistory, AMissingOrUnusableDatabaseIsToldAndLeftAsItIs) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString(), file = FlowDatabase::file(root);
    KLineChartModel chart;
    chart.ChartCode = "600489";
    // Days left over from an earlier stock, which a failed load must clear.
    chart.SetFlow({DayFlow{20261210, {1, 2, 3, 4}, 0.1}}, "");

    const Status missing = LoadKLineFlow(root, chart);
    EXPECT_FALSE(missing.isOk());
    EXPECT_TRUE(chart.flowDays().empty()) << "the previous stock's days are gone";
    EXPECT_NE(chart.flowMessage.find("建立资金历史"), std::string::npos) << chart.flowMessage;
    EXPECT_FALSE(std::filesystem::exists(file)) << "not created by looking";

    // The file starts with the SQLite header text and is otherwise filler; opening it must fail
    // without writing to it.
    const std::string foreign = "SQLite format 3" + std::string(1, '\0') + std::string(4000, 'x');
    std::ofstream(file, std::ios::binary) << foreign;
    const Status refused = LoadKLineFlow(root, chart);
    EXPECT_FALSE(refused.isOk());
    EXPECT_NE(refused.message().find("flow.sqlite"), std::string::npos) << refused.message();
    // The pane's message carries the Status message, so the file name reaches the user too.
    EXPECT_NE(chart.flowMessage.find(refused.message()), std::string::npos);
    EXPECT_EQ(bytesOf(file), foreign);
}
