// A group box as assistive tools see it: a grouping named by its caption,
// which labels the fields in it. Qt's own interface says as well that the
// group labels the unnamed widget that carries those fields below the
// caption (AccessibleGroupClient), so a screen reader finds the caption a
// second time there.
#pragma once

#include <QAccessibleWidget>

class QGroupBox;

class AccessibleGroup : public QAccessibleWidget {
public:
    explicit AccessibleGroup(QGroupBox* group);

    QString text(QAccessible::Text t) const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override;

    // The widget a group box carries its fields on: a plain, unnamed widget.
    static bool isClient(const QObject* object);
};
