#include "ui/AccessibleFactory.h"

#include "ui/AccessibleGroupClient.h"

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
    // The unnamed widget that carries a group box's fields below its caption.
    if (className == QLatin1String("QWidget") &&
        object->metaObject() == &QWidget::staticMetaObject &&
        qobject_cast<QGroupBox*>(object->parent()))
        return new AccessibleGroupClient(widget);
    return nullptr;
}

} // namespace

void AccessibleFactory::install() {
    static const bool Installed = (QAccessible::installFactory(create), true);
    (void)Installed;
}
