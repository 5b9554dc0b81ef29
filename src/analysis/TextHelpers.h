// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small pieces of text handling the settings and file readers share.

// The bytes of s in reverse order: the table files and the server list store GBK text
// this way. Applying it twice gives s back.
std::string ReverseText(std::string_view s);

// "yyyy-mm-dd", optionally followed by " hh:nn:ss", whatever the user's locale; no
// value for any other text or an impossible date.
std::optional<QDateTime> ParseDashedDate(std::string_view text);

// Appends the non-blank pieces of the trimmed text between delimiters to list; the
// piece after the last delimiter is always appended. A text of one character or less
// appends just that remainder.
void SplitText(std::string_view text, char delimiter, std::vector<std::string>& list);
