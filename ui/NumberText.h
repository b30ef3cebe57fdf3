// Number texts of the window: fixed notation with the user's decimal separator.
#pragma once

#include <QString>

class NumberText {
public:
    // The separator is the locale's, read once by the caller at start-up;
    // "." where the locale gives none.
    explicit NumberText(const QString& decimalPoint);

    // Fixed notation with `decimals` digits, a leading "-" when negative and
    // no group separator. A value that shows as zero never shows as "-0.000".
    QString fixed(double value, int decimals) const;

private:
    QString decimalPoint_;
};
