// SPDX-License-Identifier: GPL-3.0-or-later
#include "PackedNumbers.h"

#include <QLibrary>
#include <QString>

#include <cmath>
#include <limits>

namespace {

// The outside library's export: the same contract without a length.
using OutsideBufToDouble = int (*)(double* value, const std::uint8_t* bytes);
// Null until BindBufToDouble resolves the export; from then on every decode goes through it.
OutsideBufToDouble g_outside = nullptr;

// Length of the packed number at bytes[0..], or 0 when it runs past `available`.
std::size_t packedLength(const std::uint8_t* bytes, std::size_t available) {
    // A clear top bit ends the number: 0x85 0x01 is two bytes long, and 0x85 at the end of the
    // buffer gives 0.
    for (std::size_t i = 0; i < available; ++i)
        if (!(bytes[i] & 0x80)) return i + 1;
    return 0;
}

// The first byte gives the six lowest bits, and each later byte adds seven bits at weights 64,
// 8192 and so on: 0x85 0x01 is 5 + 1 × 64 = 69.
int builtinBufToDouble(double& value, const std::uint8_t* bytes, std::size_t length) {
    double v = bytes[0] & 0x3F;
    double m = 64;
    for (std::size_t i = 1; i < length; ++i) {
        v += (bytes[i] & 0x7F) * m;
        m *= 128;
    }
    // Sign and magnitude, so 0x40 alone decodes as -0.0.
    value = (bytes[0] & 0x40) ? -v : v;
    return static_cast<int>(length);
}

}  // namespace

int BufToDouble(double& value, const std::uint8_t* bytes, std::size_t available) {
    // Zeroed first, so a number that runs past the buffer leaves 0.
    value = 0;
    const std::size_t length = packedLength(bytes, available);
    if (length == 0) return 0;
    if (g_outside) {
        const int used = g_outside(&value, bytes);
        // The library's count is accepted only between 1 and the length found by scanning the
        // continuation bits.
        return used >= 1 && static_cast<std::size_t>(used) <= length ? used : 0;
    }
    return builtinBufToDouble(value, bytes, length);
}

bool BindBufToDouble() {
    // Static, so the library stays loaded for the life of the process, and later calls do not load
    // it again.
    static QLibrary library(QStringLiteral("TGear"));
    if (!g_outside && library.load())
        g_outside = reinterpret_cast<OutsideBufToDouble>(library.resolve("BufToDouble"));
    return g_outside != nullptr;
}

std::int32_t TruncToInt32(double x) {
    if (std::isnan(x)) return 0;
    // 3e9 saturates to INT32_MAX and -3e9 to INT32_MIN, while 2.9 gives 2 and -2.9 gives -2.
    if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

void AppendPacked(std::vector<std::uint8_t>& out, std::int64_t value) {
    // The magnitude is taken by unsigned negation, so INT64_MIN does not overflow.
    std::uint64_t m = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const auto first = static_cast<std::uint8_t>((m & 0x3F) | (value < 0 ? 0x40 : 0));
    m >>= 6;
    // Reverse of the decoder: 69 packs as 0x85 0x01, -1 as 0x41, and 0 as the single byte 0x00.
    out.push_back(static_cast<std::uint8_t>(first | (m ? 0x80 : 0)));
    while (m) {
        const auto byte = static_cast<std::uint8_t>(m & 0x7F);
        m >>= 7;
        out.push_back(static_cast<std::uint8_t>(byte | (m ? 0x80 : 0)));
    }
}
