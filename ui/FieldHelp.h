// What each field of the window means: the words of its tooltip and of its
// accessible description, kept in one place so that the two never differ.
#pragma once

#include <QString>

class QWidget;

class FieldHelp {
public:
    FieldHelp() = delete;

    // The words for the form's child of this object name, empty for one without
    // help. Numbers carry the given decimal separator, as the fields show them.
    static QString words(const QString& objectName, const QString& decimalPoint);

    // Gives every child of the form that has words its tooltip and accessible
    // description. Run once, after the form's layout is built.
    static void apply(QWidget* form, const QString& decimalPoint);
};
