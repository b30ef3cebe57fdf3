// The style of the spin inputs: the application's own, with narrower up and
// down buttons and a text field that reaches them. A 50-pixel input then
// shows its widest value, "120.0", whole in the window's 8-point DejaVu Sans
// (32 pixels of text in 34 pixels of room), where Fusion's 14-pixel buttons
// leave 26.
#pragma once

#include <QProxyStyle>

class SpinEditStyle : public QProxyStyle {
    Q_OBJECT

public:
    SpinEditStyle();

    // The one instance the inputs share, owned by the application.
    static SpinEditStyle* shared();

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget) const override;
};
