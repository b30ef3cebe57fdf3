// Holds back the value-change events of a fast-moving widget, such as the
// valve bar at the shortest travel time, to a rate a screen reader can speak:
// at most one per interval, and always one for the value it stopped at.
// Every other accessibility event passes unchanged. The widget itself still
// repaints on every change; only what reaches assistive tools is thinned out.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

class QAccessibleEvent;

class AccessibleThrottle : public QObject {
    Q_OBJECT

public:
    // ms between two value events of one widget: four a second.
    static constexpr int Interval = 250;

    // Thins out the value events of this widget from now until it is gone.
    static void hold(QObject* source);

    ~AccessibleThrottle() override;
    Q_DISABLE_COPY_MOVE(AccessibleThrottle)

private:
    struct Held {
        QElapsedTimer sent;         // since the last event passed on; invalid: none yet
        QTimer* trailing = nullptr; // passes the latest value on when the interval is over
    };

    explicit AccessibleThrottle(QObject* parent);
    static void update(QAccessibleEvent* event);
    static void pass(QAccessibleEvent* event);
    bool holdBack(QAccessibleEvent* event);
    void sendLatest(QObject* source);

    QHash<QObject*, Held> held_;
};
