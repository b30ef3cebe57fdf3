// The client area of a group box as assistive tools see it: a plain filler
// without a name. Qt names an unnamed widget in a group box after the group
// and says the group labels it, so the group's caption would be read twice,
// once for the group and once for the area inside it.
#pragma once

#include <QAccessibleWidget>

class AccessibleGroupClient : public QAccessibleWidget {
public:
    explicit AccessibleGroupClient(QWidget* client);

    QString text(QAccessible::Text t) const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override;
};
