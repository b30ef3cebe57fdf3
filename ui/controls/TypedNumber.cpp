#include "ui/controls/TypedNumber.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

std::optional<TypedNumber> TypedNumber::read(const QString& typed, const QStringList& separators) {
    const QString text = typed.trimmed();
    // The number rewritten in ASCII for from_chars, which reads it exactly and
    // without the C library's locale.
    std::string ascii;
    int position = 0;
    if (position < text.size() &&
        (text[position] == u'-' || text[position] == u'+' || text[position] == QChar(0x2212))) {
        if (text[position] != u'+')
            ascii += '-';
        ++position;
    }
    bool digits = false;
    bool separated = false;
    int decimals = 0;
    while (position < text.size()) {
        const QChar c = text[position];
        // Decimal digits alone: a superscript "²" has a digit value too, and
        // "3²" is no 32.
        if (c.isDigit()) {
            ascii += char('0' + c.digitValue());
            digits = true;
            decimals += separated;
            ++position;
            continue;
        }
        const auto separator =
            std::find_if(separators.begin(), separators.end(), [&](const QString& candidate) {
                return !candidate.isEmpty() &&
                       QStringView(text).mid(position).startsWith(candidate);
            });
        if (separated || separator == separators.end())
            return std::nullopt;
        ascii += '.';
        separated = true;
        position += int(separator->size());
    }
    if (!digits)
        return std::nullopt;

    double value = 0.0;
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) {
        // Too small reads as zero, too large as the infinity of its sign:
        // either way the input's range decides what it becomes.
        const bool negative = ascii.front() == '-';
        const bool tiny = ascii.find_first_of("123456789") > ascii.find('.');
        value = tiny ? (negative ? -0.0 : 0.0)
                     : (negative ? -1 : 1) * std::numeric_limits<double>::infinity();
    } else if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    return TypedNumber{value, decimals};
}
