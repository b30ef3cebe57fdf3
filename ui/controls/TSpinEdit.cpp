/*
 * Reads typed text as a double and brings it into range through taken(), in valueFromText and
 * fixup alike, so the committed value and the rewritten text agree.
 */
#include "ui/controls/TSpinEdit.h"

#include "text/NumberText.h"
#include "ui/controls/TypedNumber.h"

#include <algorithm>

TSpinEdit::TSpinEdit(QWidget* parent) : CommittedSpinEdit(parent) {}

QString TSpinEdit::textFromValue(int value) const {
    return QString::fromStdString(NumberText::integer(value));
}

int TSpinEdit::taken(double typed) const {
    // Clamped while still a double, since casting an infinity or 3000000000 to int is undefined;
    // with limits 0 and 99, 250 gives 99.
    return int(std::clamp(typed, double(minimum()), double(maximum())));
}

int TSpinEdit::valueFromText(const QString& text) const {
    const auto typed = TypedNumber::read(text, {});
    return typed ? taken(typed->value) : value();
}

QValidator::State TSpinEdit::validate(QString& text, int& /*position*/) const {
    // Any text may stand while it is typed; only a commit reads it.
    const auto typed = TypedNumber::read(text, {});
    const bool exact = typed && typed->value >= minimum() && typed->value <= maximum();
    // Never Invalid, which would make Qt refuse the keystroke; Intermediate leaves the text to
    // fixup.
    return exact ? QValidator::Acceptable : QValidator::Intermediate;
}

void TSpinEdit::fixup(QString& text) const {
    if (const auto typed = TypedNumber::read(text, {}))
        text = textFromValue(taken(typed->value));
}
