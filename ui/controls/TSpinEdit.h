// An input for a whole number, shown as plain decimal text and taken on
// commit (CommittedSpinEdit).
//
// Typed text is taken as the number it shows or not at all: a group or
// decimal separator is no part of a whole number, and a number beyond the
// range commits as the nearest limit, which the text then shows. Text that is
// no number reverts to the committed value.
#pragma once

#include "ui/controls/CommittedSpinEdit.h"

#include <QSpinBox>

class TSpinEdit : public CommittedSpinEdit<QSpinBox> {
    Q_OBJECT

public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& position) const override;
    void fixup(QString& text) const override;

private:
    // What a typed value commits as: the nearest value within the range.
    int taken(double typed) const;
};
