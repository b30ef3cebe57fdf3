#include "ui/accessibility/MovementAnnouncer.h"

#include <QAccessible>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

QString stoppedAt(int percent) {
    return QStringLiteral("Valve stopped at %1 %").arg(percent);
}

} // namespace

MovementAnnouncer::MovementAnnouncer(QWidget* window, QString open, QString close)
    : QObject(window), wait_(new QTimer(this)), pacer_(stoppedAt(0).toStdString()),
      open_(std::move(open)), close_(std::move(close)) {
    for (QWidget*& notice : notices_) {
        notice = new QWidget(window);
        notice->setObjectName(QLatin1String(NoticeName));
        // Shown with the window, so that it counts as showing, but of no
        // size: it draws nothing and catches no click. Without a focus policy
        // it is never in the tab chain.
        notice->setFixedSize(0, 0);
        notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    wait_->setSingleShot(true);
    wait_->setTimerType(Qt::PreciseTimer);
    connect(wait_, &QTimer::timeout, this, [this] {
        tell(pacer_.due(clock_.elapsed()));
        waitForGap();
    });
    clock_.start();
}

QString MovementAnnouncer::message(const regulation::TRegulatorState& state, unsigned from,
                                   int percent, const QString& open, const QString& close) {
    if (state.Position > from)
        return open + (state.ForceOpen ? QStringLiteral(": valve driven fully open")
                                       : QStringLiteral(": valve opening"));
    if (state.Position < from)
        return close + (state.ForceClose ? QStringLiteral(": valve driven fully closed")
                                         : QStringLiteral(": valve closing"));
    // An output on at an end stop moves nothing: the valve stands.
    return stoppedAt(percent);
}

void MovementAnnouncer::follow(const regulation::TRegulatorState& state, int percent) {
    // The message depends on these alone. Most ticks repeat the one before,
    // 500 a second at the shortest travel, and a repeated message changes
    // nothing: none is built for them.
    const int direction = int(state.Position > position_) - int(state.Position < position_);
    const Movement movement{direction, state.ForceOpen, state.ForceClose,
                            direction == 0 ? percent : -1};
    const unsigned from = position_;
    position_ = state.Position;
    if (movement == movement_)
        return;
    movement_ = movement;
    const QString now = message(state, from, percent, open_, close_);
    tell(pacer_.change(now.toStdString(), clock_.elapsed()));
    waitForGap();
}

void MovementAnnouncer::waitForGap() {
    const auto at = pacer_.dueAt();
    if (!at) {
        wait_->stop();
        return;
    }
    if (!wait_->isActive())
        wait_->start(int(std::max<std::int64_t>(0, *at - clock_.elapsed())));
}

void MovementAnnouncer::tell(const std::optional<std::string>& message) {
    if (!message)
        return;
    const QString text = QString::fromStdString(*message);
    QWidget* notice = notices_.at(next_);
    next_ = (next_ + 1) % notices_.size();
    notice->setAccessibleName(text);
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    emit told(text);
}
