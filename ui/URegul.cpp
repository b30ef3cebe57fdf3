#include "ui/URegul.h"

#include "ui/FaultReport.h"
#include "ui/accessibility/AccessibleFactory.h"
#include "ui/accessibility/AccessibleThrottle.h"
#include "ui/accessibility/MovementAnnouncer.h"
#include "ui/clock/TTimer.h"
#include "ui/controls/FieldHelp.h"
#include "ui/controls/OpaqueBackdrop.h"
#include "ui_URegul.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QEvent>
#include <QLocale>

// Windows screen readers hear the valve's movement through an announcement,
// which Qt has from 6.8 on.
#if defined(Q_OS_WIN) && QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#error "Qt 6.8 or later is needed on Windows"
#endif

namespace {

// Lamp colours: red for an active output, the style's default otherwise.
const QColor clRed(255, 0, 0);
const QColor clDefault; // invalid: painted in the style's button colour

// A lamp's name for assistive tools carries its output's state, so that a
// change raises a name change and reading the row of lamps tells the state.
QStringView lampState(bool active) {
    return active ? u", active" : u", idle";
}
QString lampName(const QLabel* caption, bool active) {
    QString name = caption->text();
    name += lampState(active);
    return name;
}

// A lamp shows its output's state in colour and tells it to assistive tools.
// The colour does not tell what the name says: the operator may have picked
// red for an idle lamp. The name is set only when it changes, since a new
// name is an event for every assistive tool listening; the lamp itself
// leaves an unchanged colour alone.
void showLamp(TColorButton* lamp, const QLabel* caption, bool active) {
    lamp->setButtonColor(active ? clRed : clDefault);
    if (!lamp->accessibleName().endsWith(lampState(active)))
        lamp->setAccessibleName(lampName(caption, active));
}

// The result fields are only written, and only when their text changes.
void showText(QLineEdit* field, const std::string& number) {
    const QString text = QString::fromStdString(number);
    if (field->text() != text)
        field->setText(text);
}

// The actuator's tick in ms for a full travel of `travel` seconds: 500 steps
// take the travel, so one step takes travel / 500 s, which is travel x 2 ms.
int refreshInterval(int travel) {
    return travel * 2;
}

TTimer* newTimer(QObject* parent, const char* name, int interval) {
    auto* timer = new TTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    return timer;
}

} // namespace

TFRegulacija::TFRegulacija(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TFRegulacija>()),
      // Created disabled. The refresh interval is replaced before its first
      // start; the regulation period is one second for good.
      TimerRefresh(newTimer(this, "TimerRefresh", 2)),
      TimerRegulacija(newTimer(this, "TimerRegulacija", 1000)),
      numbers_(QLocale::system().decimalPoint().toStdString()) {
    AccessibleFactory::install();
    ui_->setupUi(this);
    // One size (URegul.ui): no maximise button, which could only do nothing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    for (TFloatSpinEdit* input : {ui_->SValue, ui_->CValue, ui_->Prop})
        input->setNumberText(numbers_);
    // Designer keeps a top-level window's position out of the generated code.
    move(249, 120);
    // Captions size themselves to their text in the user's font.
    for (QLabel* label : findChildren<QLabel*>())
        label->adjustSize();
    // The percentage label is as wide as its widest text from the start, and
    // its size is fixed, so that a new text does not ask its group to lay out
    // again (a posted event, and a write to wake the event loop, a hundred
    // times a second at the shortest travel). It and the bar paint their own
    // background (the label's once it is shown, in the colour the group
    // shows beneath it), so that a new position repaints them alone, not the
    // group's frame beneath them.
    ui_->Label13->setFixedSize(
        ui_->Label13->fontMetrics().horizontalAdvance(QStringLiteral("100 %")),
        ui_->Label13->height());
    ui_->ProgressBar1->setAutoFillBackground(true);
    // The bar writes its percentage in the locale's digits; the window writes
    // every number in Latin ones.
    ui_->ProgressBar1->setLocale(QLocale::c());
    // The two lamps' choosers may be open at once: each says whose it is.
    ui_->LedOpen->setChooserTitle(ui_->Label7->text() + QStringLiteral(" lamp colour"));
    ui_->LedClose->setChooserTitle(ui_->Label12->text() + QStringLiteral(" lamp colour"));
    showForAssistiveTools();

    connect(ui_->RadioGroup1, &TRadioGroup::Click, this, &TFRegulacija::RadioGroup1Click);
    connect(TimerRegulacija, &TTimer::timeout, this, &TFRegulacija::TimerRegulacijaTimer);
    connect(TimerRefresh, &TTimer::timeout, this, &TFRegulacija::TimerRefreshTimer);

    FormCreate();
}

TFRegulacija::~TFRegulacija() = default;

void TFRegulacija::showForAssistiveTools() {
    FieldHelp::apply(this, QString::fromStdString(numbers_.decimalPoint()));
    ui_->LedOpen->setAccessibleName(lampName(ui_->Label7, false));
    ui_->LedClose->setAccessibleName(lampName(ui_->Label12, false));
    // The percentage repeats the bar's value. It labels the bar, with the
    // bar's own name, so that the one number is read once, with that name;
    // a fixed name also keeps its every new text off the accessibility bus.
    ui_->Label13->setAccessibleName(ui_->ProgressBar1->accessibleName());
    ui_->Label13->setBuddy(ui_->ProgressBar1);
    // At the shortest travel the bar moves a hundred times a second; a screen
    // reader falls behind and drops what the user does meanwhile.
    AccessibleThrottle::hold(ui_->ProgressBar1);
    announcer_ = new MovementAnnouncer(this, ui_->Label7->text(), ui_->Label12->text());
#ifdef Q_OS_WIN
    // Windows screen readers hear the announcer through UI Automation: Qt's
    // bridge raises an announcement as a notification event from the
    // object's own provider, which NVDA and Narrator speak wherever the
    // focus rests. From the window rather than the bar: the message tells
    // what the lamps show as well as the bar, and the window's element
    // stands for the native window, which a screen reader looks for before
    // it speaks. Polite, which Qt raises as NotificationProcessing_All:
    // the message being spoken is not cut off, and a reader queues every
    // one. The pacer's gap is longer than its longest message takes to say
    // at a slow rate, so the queue holds none but the one being said.
    //
    // Linux keeps the notices alone: Debian 12's Qt 6.4 has no announcement,
    // one code serves Debian 12 and 13, and an announcement beside the
    // notice could have Orca on 13 say each message twice.
    connect(announcer_, &MovementAnnouncer::told, this, [this](const QString& message) {
        QAccessibleAnnouncementEvent announcement(this, message);
        announcement.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
        QAccessible::updateAccessibility(&announcement);
    });
#endif
    // Qt's accessible spin boxes read their step from a property of this
    // name, which no spin box has: the step would be told as 0.
    for (QAbstractSpinBox* spin : findChildren<QAbstractSpinBox*>())
        spin->setProperty("stepSize", spin->property("singleStep"));
}

void TFRegulacija::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    OpaqueBackdrop::apply(ui_->Label13);
}

void TFRegulacija::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The group may now paint another colour beneath the percentage.
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) &&
        isVisible())
        OpaqueBackdrop::apply(ui_->Label13);
    // The window has one size, its least and largest (URegul.ui), which tells
    // a window manager not to offer maximising. One that maximises it all
    // the same, or a full screen, would only show the window in a corner of
    // empty space: it is put back to its own size, once the state change is
    // done.
    static constexpr Qt::WindowStates Filling = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (event->type() == QEvent::WindowStateChange && (windowState() & Filling))
        QMetaObject::invokeMethod(
            this, [this] { setWindowState(windowState() & ~Filling); }, Qt::QueuedConnection);
}

void TFRegulacija::FormCreate() {
    state_.Direction = +1;
    TimerRefresh->setInterval(refreshInterval(ui_->Hod->value()));
    TimerRefresh->start();
    TimerRegulacija->start();
}

void TFRegulacija::RadioGroup1Click() {
    // Only later increments change sense; the demand already built up stays.
    state_.Direction = ui_->RadioGroup1->itemIndex() == 0 ? +1 : -1;
}

void TFRegulacija::TimerRegulacijaTimer() {
    // Stopped while running, so the next period starts when this one ends.
    // A fault leaves it stopped: restarting is the last step.
    TimerRegulacija->stop();
    try {
        regulation::RegulationCycle(state_, ui_->SValue->value(), ui_->CValue->value(),
                                    ui_->Prop->value(), ui_->Integ->value());
    } catch (const regulation::ArithmeticFault& fault) {
        // The regulation stops with its timer; the actuator's ticks go on.
        reportFault(QString::fromUtf8(fault.what()));
        return;
    }
    showText(ui_->EOutLevel, NumberText::integer(state_.OutLevel));
    showText(ui_->EDelta, numbers_.fixed(state_.PrevDelta / 10.0, 1)); // tenths to process unit
    showText(ui_->Ead_level, numbers_.fixed(state_.ADLevel, 3));
    showText(ui_->Ed_level, numbers_.fixed(state_.DLevel, 3));
    TimerRegulacija->start();
}

void TFRegulacija::TimerRefreshTimer() {
    TimerRefresh->stop();
    // Travel is read again on every tick: a change applies from the next one.
    TimerRefresh->setInterval(refreshInterval(ui_->Hod->value()));
    const int percent = regulation::RefreshCycle(state_, ui_->Korak->value());
    showLamp(ui_->LedOpen, ui_->Label7, state_.Opening);
    showLamp(ui_->LedClose, ui_->Label12, state_.Closing);
    announcer_->follow(state_, percent);
    // The handler is part of the actuator's period, so the new position is
    // painted by the event loop, between the ticks, and asked for only once
    // the next period runs: asking posts an event that wakes the loop, a
    // write on Linux but a round trip to the wineserver under Wine (about
    // 60 us, 6 ms of a travel of one second). A progress bar would even
    // repaint itself at once.
    const bool moved = percent != shownPercent_;
    if (moved) {
        shownPercent_ = percent;
        ui_->Label13->setUpdatesEnabled(false);
        ui_->ProgressBar1->setUpdatesEnabled(false);
        ui_->Label13->setText(QString::number(percent) + QStringLiteral(" %"));
        ui_->ProgressBar1->setValue(percent);
    }
    TimerRefresh->start();
    if (moved) {
        ui_->Label13->setUpdatesEnabled(true);
        ui_->ProgressBar1->setUpdatesEnabled(true);
    }
}
