#include "ui/controls/SpinEditStyle.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace {

// Device-independent pixels: the style's arrow, at most 8 wide, still fits.
constexpr int ButtonWidth = 9;

} // namespace

// On the application's style, which may not be the one Qt would pick for
// the platform (ui/Application.cpp on Windows 11): a proxy of no base style
// takes that one.
SpinEditStyle::SpinEditStyle() : QProxyStyle(QApplication::style()->name()) {}

SpinEditStyle* SpinEditStyle::shared() {
    static QPointer<SpinEditStyle> style;
    if (!style) {
        style = new SpinEditStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

QRect SpinEditStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                    SubControl subControl, const QWidget* widget) const {
    const QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
    const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    if (control != CC_SpinBox || !spin || spin->buttonSymbols == QAbstractSpinBox::NoButtons)
        return rect;
    // Worked out left to right and mirrored back where the input is not.
    const auto logical = [&](SubControl part) {
        return visualRect(spin->direction, spin->rect,
                          QProxyStyle::subControlRect(control, option, part, widget));
    };
    switch (subControl) {
    case SC_SpinBoxUp:
    case SC_SpinBoxDown: {
        QRect button = logical(subControl);
        button.setLeft(button.right() + 1 - ButtonWidth);
        return visualRect(spin->direction, spin->rect, button);
    }
    case SC_SpinBoxEditField: {
        // The text runs from a pixel inside the frame's inner line up to the
        // line that parts it from the buttons, but never over the frame's
        // outer line, where a style draws no more than that one (Windows').
        QRect field = logical(SC_SpinBoxEditField);
        field.setLeft(std::max(field.left() - 1, spin->rect.left() + 1));
        field.setRight(logical(SC_SpinBoxUp).right() - ButtonWidth);
        return visualRect(spin->direction, spin->rect, field);
    }
    default:
        return rect;
    }
}
