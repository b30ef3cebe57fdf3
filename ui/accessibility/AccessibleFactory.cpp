#include "ui/accessibility/AccessibleFactory.h"

#include "ui/accessibility/AccessibleGroup.h"
#include "ui/accessibility/AccessibleGroupClient.h"
#include "ui/accessibility/MovementAnnouncer.h"

#include <QAccessibleWidget>
#include <QGroupBox>

namespace {

// Qt asks once for every class of an object's hierarchy, most derived first,
// and takes the first interface a factory gives.
QAccessibleInterface* create(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // A plain top-level widget is a client area to Qt: a filler, whose title
    // no screen reader announces as a window's.
    if (className == QLatin1String("TFRegulacija"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (auto* group = qobject_cast<QGroupBox*>(widget);
        group && className == QLatin1String("QGroupBox"))
        return new AccessibleGroup(group);
    if (className != QLatin1String("QWidget"))
        return nullptr;
    // The unnamed widget that carries a group box's fields below its caption.
    if (AccessibleGroup::isClient(object))
        return new AccessibleGroupClient(widget);
    // What the valve does, told without taking the focus.
    if (object->objectName() == QLatin1String(MovementAnnouncer::NoticeName))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    return nullptr;
}

} // namespace

void AccessibleFactory::install() {
    static const bool Installed = (QAccessible::installFactory(create), true);
    (void)Installed;
}
