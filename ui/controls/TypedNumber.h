// A number as the operator typed it into an input, read without guessing:
// an optional sign, digits and at most one decimal separator out of those the
// input takes. Anything else, a group separator included, is no number at all,
// so that a typed text is either taken as the number it shows or not taken.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct TypedNumber {
    double value;
    int decimals; // digits typed after the separator

    // `separators` are the decimal separators the input takes; none for an
    // integer input. Decimal digits of any script count, as do "-", "+" and the
    // minus sign U+2212; spaces around the number are ignored. A number too
    // large for a double reads as an infinity of its sign.
    static std::optional<TypedNumber> read(const QString& typed, const QStringList& separators);
};
