#include "ui/controls/TEdit.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

#include <cmath>

namespace {

// QLineEdit keeps this many pixels between its contents rectangle and the
// text on either side.
constexpr int LineEditMargin = 2;

// Steps in which a long text's size comes down, in points: fine enough that a
// text is never drawn much smaller than it has to be.
constexpr qreal ShrinkStep = 0.25;
constexpr qreal SmallestSize = 4.0;

} // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &TEdit::fit);
}

// The width the text is laid out in, as QLineEdit::paintEvent finds it: the
// style's contents rectangle, less the text margins and the line edit's own.
int TEdit::textRoom() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return contents.marginsRemoved(textMargins()).width() - 2 * LineEditMargin;
}

// QLineEdit never scrolls a text whose width and one pixel for the cursor at
// its end fit the room: from whatever scroll it had, the start comes back into
// view and the end stays in it. (Its own test for a plain left alignment adds
// the font's largest overhangs over all its glyphs, which digits never have.)
bool TEdit::fits(const QFont& font) const {
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text())) + 1 <= textRoom();
}

// The font the field has when it does not shrink: its parent's, as any child
// widget inherits it.
QFont TEdit::ownFont() const {
    return parentWidget() ? parentWidget()->font() : QApplication::font(this);
}

void TEdit::fit() {
    const QFont own = ownFont();
    QFont font = own;
    if (!fits(font)) {
        // A condensed face where there is one, then smaller sizes. Sizes are
        // in points so that they scale with the screen like every other text.
        font.setStretch(QFont::Condensed);
        for (qreal size = own.pointSizeF(); size > SmallestSize && !fits(font); size -= ShrinkStep)
            font.setPointSizeF(size - ShrinkStep);
    }
    const bool shrunk = font != own;
    if (shrunk == shrunk_ && (!shrunk || font == this->font()))
        return;
    shrunk_ = shrunk;
    fitting_ = true;
    if (shrunk)
        setFont(font);
    else
        setFont(QFont()); // inherit the parent's font again
    fitting_ = false;
}

bool TEdit::event(QEvent* event) {
    // A text drawn smaller is told whole in the tooltip, under the field's
    // own words.
    const auto* help =
        event->type() == QEvent::ToolTip ? dynamic_cast<QHelpEvent*>(event) : nullptr;
    if (help && shrunk_) {
        const QString tip = toolTip().isEmpty() ? text() : toolTip() + u'\n' + text();
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QLineEdit::event(event);
}

void TEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // The parent's font or the style changes the room and the text's width.
    if (!fitting_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        fit();
}

void TEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    fit();
}
