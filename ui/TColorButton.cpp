#include "ui/TColorButton.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

TColorButton::TColorButton(QWidget* parent) : QAbstractButton(parent) {
    // A lamp is not an input: it takes no keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &TColorButton::chooseColor);
}

void TColorButton::setButtonColor(const QColor& color) {
    // QColor compares invalid colours equal, so an unchanged default colour
    // does not repaint either.
    if (color == color_)
        return;
    color_ = color;
    update();
    emit ButtonColorChanged(color_);
}

void TColorButton::setButtonColorSize(int size) {
    colorSize_ = size;
    update();
}

void TColorButton::setBorderWidth(int width) {
    borderWidth_ = width;
    update();
}

QSize TColorButton::sizeHint() const {
    return {30, 20};
}

void TColorButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    if (isDown())
        option.state |= QStyle::State_Sunken;
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    QRect swatch(0, 0, colorSize_, colorSize_);
    swatch.moveCenter(rect().center());
    painter.setPen(borderWidth_ > 0 ? QPen(palette().buttonText(), borderWidth_) : Qt::NoPen);
    painter.setBrush(color_.isValid() ? QBrush(color_) : palette().button());
    painter.drawRect(swatch);
}

void TColorButton::chooseColor() {
    // Window-modal and without a nested event loop: the timers go on while
    // the chooser is open.
    auto* dialog = new QColorDialog(color_.isValid() ? color_ : palette().button().color(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this, &TColorButton::setButtonColor);
    dialog->open();
}
