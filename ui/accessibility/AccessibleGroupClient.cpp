/*
 * Passes on what QAccessibleWidget reports for the area inside a group box, minus the name and
 * label that come from the group.
 */
#include "ui/accessibility/AccessibleGroupClient.h"

#include <QWidget>

AccessibleGroupClient::AccessibleGroupClient(QWidget* client)
    : QAccessibleWidget(client, QAccessible::Client) {}

QString AccessibleGroupClient::text(QAccessible::Text t) const {
    if (t == QAccessible::Name)
        return widget()->accessibleName();
    return QAccessibleWidget::text(t);
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
AccessibleGroupClient::relations(QAccessible::Relation match) const {
    auto related = QAccessibleWidget::relations(match);
    // Only the parent's label goes; one from another widget, such as a buddy QLabel, stays.
    related.removeIf([this](const auto& relation) {
        return relation.second == QAccessible::Label &&
               relation.first->object() == widget()->parentWidget();
    });
    return related;
}
