#include "ui/NumberText.h"

#include <algorithm>

NumberText::NumberText(const QString& decimalPoint)
    : decimalPoint_(decimalPoint.isEmpty() ? QStringLiteral(".") : decimalPoint) {}

QString NumberText::fixed(double value, int decimals) const {
    // QString::number is locale-independent: "." and no group separator,
    // whatever the C library's locale says.
    QString text = QString::number(value, 'f', decimals);
    // A negative value that rounds to zero (-0.0 among them, which the
    // in-band increment of an unchanged error is under drying) is a zero.
    if (text.startsWith(u'-') &&
        std::all_of(text.cbegin() + 1, text.cend(), [](QChar c) { return c == u'0' || c == u'.'; }))
        text.remove(0, 1);
    if (decimalPoint_ != u'.')
        text.replace(u'.', decimalPoint_);
    return text;
}
