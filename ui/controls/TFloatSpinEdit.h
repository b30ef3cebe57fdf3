// An input for a number with decimals, shown as the window's other numbers
// are shown (NumberText) and taken on commit (CommittedSpinEdit).
//
// Typed text is taken as the number it shows or not at all: ".", "," and the
// locale's own separator all mark the decimals, a group separator is no part
// of a number, a number beyond the range commits as the nearest limit and one
// with more decimals rounds as printf does; the text then shows what was
// taken. Text that is no number reverts to the committed value.
#pragma once

#include "text/NumberText.h"
#include "ui/controls/CommittedSpinEdit.h"

#include <QDoubleSpinBox>

class TFloatSpinEdit : public CommittedSpinEdit<QDoubleSpinBox> {
    Q_OBJECT

public:
    explicit TFloatSpinEdit(QWidget* parent = nullptr);

    // The window's number texts, with the separator it read at start-up.
    void setNumberText(const NumberText& numbers);

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& position) const override;
    void fixup(QString& text) const override;

protected:
    void stepBy(int steps) override;

private:
    QStringList separators() const;
    // What a typed value commits as: rounded to the shown decimals, within
    // the range.
    double taken(double typed) const;

    NumberText numbers_{"."};
};
