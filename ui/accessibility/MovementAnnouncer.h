// Tells screen-reader users how the valve moves, as a sighted user sees it in
// the lamps and the bar: when it starts opening or closing, when it is driven
// fully open or closed, and where it stops. The messages follow the valve,
// not the pulses, and come at the pace AnnouncementPacer sets.
//
// Orca speaks no change of name, state or value of an object without focus,
// which the lamps and the bar are while the user works in the inputs. It does
// speak an object of the notification role that becomes showing: the
// announcer keeps such objects, of no size and never focused, names one with
// the message and says it is shown. Nothing is drawn.
//
// Orca reads the name when it comes to the event, which may be seconds later
// while it works through the window's other events, and drops an event when a
// later one of the same kind from the same object waits behind it. Each
// message therefore has an object of its own, taken in turn from a few: one is
// named anew only after Notices × the pacer's gap. While more than 50 events
// wait for it, Orca 43 drops those of objects without focus, these included;
// the pacer keeps the window's own share of them small.
#pragma once

#include "core/regulator.h"
#include "ui/accessibility/AnnouncementPacer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

class QTimer;
class QWidget;

class MovementAnnouncer : public QObject {
    Q_OBJECT

public:
    // The notice's object name, by which the accessible factory gives it its
    // role.
    static constexpr const char* NoticeName = "MovementNotice";
    // Objects taken in turn: 10 s before one carries another message.
    static constexpr std::size_t Notices = 5;

    // `open` and `close` are the captions of the window's two lamps.
    MovementAnnouncer(QWidget* window, QString open, QString close);

    // After every actuator tick, with the percentage the window shows.
    void follow(const regulation::TRegulatorState& state, int percent);

    // The message for the valve's movement on a tick that took it from
    // `from` to the state's position: moving, or standing at `percent`.
    static QString message(const regulation::TRegulatorState& state, unsigned from, int percent,
                           const QString& open, const QString& close);

signals:
    // A message handed to assistive tools; the window announces it on
    // Windows.
    void told(const QString& message);

private:
    void tell(const std::optional<std::string>& message);
    void waitForGap();

    std::array<QWidget*, Notices> notices_{};
    std::size_t next_ = 0;
    QTimer* wait_;
    QElapsedTimer clock_;
    AnnouncementPacer pacer_;
    QString open_;
    QString close_;
    unsigned position_ = 0;
    // What the latest message was made from: the direction of the tick's
    // step, the forced states, and the percentage where the valve stands.
    struct Movement {
        int direction;
        bool forceOpen;
        bool forceClose;
        int standingAt;
        bool operator==(const Movement& other) const {
            return direction == other.direction && forceOpen == other.forceOpen &&
                   forceClose == other.forceClose && standingAt == other.standingAt;
        }
    };
    std::optional<Movement> movement_;
};
