#include "ui/controls/TColorButton.h"

#include <QColorDialog>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <vector>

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
}

void TColorButton::setButtonColorSize(int size) {
    colorSize_ = size;
    update();
}

void TColorButton::setBorderWidth(int width) {
    borderWidth_ = width;
    update();
}

void TColorButton::setChooserTitle(const QString& title) {
    chooserTitle_ = title;
    // A chooser already built, open or hidden, is titled at once: it is kept
    // for the window's life and would otherwise show the title it was built
    // with.
    if (chooser_)
        titleChooser();
}

void TColorButton::titleChooser() {
    chooser_->setWindowTitle(chooserTitle_.isEmpty() ? qtChooserTitle_ : chooserTitle_);
}

QSize TColorButton::sizeHint() const {
    return {30, 20};
}

void TColorButton::paintEvent(QPaintEvent* /*event*/) {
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
    // One chooser per lamp: another click brings the open one forward.
    if (chooser_ && chooser_->isVisible()) {
        chooser_->raise();
        chooser_->activateWindow();
        return;
    }
    // Built once and kept, hidden, for the window's life: Qt keeps the
    // style's icons of every chooser ever built, so a new one per click
    // would grow the program by a few KiB each time. Modeless and without
    // a nested event loop: the timers go on, the window takes input, and
    // closing it ends the program while the chooser is open (a window-modal
    // chooser would refuse the window's close). Qt's own dialog, as only
    // that one can be placed.
    if (!chooser_) {
        chooser_ = new QColorDialog(this);
        chooser_->setOption(QColorDialog::DontUseNativeDialog);
        qtChooserTitle_ = chooser_->windowTitle();
        titleChooser();
        connect(chooser_, &QColorDialog::colorSelected, this, &TColorButton::setButtonColor);
    }
    // Each opening starts from the lamp's present colour, not from what was
    // picked or cancelled last time.
    chooser_->setCurrentColor(color_.isValid() ? color_ : palette().button().color());
    place(chooser_);
    chooser_->show();
}

void TColorButton::place(QColorDialog* dialog) const {
    // Beside the lamp's window where the screen has room, else below or above
    // it, so that the chooser hides none of the window's values; and clear of
    // the other lamps' open choosers, beside the window or beside them. Where
    // there is no such room, Qt centres the first over the window, and a
    // later one steps down from the last open one, whose title stays in sight.
    const QWidget* owner = window();
    const QScreen* screen = owner->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = owner->frameGeometry();
    // The dialog's own frame is not known before it is shown; a window
    // manager gives it about the window's.
    const QMargins decoration(
        owner->geometry().left() - frame.left(), owner->geometry().top() - frame.top(),
        frame.right() - owner->geometry().right(), frame.bottom() - owner->geometry().bottom());
    const QSize size = dialog->sizeHint().grownBy(decoration);
    std::vector<QRect> taken{frame};
    for (const QColorDialog* other : owner->findChildren<QColorDialog*>())
        if (other != dialog && other->isVisible())
            taken.push_back(other->frameGeometry());
    auto clear = [&](const QRect& spot) {
        return room.contains(spot) &&
               std::none_of(taken.begin(), taken.end(),
                            [&](const QRect& used) { return used.intersects(spot); });
    };
    for (const QRect& beside : taken) {
        const int x = qBound(room.left(), beside.left(), room.right() + 1 - size.width());
        const int y = qBound(room.top(), beside.top(), room.bottom() + 1 - size.height());
        const QPoint spots[] = {{beside.right() + 1, y},
                                {beside.left() - size.width(), y},
                                {x, beside.bottom() + 1},
                                {x, beside.top() - size.height()}};
        for (const QPoint& spot : spots) {
            if (clear(QRect(spot, size))) {
                dialog->move(spot);
                return;
            }
        }
    }
    if (taken.size() > 1) {
        // A title bar's height down and to the right; without a window
        // manager's frame, a typical one's.
        const int step = decoration.top() > 0 ? decoration.top() : 30;
        dialog->move(taken.back().topLeft() + QPoint(step, step));
    }
}
