// The window as the window tests drive it: its timers stopped, so that a test
// runs the handlers itself, and its parts found by their object names.
#pragma once

#include "ui/URegul.h"
#include "ui/clock/TTimer.h"
#include "ui/controls/TColorButton.h"
#include "ui/controls/TRadioGroup.h"

#include <QAccessible>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

struct Window {
    TFRegulacija form;

    Window() {
        for (const char* name : {"TimerRefresh", "TimerRegulacija"})
            timer(name)->stop();
    }

    template <class T> T* get(const QString& name) {
        T* object = form.findChild<T*>(name);
        if (!object)
            qFatal("no %s", qPrintable(name));
        return object;
    }
    TTimer* timer(const char* name) { return get<TTimer>(QLatin1String(name)); }
    QString text(const char* name) { return get<QLineEdit>(QLatin1String(name))->text(); }
    // The result fields in the order OutLevel, Delta, ad_level, d_level.
    QStringList results() {
        return {text("EOutLevel"), text("EDelta"), text("Ead_level"), text("Ed_level")};
    }
    QColor lamp(const char* name) { return get<TColorButton>(QLatin1String(name))->buttonColor(); }
    QRadioButton* radio(int item) {
        return get<TRadioGroup>(QStringLiteral("RadioGroup1"))
            ->findChildren<QRadioButton*>()
            .at(item);
    }
    // Clicks an item of the type selector where its style takes clicks: the
    // mark and the caption. The middle of the item lies beyond a short
    // caption where a style's caption is narrow (Windows', at 200 % too).
    void click(int item) {
        QRadioButton* button = radio(item);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect area =
            button->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, button);
        QTest::mouseClick(button, Qt::LeftButton, {}, area.center());
    }

    // The widget as a screen reader sees it.
    QAccessibleInterface* accessible(const QString& name) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(get<QWidget>(name));
        if (!face)
            qFatal("%s is not accessible", qPrintable(name));
        return face;
    }
    QString told(const QString& name, QAccessible::Text text) {
        return accessible(name)->text(text);
    }
};
