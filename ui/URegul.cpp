#include "ui/URegul.h"

#include "ui/TTimer.h"
#include "ui_URegul.h"

#include <QLocale>

namespace {

// Lamp colours: red for an active output, the style's default otherwise.
const QColor clRed(255, 0, 0);
const QColor clDefault; // invalid: painted in the style's button colour

// A lamp shows its output's state in colour and tells it to assistive tools.
void showLamp(TColorButton* lamp, bool active) {
    const QColor& color = active ? clRed : clDefault;
    if (lamp->buttonColor() == color)
        return;
    lamp->setButtonColor(color);
    lamp->setAccessibleDescription(active ? QStringLiteral("active") : QStringLiteral("idle"));
}

// The result fields are only written, and only when their text changes.
void showText(QLineEdit* field, const QString& text) {
    if (field->text() != text)
        field->setText(text);
}

TTimer* newTimer(QObject* parent, const char* name, int interval) {
    auto* timer = new TTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    return timer;
}

} // namespace

TFRegulacija::TFRegulacija(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TFRegulacija>()),
      // Created disabled. The refresh interval is replaced before its first
      // start; the regulation period is one second for good.
      TimerRefresh(newTimer(this, "TimerRefresh", 2)),
      TimerRegulacija(newTimer(this, "TimerRegulacija", 1000)),
      Numbers(QLocale::system().decimalPoint()) {
    ui->setupUi(this);
    // Designer keeps a top-level window's position out of the generated code.
    move(249, 120);
    // Captions size themselves to their text in the user's font.
    for (QLabel* label : findChildren<QLabel*>())
        label->adjustSize();
    // The percentage label is as wide as its widest text from the start, and
    // it and the bar paint their own background, so that a new percentage
    // repaints the two alone, not the group beneath them.
    ui->Label13->setFixedWidth(
        ui->Label13->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
    ui->Label13->setAutoFillBackground(true);
    ui->ProgressBar1->setAutoFillBackground(true);

    connect(ui->RadioGroup1, &TRadioGroup::Click, this, &TFRegulacija::RadioGroup1Click);
    connect(TimerRegulacija, &TTimer::timeout, this, &TFRegulacija::TimerRegulacijaTimer);
    connect(TimerRefresh, &TTimer::timeout, this, &TFRegulacija::TimerRefreshTimer);

    FormCreate();
}

TFRegulacija::~TFRegulacija() = default;

void TFRegulacija::FormCreate() {
    State.Direction = +1;
    TimerRefresh->setInterval(ui->Hod->value() * 2); // ms: 500 steps take Travel seconds
    TimerRefresh->start();
    TimerRegulacija->start();
}

void TFRegulacija::RadioGroup1Click() {
    // Only later increments change sense; the demand already built up stays.
    State.Direction = ui->RadioGroup1->itemIndex() == 0 ? +1 : -1;
}

void TFRegulacija::TimerRegulacijaTimer() {
    // Stopped while running, so the next period starts when this one ends.
    // A fault leaves it stopped: restarting is the last step.
    TimerRegulacija->stop();
    regulation::RegulationCycle(State, ui->SValue->value(), ui->CValue->value(), ui->Prop->value(),
                                ui->Integ->value());
    showText(ui->EOutLevel, QString::number(State.OutLevel));
    showText(ui->EDelta, Numbers.fixed(State.PrevDelta / 10.0, 1)); // tenths to process unit
    showText(ui->Ead_level, Numbers.fixed(State.ADLevel, 3));
    showText(ui->Ed_level, Numbers.fixed(State.DLevel, 3));
    TimerRegulacija->start();
}

void TFRegulacija::TimerRefreshTimer() {
    TimerRefresh->stop();
    // Travel is read again on every tick: a change applies from the next one.
    TimerRefresh->setInterval(ui->Hod->value() * 2);
    const int percent = regulation::RefreshCycle(State, ui->Korak->value());
    showLamp(ui->LedOpen, State.Opening);
    showLamp(ui->LedClose, State.Closing);
    if (percent != shownPercent) {
        shownPercent = percent;
        ui->Label13->setText(QString::number(percent) + QStringLiteral(" %"));
        // A progress bar repaints itself at once when its value changes. The
        // tick's handler is part of the actuator's period, so the repaint is
        // left to the event loop, between the ticks.
        ui->ProgressBar1->setUpdatesEnabled(false);
        ui->ProgressBar1->setValue(percent);
        ui->ProgressBar1->setUpdatesEnabled(true);
    }
    TimerRefresh->start();
}
