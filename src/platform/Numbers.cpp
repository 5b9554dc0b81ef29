// SPDX-License-Identifier: GPL-3.0-or-later
#include "Numbers.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace numbers {

// Cuts every byte up to and including blank from both ends; bytes of 0x80 and above are kept,
// since the comparison is unsigned. An all-blank or empty text gives an empty view. The result
// points into the caller's text, so that text must outlive it.
std::string_view trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.substr(begin, end - begin);
}

std::string formatFixed(double value, int decimals) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    decimals = std::max(decimals, 0);

    // Shortest round-trip digits d.ddd e±x; rounding happens on these decimal digits.
    char buf[40];
    // This is the shortest scientific form of the magnitude, for example 2.675 gives "2.675e+00".
    // The sign is only added back at the end.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.') digits += c;
    int exponent = 0;
    // The exponent's '+' is skipped, because from_chars does not take a leading '+'.
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+'), sci.data() + sci.size(), exponent);

    // digits holds the value as 0.DIGITS × 10^(exponent + 1).
    int intDigits = exponent + 1;
    // keep is the count of digits that survive. For 2.675 with 2 decimals, digits is "2675" and
    // intDigits is 1, so keep is 3; digit 3 is '5', so "267" rounds up to "268" and the result is
    // "2.68".
    const int keep = intDigits + decimals;
    // A negative keep means the value lies below the first digit that could round up, so every
    // shown digit is zero. For 0.0004 with 2 decimals, intDigits is -3 and keep is -1.
    if (keep < 0) {
        digits.clear();
    } else if (keep < static_cast<int>(digits.size())) {
        const bool roundUp = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (roundUp) {
            int i = keep - 1;
            // The carry turns trailing 9s into 0s. If every kept digit was 9, a leading '1' is
            // added and the point moves right by one: 9.996 with 2 decimals gives "999", then
            // "1000" with intDigits 2, which prints "10.00". With keep 0, 0.006 becomes "1" with
            // intDigits -1, which prints "0.01".
            for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) digits[static_cast<std::size_t>(i)] = '0';
            if (i >= 0) {
                ++digits[static_cast<std::size_t>(i)];
            } else {
                digits.insert(digits.begin(), '1');
                ++intDigits;
            }
        }
    }
    // Place the digits at their positions: intDigits before the point.
    std::string out;
    const auto digitAt = [&](int pos) {  // pos 0 = first digit of `digits`
        return pos >= 0 && pos < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(pos)] : '0';
    };
    // A value below 1 still gets its leading "0".
    if (intDigits <= 0) out += '0';
    for (int p = 0; p < intDigits; ++p) out += digitAt(p);
    if (decimals > 0) {
        out += '.';
        for (int d = 0; d < decimals; ++d) out += digitAt(intDigits + d);
    }
    // The minus sign is added only if some digit other than 0 is shown, so -0.001 with 2 decimals
    // gives "0.00".
    if (value < 0 && out.find_first_not_of("0.") != std::string::npos) out.insert(out.begin(), '-');
    return out;
}

// A '%' pattern takes its precision from the number after the point. Any other pattern counts the
// characters after its point, so "0.000" means 3 decimals and a pattern without a point means 0.
std::string formatFloat(std::string_view pattern, double value) {
    int decimals = 0;
    if (!pattern.empty() && pattern.front() == '%') {
        // "%0.2f", "%.02f": the number after the point is the precision.
        const std::size_t dot = pattern.find('.');
        // Release builds skip the assert; a '%' pattern without a point then formats with 0
        // decimals.
        assert(dot != std::string_view::npos && pattern.back() == 'f');
        if (dot != std::string_view::npos)
            std::from_chars(pattern.data() + dot + 1, pattern.data() + pattern.size(), decimals);
    } else {
        const std::size_t dot = pattern.find('.');
        if (dot != std::string_view::npos) decimals = static_cast<int>(pattern.size() - dot - 1);
    }
    return formatFixed(value, decimals);
}

std::string formatInt(std::string_view pattern, std::int64_t value) {
    int minDigits = 1;
    const std::size_t dot = pattern.find('.');
    // "%d" has no point, so minDigits stays 1.
    if (dot != std::string_view::npos)
        std::from_chars(pattern.data() + dot + 1, pattern.data() + pattern.size(), minDigits);
    // -(value + 1) + 1ULL gives the magnitude without overflowing on the lowest int64 value. For
    // -5: -(-4) is 4, plus 1 is 5.
    std::string digits = std::to_string(value < 0 ? -(value + 1) + 1ULL : static_cast<unsigned long long>(value));
    // The zeros go after the sign: "%.03d" of -7 gives "-007".
    if (static_cast<int>(digits.size()) < minDigits)
        digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

namespace {

// Checks the number grammar and returns the text without a leading '+', or nothing.
std::optional<std::string_view> numberText(std::string_view text, bool allowFraction) {
    text = trim(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t signEnd = i;
    const auto digitsFrom = [&](std::size_t& at) {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at - start;
    };
    // Digits on either side of the point count toward the mantissa, so ".5" and "5." pass but "."
    // and "-" do not.
    std::size_t mantissaDigits = digitsFrom(i);
    if (allowFraction && i < text.size() && text[i] == '.') {
        ++i;
        mantissaDigits += digitsFrom(i);
    }
    if (mantissaDigits == 0) return std::nullopt;
    // An exponent marker needs at least one digit after its optional sign, so "1e" and "1e+" fail.
    if (allowFraction && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digitsFrom(i) == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // text is not empty here, because a text with no mantissa digits has already returned. A
    // leading '+' is dropped because from_chars rejects it.
    return text[0] == '+' ? text.substr(signEnd) : text;
}

}  // namespace

std::optional<double> parseFloat(std::string_view text) {
    const auto number = numberText(text, true);
    if (!number) return std::nullopt;
    double value = 0;
    const auto res = std::from_chars(number->data(), number->data() + number->size(), value);
    // Text that fits the grammar but not a double, such as "1e999", gives no value through its
    // error code.
    if (res.ec != std::errc() || res.ptr != number->data() + number->size()) return std::nullopt;
    return value;
}

std::optional<std::int32_t> parseInt(std::string_view text) {
    const auto number = numberText(text, false);
    if (!number) return std::nullopt;
    std::int32_t value = 0;
    // "2147483648" fits the grammar but overflows int32_t, so it gives no value.
    const auto res = std::from_chars(number->data(), number->data() + number->size(), value);
    if (res.ec != std::errc() || res.ptr != number->data() + number->size()) return std::nullopt;
    return value;
}

std::string groupThousands(std::int64_t value) {
    const std::string digits = std::to_string(value);
    const std::size_t sign = value < 0 ? 1 : 0;
    std::string out(digits.begin(), digits.begin() + static_cast<long>(sign));
    for (std::size_t i = sign; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits left after its
        // position. For "10579", i = 2 leaves 3 digits, which gives "10,579". The sign is never
        // preceded by a comma.
        if (i > sign && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace numbers
