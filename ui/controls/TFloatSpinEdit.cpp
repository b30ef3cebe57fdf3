#include "ui/controls/TFloatSpinEdit.h"

#include "ui/controls/TypedNumber.h"

#include <algorithm>
#include <charconv>
#include <string>

TFloatSpinEdit::TFloatSpinEdit(QWidget* parent) : CommittedSpinEdit(parent) {}

void TFloatSpinEdit::setNumberText(const NumberText& numbers) {
    numbers_ = numbers;
    setValue(value()); // shows the value with the new separator
}

QString TFloatSpinEdit::textFromValue(double value) const {
    return QString::fromStdString(numbers_.fixed(value, decimals()));
}

QStringList TFloatSpinEdit::separators() const {
    return {QStringLiteral("."), QStringLiteral(","),
            QString::fromStdString(numbers_.decimalPoint())};
}

double TFloatSpinEdit::taken(double typed) const {
    double value = std::clamp(typed, minimum(), maximum());
    // Rounded as the text shows it: printf's rounding of the exact binary
    // value, read back.
    const std::string shown = NumberText(".").fixed(value, decimals());
    std::from_chars(shown.data(), shown.data() + shown.size(), value, std::chars_format::fixed);
    return std::clamp(value, minimum(), maximum());
}

void TFloatSpinEdit::stepBy(int steps) {
    CommittedSpinEdit::stepBy(steps);
    // Qt adds the step in binary, where tenths add up to a little more or
    // less than they show: three steps down from 0.3 held -2.8e-17, shown as
    // "-0.0". A step lands on the value its text shows, as a typed one does.
    const double shown = taken(value());
    if (shown != value())
        setValue(shown);
}

double TFloatSpinEdit::valueFromText(const QString& text) const {
    const auto typed = TypedNumber::read(text, separators());
    return typed ? taken(typed->value) : value();
}

QValidator::State TFloatSpinEdit::validate(QString& text, int& /*position*/) const {
    // Any text may stand while it is typed; only a commit reads it.
    const auto typed = TypedNumber::read(text, separators());
    const bool exact = typed && typed->decimals <= decimals() && typed->value >= minimum() &&
                       typed->value <= maximum();
    return exact ? QValidator::Acceptable : QValidator::Intermediate;
}

void TFloatSpinEdit::fixup(QString& text) const {
    if (const auto typed = TypedNumber::read(text, separators()))
        text = textFromValue(taken(typed->value));
}
