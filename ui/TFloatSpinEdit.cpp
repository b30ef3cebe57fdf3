#include "ui/TFloatSpinEdit.h"

#include "ui/SpinEditStyle.h"
#include "ui/TypedNumber.h"

#include <QKeyEvent>
#include <QLocale>
#include <QWheelEvent>

#include <algorithm>
#include <charconv>

TFloatSpinEdit::TFloatSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
    setKeyboardTracking(false);
    setCorrectionMode(CorrectToPreviousValue);
    // The wheel over an input without focus scrolls past it.
    setFocusPolicy(Qt::StrongFocus);
    setStyle(SpinEditStyle::shared());
    // Every text is NumberText's; a path of Qt's own that still asks the
    // locale gets Latin digits, "-" and no group separator from this one.
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    setLocale(plain);
}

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
    char text[330];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals());
    if (written.ec == std::errc())
        std::from_chars(text, written.ptr, value, std::chars_format::fixed);
    return std::clamp(value, minimum(), maximum());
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

QAbstractSpinBox::StepEnabled TFloatSpinEdit::stepEnabled() const {
    // Typed text not yet taken: a step commits it first, even at a limit.
    if (!isReadOnly() && text() != textFromValue(value()))
        return StepUpEnabled | StepDownEnabled;
    return QDoubleSpinBox::stepEnabled();
}

void TFloatSpinEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        setValue(value());
        selectAll();
        event->accept();
        return;
    }
    QDoubleSpinBox::keyPressEvent(event);
}

void TFloatSpinEdit::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QDoubleSpinBox::wheelEvent(event);
}
