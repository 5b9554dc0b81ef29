// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The packed numbers of reply bodies: a sign and six bits in the first byte, seven more
// bits in each following byte while the top bit is set (docs/quote-protocol.md).

// The packed-number decoder: its contract is that of the optional outside library.
// Reads one number at bytes[0..]; returns the bytes consumed (at least 1), or 0 when
// the number runs past `available` bytes (value then 0).
int BufToDouble(double& value, const std::uint8_t* bytes, std::size_t available);

// Loads the outside decoder library (TGear) when present, otherwise keeps the built-in
// decoder; called once at start-up. Returns whether the library serves.
bool BindBufToDouble();

// Appends a whole number as a server packs it (tdxsim's replies, test frames).
void AppendPacked(std::vector<std::uint8_t>& out, std::int64_t value);

// Truncation toward zero into 32 bits; NaN gives 0, out-of-range values saturate.
std::int32_t TruncToInt32(double x);
