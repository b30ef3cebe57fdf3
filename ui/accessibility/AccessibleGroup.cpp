/*
 * Names a group box and adds the fields it labels to what QAccessibleWidget reports, with isClient
 * picking out the child to skip.
 */
#include "ui/accessibility/AccessibleGroup.h"

#include <QGroupBox>

AccessibleGroup::AccessibleGroup(QGroupBox* group)
    : QAccessibleWidget(group, QAccessible::Grouping) {}

QString AccessibleGroup::text(QAccessible::Text t) const {
    // An accessible name set on the box wins over its caption.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return qobject_cast<QGroupBox*>(widget())->title();
    return QAccessibleWidget::text(t);
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
AccessibleGroup::relations(QAccessible::Relation match) const {
    auto related = QAccessibleWidget::relations(match);
    if (!(match & QAccessible::Labelled))
        return related;
    for (QWidget* child : widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || isClient(child))
            continue;
        if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(child))
            related.append({face, QAccessible::Labelled});
    }
    return related;
}

bool AccessibleGroup::isClient(const QObject* object) {
    // The exact meta-object is compared because qobject_cast would also accept subclasses of
    // QWidget, such as a QLabel placed in the box.
    return object->metaObject() == &QWidget::staticMetaObject &&
           qobject_cast<const QGroupBox*>(object->parent()) != nullptr;
}
