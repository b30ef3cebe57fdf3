#include "ui/TSpinEdit.h"

#include "ui/NumberText.h"
#include "ui/SpinEditStyle.h"
#include "ui/TypedNumber.h"

#include <QKeyEvent>
#include <QLocale>
#include <QWheelEvent>

#include <algorithm>

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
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

QString TSpinEdit::textFromValue(int value) const {
    return QString::fromStdString(NumberText::integer(value));
}

int TSpinEdit::taken(double typed) const {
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
    return exact ? QValidator::Acceptable : QValidator::Intermediate;
}

void TSpinEdit::fixup(QString& text) const {
    if (const auto typed = TypedNumber::read(text, {}))
        text = textFromValue(taken(typed->value));
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    // Typed text not yet taken: a step commits it first, even at a limit.
    if (!isReadOnly() && text() != textFromValue(value()))
        return StepUpEnabled | StepDownEnabled;
    return QSpinBox::stepEnabled();
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        setValue(value());
        selectAll();
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void TSpinEdit::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QSpinBox::wheelEvent(event);
}
