// Makes a widget that shows its parents' painting through it opaque, in the
// one colour they paint beneath it.
//
// Qt repaints everything beneath a widget that is not opaque whenever the
// widget changes. For the percentage label, which changes a hundred times a
// second at the shortest travel, that is its group box's whole frame each
// time: more than three times the label's own painting. Filled with the exact
// colour the parents show there, it looks the same and repaints alone.
#pragma once

class QWidget;

class OpaqueBackdrop {
public:
    // Fills `widget`'s background with the colour its parents paint beneath
    // it, if they paint one colour there; otherwise leaves it see-through.
    // Again after a change of style or palette. Tells whether it is opaque.
    static bool apply(QWidget* widget);
};
