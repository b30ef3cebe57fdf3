#include "ui/accessibility/AccessibleThrottle.h"

#include <QAccessible>
#include <QApplication>

namespace {
// Qt's update handler is a plain function: it finds its throttle here, the
// one the application object owns, or none.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
AccessibleThrottle* instance = nullptr;
} // namespace

AccessibleThrottle::AccessibleThrottle(QObject* parent) : QObject(parent) {
    QAccessible::installUpdateHandler(&AccessibleThrottle::update);
}

AccessibleThrottle::~AccessibleThrottle() {
    // Gone with the application object; events after it go straight on.
    QAccessible::installUpdateHandler(nullptr);
    instance = nullptr;
}

void AccessibleThrottle::hold(QObject* source) {
    if (!instance)
        instance = new AccessibleThrottle(qApp);
    if (instance->held_.contains(source))
        return;
    auto* trailing = new QTimer(instance);
    trailing->setSingleShot(true);
    connect(trailing, &QTimer::timeout, instance, [source] { instance->sendLatest(source); });
    instance->held_.insert(source, Held{QElapsedTimer(), trailing});
    connect(source, &QObject::destroyed, instance, [source] {
        delete instance->held_.value(source).trailing;
        instance->held_.remove(source);
    });
}

void AccessibleThrottle::update(QAccessibleEvent* event) {
    // Without an assistive tool nothing would be sent: the cheapest way out,
    // taken on every refresh tick that moves the bar.
    if (!QAccessible::isActive() || (instance && instance->holdBack(event)))
        return;
    pass(event);
}

void AccessibleThrottle::pass(QAccessibleEvent* event) {
    // Qt sends an event on to the platform only when no handler is installed:
    // step aside for the one event. Qt's own work on the event before the
    // handler (for table models alone) would be done twice; the window has none.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&AccessibleThrottle::update);
}

bool AccessibleThrottle::holdBack(QAccessibleEvent* event) {
    if (event->type() != QAccessible::ValueChanged)
        return false;
    const auto found = held_.find(event->object());
    if (found == held_.end())
        return false;
    Held& held = found.value();
    if (held.trailing->isActive())
        return true; // the latest value goes when the Interval is over
    if (!held.sent.isValid() || held.sent.elapsed() >= Interval) {
        held.sent.start();
        return false;
    }
    held.trailing->start(Interval - int(held.sent.elapsed()));
    return true;
}

void AccessibleThrottle::sendLatest(QObject* source) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(source);
    if (!face || !face->valueInterface())
        return;
    held_[source].sent.start();
    QAccessibleValueChangeEvent event(face, face->valueInterface()->currentValue());
    if (QAccessible::isActive())
        pass(&event);
}
