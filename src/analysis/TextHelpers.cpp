// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextHelpers.h"

#include "Numbers.h"

std::string ReverseText(std::string_view s) { return std::string(s.rbegin(), s.rend()); }

// The first ten characters must be a valid date; exactly ten characters give midnight, and any
// more need a space at the eleventh followed by a valid HH:mm:ss.
std::optional<QDateTime> ParseDashedDate(std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    const QDate date = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return std::nullopt;
    if (s.size() == 10) return QDateTime(date, QTime(0, 0));
    const QTime time = QTime::fromString(s.mid(10).trimmed(), QStringLiteral("HH:mm:ss"));
    if (s.at(10) != QLatin1Char(' ') || !time.isValid()) return std::nullopt;
    return QDateTime(date, time);
}

// Pieces between delimiters are kept untrimmed and only when not blank, but the remainder is
// always appended: with ',' the text "a,,b" gives "a" and "b", and "a," gives "a" and an empty
// string.
void SplitText(std::string_view text, char delimiter, std::vector<std::string>& list) {
    std::string_view rest = numbers::trim(text);
    if (rest.size() > 1) {
        for (std::size_t at; (at = rest.find(delimiter)) != std::string_view::npos; rest.remove_prefix(at + 1)) {
            const std::string_view piece = rest.substr(0, at);
            if (!numbers::trim(piece).empty()) list.emplace_back(piece);
        }
    }
    list.emplace_back(rest);
}
