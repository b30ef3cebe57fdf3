// What each field of the window means: the words of its tooltip and of its
// accessible description, kept in one place so that the two never differ.
#pragma once

#include <QString>

class QWidget;

class FieldHelp {
public:
    FieldHelp() = delete;

    // Gives every child of the form that has words its tooltip and accessible
    // description, with numbers in the given decimal separator. Run once,
    // after the form's layout is built.
    static void apply(QWidget* form, const QString& decimalPoint);
};
