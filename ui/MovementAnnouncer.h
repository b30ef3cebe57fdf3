// Tells screen-reader users how the valve moves, as a sighted user sees it in
// the lamps and the bar: when it starts opening or closing, when it is driven
// fully open or closed, and where it stops. The messages follow the valve,
// not the pulses, and come at the pace AnnouncementPacer sets.
//
// Orca speaks no change of name, state or value of an object without focus,
// which the lamps and the bar are while the user works in the inputs. It does
// speak an object of the notification role that becomes showing: the
// announcer keeps such an object, of no size and never focused, names it with
// the message and says it is shown. Nothing is drawn.
#pragma once

#include "core/regulator.h"
#include "ui/AnnouncementPacer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTimer;
class QWidget;

class MovementAnnouncer : public QObject {
    Q_OBJECT

public:
    // The notice's object name, by which the accessible factory gives it its
    // role.
    static constexpr const char* NoticeName = "MovementNotice";

    // `open` and `close` are the captions of the window's two lamps.
    MovementAnnouncer(QWidget* window, QString open, QString close);

    // After every actuator tick, with the percentage the window shows.
    void follow(const regulation::TRegulatorState& state, int percent);

    // The message for the valve's movement on a tick that took it from
    // `from` to the state's position: moving, or standing at `percent`.
    static QString message(const regulation::TRegulatorState& state, unsigned from, int percent,
                           const QString& open, const QString& close);

signals:
    // A message handed to assistive tools.
    void told(const QString& message);

private:
    void tell(const std::optional<std::string>& message);
    void waitForGap();

    QWidget* notice_;
    QTimer* wait_;
    QElapsedTimer clock_;
    AnnouncementPacer pacer_;
    QString open_;
    QString close_;
    unsigned position_ = 0;
};
