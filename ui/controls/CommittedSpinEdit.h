// What the window's two spin inputs share, whatever number they hold: typed
// text is taken only once it is committed (Return or Enter, Tab, leaving the
// field, or an arrow key, Page Up/Down or the wheel, which commit and then
// step), Escape puts the committed value back, the wheel acts only on the
// input that has the focus, and every text is Latin digits, "-" and no group
// separator. `SpinBox` is QSpinBox or QDoubleSpinBox; the input derived from
// this gives the texts (textFromValue) and reads them (valueFromText).
#pragma once

#include "ui/controls/SpinEditStyle.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWheelEvent>

template <class SpinBox> class CommittedSpinEdit : public SpinBox {
public:
    // Characters a text may have: no value's text has a tenth as many, and
    // room is left for spaces and signs the operator types around it. Qt's
    // own limit, 32767, let a pasted page through, which the input checked
    // and laid out again on each key and commit: the window froze for a
    // quarter of a second and more (bench/monkey).
    static constexpr int LongestText = 64;

    explicit CommittedSpinEdit(QWidget* parent) : SpinBox(parent) {
        // Until a commit, value() stays what was committed last.
        this->setKeyboardTracking(false);
        this->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
        // The wheel over an input without focus scrolls past it.
        this->setFocusPolicy(Qt::StrongFocus);
        this->setStyle(SpinEditStyle::shared());
        // A path of Qt's own that still asks the locale gets Latin digits,
        // "-" and no group separator from this one.
        QLocale plain = QLocale::c();
        plain.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
        this->setLocale(plain);
        this->lineEdit()->setMaxLength(LongestText);
    }

protected:
    typename SpinBox::StepEnabled stepEnabled() const override {
        // Typed text not yet taken: a step commits it first, even at a limit.
        if (!this->isReadOnly() && this->text() != this->textFromValue(this->value()))
            return QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        return SpinBox::stepEnabled();
    }

    void stepBy(int steps) override {
        // Qt's spin box takes typed text before a step, but steps only when
        // the text was acceptable as it stood: after text that is no number
        // it would only revert, and a second step (a repeated key, another
        // press) would then go from the value before. Committed first, the
        // text is taken as Return takes it, and the step always follows.
        if (this->text() != this->textFromValue(this->value()))
            this->interpretText();
        SpinBox::stepBy(steps);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            this->setValue(this->value());
            this->selectAll();
            event->accept();
            return;
        }
        SpinBox::keyPressEvent(event);
    }

    void wheelEvent(QWheelEvent* event) override {
        if (!this->hasFocus()) {
            event->ignore();
            return;
        }
        SpinBox::wheelEvent(event);
    }
};
