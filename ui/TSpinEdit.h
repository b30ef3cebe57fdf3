// An input for a whole number. It shows its value as plain decimal text and
// takes typed text only once it is committed: Return or Enter, Tab, leaving
// the field, or an arrow key, Page Up/Down or the wheel, which commit and then
// step. Until then value() is the committed value. Escape puts the committed
// value back into the text.
//
// Typed text is taken as the number it shows or not at all: a group or
// decimal separator is no part of a whole number, and a number beyond the
// range commits as the nearest limit, which the text then shows. Text that is
// no number reverts to the committed value.
#pragma once

#include <QSpinBox>

class TSpinEdit : public QSpinBox {
    Q_OBJECT

public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& position) const override;
    void fixup(QString& text) const override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // What a typed value commits as: the nearest value within the range.
    int taken(double typed) const;
};
