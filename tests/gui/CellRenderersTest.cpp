// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QPainter>

#include <string>

#include "Canvas.h"
#include "CellRenderers.h"
#include "Pixels.h"
#include "TextGrid.h"

namespace {
// The colours are exact RGB triples compared with pixel values as they are, so antialiased edge
// pixels in other shades count toward none of them.
const QColor kBlack(0, 0, 0), kWhite(255, 255, 255), kSilver(192, 192, 192), kGray(128, 128, 128);
const QColor kRed(255, 0, 0), kBrightGreen(0, 255, 64), kLime(0, 255, 0), kOlive(192, 192, 0);
const QColor kPaleYellow(240, 248, 136), kDarkOlive(79, 79, 0), kMaroon(128, 0, 0);
// These are the candidates textColour weighs. Black is listed but skipped as the background, and a
// colour outside this list can never be reported.
const QColor kTextColours[] = {kBlack, kWhite, kSilver, kGray, kRed, kBrightGreen, kOlive, kPaleYellow};

using Renderer = void (*)(Canvas&, TextGrid&, int, int, const QRect&, DrawState);

// Paints one cell through the given renderer into a fresh image of the cell's size, 90x24 by
// default. The image starts magenta, so any pixel the renderer leaves unpainted stays magenta, and
// the tests count those pixels to check that the whole cell was covered.
QImage paintCell(Renderer draw, TextGrid& grid, int column, int row, DrawState state = {},
                 QSize size = {90, 24}) {
    QImage image = filledImage(size.width(), size.height(), Qt::magenta);
    QPainter painter(&image);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(14);
    painter.setFont(font);
    Canvas canvas(painter);
    // The renderer gets the whole image rectangle as the cell rectangle, so the cell starts at (0,
    // 0).
    draw(canvas, grid, column, row, image.rect(), state);
    return image;
}

// The one text colour in the cell (its background black): the colour with the most pixels
// among those the renderers use, or black when there is no text.
QColor textColour(const QImage& image) {
    // A candidate replaces best only on a strictly larger count, so a tie goes to the earlier
    // colour in kTextColours. With no pixel of any non-black candidate, most stays 0 and black is
    // returned.
    QColor best = kBlack;
    int most = 0;
    for (const QColor& c : kTextColours) {
        if (c == kBlack) continue;
        const int n = countColor(image, image.rect(), c);
        if (n > most) most = n, best = c;
    }
    return best;
}

}  // namespace

// Each case sets one cell in row 2 and puts the previous close in column 12 of that row. The test
// then checks the text colour, the text left in the cell afterwards, and that no magenta remains.
TEST(SGStockDrawCell, ColoursDataCellsByColumn) {
    const struct {
        int column;
        std::string text, prevClose;
        QColor colour;
        std::string after;  // the cell after painting
        // This defaults to false, so cases written without a sixth value paint unselected.
        bool selected = false;
    } cases[] = {
        {3, "-0.00", "10.00", kRed, "-0.00"},  // a tiny fall rounded to zero is no fall
        {3, "-0.00005", "10.00", kRed, "-0.00005"},
        {3, "-0.01", "10.00", kBrightGreen, "-0.01"},
        {5, "abc", "10.00", kRed, "0"},
        {12, "10.00", "10.00", kRed, "10.00"},  // never below itself
        {9, "", "10.00", kBrightGreen, "0.00"},
        {9, "", "-1.00", kRed, "0.00"},
        {4, "10.01", "10.00", kRed, "10.01"},
        {4, "9.99", "10.00", kBrightGreen, "9.99"},
        {0, "", "10.00", kGray, "0.00"},
        {1, "000001", "10.00", kPaleYellow, "000001"},
        {95, "-3", "10.00", kBrightGreen, "-3"},
        {118, "-5", "10.00", kSilver, "-5"},  // left as the table draws any cell
        {118, "5", "10.00", kRed, "5"},
        {122, "5", "10.00", kBrightGreen, "5"},
        {15, "123", "10.00", kSilver, "123"},
        {15, "123", "10.00", kBlack, "123", true},  // the selection is shown by the line below
        {3, "1.00", "10.00", kRed, "1.00", true},
    };
    for (const auto& c : cases) {
        // A fresh grid for each case keeps a cell repaired in one case from carrying over to the
        // next.
        TextGrid grid(136, 3);
        grid.setCell(c.column, 2, c.text);
        // For the column-12 case, writing the previous close would overwrite the text under test,
        // so that case compares column 12 with itself.
        if (c.column != 12) grid.setCell(12, 2, c.prevClose);
        DrawState state;
        state.selected = c.selected;
        const QImage image = paintCell(SGStockDrawCell, grid, c.column, 2, state);
        // The streamed column and text name the failing case.
        EXPECT_EQ(textColour(image), c.colour) << c.column << " " << c.text;
        EXPECT_EQ(grid.cell(c.column, 2), c.after) << c.column << " " << c.text;
        // No magenta pixel left means the renderer painted over every pixel of the cell.
        EXPECT_EQ(countColor(image, image.rect(), Qt::magenta), 0);  // the whole cell
    }
}

// Row 1 keeps its text as written, unlike data row 2, where text such as "abc" in column 5 becomes
// "0".
TEST(SGStockDrawCell, HeaderRowsStaySilverAndUntouched) {
    TextGrid grid(136, 3);
    grid.setCell(3, 1, "涨幅%");
    EXPECT_EQ(textColour(paintCell(SGStockDrawCell, grid, 3, 1)), kSilver);
    EXPECT_EQ(grid.cell(3, 1), "涨幅%");
}

// Each case writes the cell under test and reads back the same text. Whichever reference cell the
// case itself is, the price at (1, 11) or the change at (1, 12), is not written a second time.
TEST(sg_44DrawCell, ColoursPricesAgainstTheChangeAndThePreviousClose) {
    const struct {
        std::string price, change;  // 现价 (1, 11) and 涨跌 (1, 12)
        int column, row;
        std::string text;
        QColor colour;
    } cases[] = {
        {"10.50", "0.00", 1, 3, "10.48", kWhite},  // no change: the prices are white
        {"10.50", "0.50", 1, 3, "10.48", kRed},         {"10.50", "-0.20", 1, 8, "10.48", kBrightGreen},
        {"10.50", "0.50", 3, 11, "10.00", kWhite},  // 今开 at the previous close, 10.50 - 0.50
        {"10.37", "0.37", 3, 11, "10.00", kWhite},      {"10.50", "0.50", 3, 12, "10.60", kRed},
        {"10.50", "0.50", 3, 13, "9.90", kBrightGreen}, {"10.50", "0.50", 3, 3, "1200", kOlive},
        {"10.50", "0.50", 1, 14, "12.3万", kOlive},     {"10.50", "0.50", 1, 15, "5000", kRed},
        {"10.50", "0.50", 3, 15, "4000", kBrightGreen}, {"10.50", "0.50", 0, 3, "卖③", kSilver},
    };
    for (const auto& c : cases) {
        TextGrid grid(4, 16);
        grid.setCell(1, 11, c.price);
        if (!(c.column == 1 && c.row == 11)) grid.setCell(c.column, c.row, c.text);
        if (!(c.column == 1 && c.row == 12)) grid.setCell(1, 12, c.change);
        // These cells are painted at 60x18, smaller than the default.
        const QImage image = paintCell(sg_44DrawCell, grid, c.column, c.row, {}, {60, 18});
        EXPECT_EQ(textColour(image), c.colour) << c.column << "," << c.row << " " << c.text;
        // Unlike SGStockDrawCell, this renderer leaves every cell in these cases as written.
        EXPECT_EQ(grid.cell(c.column, c.row), c.text);
    }
}

// Cell (1, 0) is coloured by the value in (3, 0): -120 gives bright green. Text that is not a
// number in (3, 0) paints red and is rewritten to "0".
TEST(sg_44DrawCell, TheBalanceRowFollowsTheBidAskDifference) {
    TextGrid grid(4, 16);
    grid.setCell(1, 0, "-12.50%");
    grid.setCell(3, 0, "-120");
    EXPECT_EQ(textColour(paintCell(sg_44DrawCell, grid, 1, 0, {}, {60, 18})), kBrightGreen);
    grid.setCell(3, 0, "oops");
    EXPECT_EQ(textColour(paintCell(sg_44DrawCell, grid, 3, 0, {}, {60, 18})), kRed);
    EXPECT_EQ(grid.cell(3, 0), "0");
    EXPECT_EQ(grid.cell(1, 0), "-12.50%");  // not read, so not repaired
}

// Pixel x 30 is checked in the bottom row (y 17 of 18) and the top row (y 0). Row 4 has neither
// line, row 5 only a bottom line, and row 0 both.
TEST(sg_44DrawCell, MaroonLinesSeparateAsksBidsAndTheSummary) {
    TextGrid grid(4, 16);
    for (const int row : {4, 5, 0}) {
        const QImage image = paintCell(sg_44DrawCell, grid, 0, row, {}, {60, 18});
        const QColor bottom = image.pixelColor(30, 17), top = image.pixelColor(30, 0);
        EXPECT_EQ(bottom, row == 4 ? kBlack : kMaroon) << row;
        EXPECT_EQ(top, row == 0 ? kMaroon : kBlack) << row;
    }
}

// Pixels (0, 10) and (40, 0) lie on the left and top edges, where the maroon outline is expected.
TEST(sg_11DrawCell, FiguresAreWhiteInsideAMaroonOutline) {
    TextGrid grid(3, 4);
    grid.setCell(0, 0, "    超大");
    grid.setCell(1, 0, "123");
    QImage image = paintCell(sg_11DrawCell, grid, 1, 0);
    EXPECT_EQ(textColour(image), kWhite);
    EXPECT_EQ(image.pixelColor(0, 10), kMaroon);
    EXPECT_EQ(image.pixelColor(40, 0), kMaroon);
    // The same grid drawn by sg_33DrawCell at the label cell (0, 0) gives gray text.
    image = paintCell(sg_33DrawCell, grid, 0, 0);
    EXPECT_EQ(textColour(image), kGray);
}

// Only "1" and " -1 " light the cell (red and lime); the spaces around -1 still count. "0", "" and
// "2" all give dark olive.
TEST(SGBSDrawCell, LightsOnlyOneAndMinusOne) {
    const struct {
        std::string text;
        QColor fill;
    } cases[] = {{"1", kRed}, {" -1 ", kLime}, {"0", kDarkOlive}, {"", kDarkOlive}, {"2", kDarkOlive}};
    for (const auto& c : cases) {
        TextGrid grid(10, 2);
        grid.setCell(0, 1, c.text);
        const QImage image = paintCell(SGBSDrawCell, grid, 0, 1, {}, {18, 40});
        // adjusted(1, 1, 0, -1) on an 18x40 rectangle spans x 1..17 and y 1..38, so 17 * 38
        // pixels, and each of them must be the fill. Pixel (0, 0) stays black.
        EXPECT_EQ(countColor(image, image.rect().adjusted(1, 1, 0, -1), c.fill), 17 * 38) << c.text;
        EXPECT_EQ(image.pixelColor(0, 0), kBlack);
    }
}

// "0", "1" and "3" get their own fills, while "2" and an empty cell show the colour set on the
// grid.
TEST(SGNETDrawCell, ShowsZeroOneAndThreeOnTheStatusBarColour) {
    const QColor bar(212, 208, 200);
    const struct {
        std::string text;
        QColor fill;
    } cases[] = {{"0", kLime}, {"1", kRed}, {"3", kBlack}, {"2", bar}, {"", bar}};
    for (const auto& c : cases) {
        TextGrid grid(12, 5);
        grid.setColor(0x00C8D0D4);  // 0x00BBGGRR of bar
        grid.setCell(4, 2, c.text);
        const QImage image = paintCell(SGNETDrawCell, grid, 4, 2, {}, {10, 3});
        // QRect(1, 1, 9, 2) covers x 1..9 and y 1..2 of the 10x3 image: 18 pixels, each of which
        // must be the fill. Pixel (0, 0) keeps the bar colour.
        EXPECT_EQ(countColor(image, QRect(1, 1, 9, 2), c.fill), 9 * 2) << c.text;
        EXPECT_EQ(image.pixelColor(0, 0), bar);
    }
}

// Empty or all-space text becomes "0.00", as " " in column 5 shows. Any other text that is not a
// plain number, such as "1,5" or "--1", becomes "0".
TEST(SGStockDrawCell, RepairsAnEmptyCellToZeroPointZeroZeroAndAnotherToZero) {
    const struct {
        int column;
        std::string text, after;
    } cases[] = {
        {3, "", "0.00"},   {3, "abc", "0"},   {5, " ", "0.00"},   {7, "1,5", "0"},   {9, "", "0.00"},
        {12, "x", "0"},    {95, "", "0.00"},  {95, "--1", "0"},   {118, "", "0.00"}, {124, "n/a", "0"},
        {0, "", "0.00"},   {13, "", "0.00"},  {8, "", "0.00"},    {14, "", "0.00"},
    };
    for (const auto& c : cases) {
        TextGrid grid(136, 7);
        // The previous close is written before the case's cell, so the column-12 case overwrites
        // it with its own text.
        grid.setCell(12, 2, "10.00");
        grid.setCell(c.column, 2, c.text);
        paintCell(SGStockDrawCell, grid, c.column, 2);
        EXPECT_EQ(grid.cell(c.column, 2), c.after) << c.column << " \"" << c.text << "\"";
    }
}

namespace {
// The longest horizontal run of one colour: an underline spans the whole text.
int longestRun(const QImage& image, const QColor& color) {
    // The run resets at each row start and at any pixel of another colour, so only runs within one
    // pixel row are measured.
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0, run = 0; x < image.width(); ++x) {
            run = image.pixelColor(x, y) == color ? run + 1 : 0;
            best = std::max(best, run);
        }
    return best;
}
}  // namespace

// Header rows 0 and 1 are gray, codes and names light yellow, and figures red. A negative figure
// is bright green and underlined, which shows as a same-colour run of at least 25 pixels.
TEST(PostMarketDrawCell, HeadersGrayCodesLightYellowFiguresRedOrUnderlinedGreen) {
    const QColor kLightYellow(255, 255, 128);
    const struct {
        int column, row;
        std::string text;
        QColor colour;
        bool underlined;
        std::string after;
    } cases[] = {
        {3, 0, "1日内", kGray, false, "1日内"},      {1, 1, "代码", kGray, false, "代码"},
        {1, 2, "600000", kLightYellow, false, "600000"},      {2, 3, "浦发银行", kLightYellow, false, "浦发银行"},
        {3, 2, "12.50", kRed, false, "12.50"},       {3, 2, "0", kRed, false, "0"},
        {4, 2, "-12.50", kBrightGreen, true, "-12.50"},
        // Text (the industry column) is drawn as text and never repaired into the cell.
        {16, 2, "有色金属", kLightYellow, false, "有色金属"}, {5, 2, "abc", kLightYellow, false, "abc"},
    };
    for (const auto& c : cases) {
        TextGrid grid(17, 4);
        grid.setCell(c.column, c.row, c.text);
        const QImage image = paintCell(PostMarketDrawCell, grid, c.column, c.row);
        // most ends as the colour with the strictly largest count among these four, or black if
        // none appears.
        const QColor colours[] = {kGray, kLightYellow, kRed, kBrightGreen};
        QColor most = kBlack;
        for (int n = 0; const QColor& k : colours)
            if (const int count = countColor(image, image.rect(), k); count > n) most = k, n = count;
        EXPECT_EQ(most, c.colour) << c.column << "," << c.row << " " << c.text;
        EXPECT_EQ(longestRun(image, c.colour) >= 25, c.underlined) << c.text;
        EXPECT_EQ(grid.cell(c.column, c.row), c.after) << c.text;
        EXPECT_EQ(countColor(image, image.rect(), Qt::magenta), 0);
    }
    // A day without a value stays blank.
    TextGrid grid(17, 4);
    // An empty cell in column 6 draws neither red nor green and is not repaired to "0.00".
    const QImage blank = paintCell(PostMarketDrawCell, grid, 6, 2);
    EXPECT_EQ(countColor(blank, blank.rect(), kRed) + countColor(blank, blank.rect(), kBrightGreen), 0);
    EXPECT_EQ(grid.cell(6, 2), "");
}

TEST(SGListDrawCell, OddRowsNavyEvenRowsBlackWhiteText) {
    TextGrid list(3, 4);
    for (int r = 0; r < 4; ++r) list.setCell(0, r, "600000");
    for (int r = 0; r < 4; ++r) {
        const QImage image = paintCell(SGListDrawCell, list, 0, r);
        // The bottom-right pixel shows the row background: navy for odd rows, black for even. More
        // than five white pixels show that the text was drawn.
        EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), r % 2 ? QColor(0, 0, 128) : kBlack) << r;
        EXPECT_GT(countColor(image, image.rect(), kWhite), 5) << r;
    }
}
