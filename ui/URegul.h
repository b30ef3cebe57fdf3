// The regulation window: the operator's inputs, the controller's results, the
// simulated valve, and the two timers that drive the controller.
#pragma once

#include "core/regulator.h"
#include "ui/NumberText.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class TTimer;
namespace Ui {
class TFRegulacija;
}

class TFRegulacija : public QWidget {
    Q_OBJECT

public:
    explicit TFRegulacija(QWidget* parent = nullptr);
    ~TFRegulacija() override;

    const regulation::TRegulatorState& state() const { return State; }

    // Handlers, named after their component and event.
    void FormCreate();
    void RadioGroup1Click();
    void TimerRegulacijaTimer();
    void TimerRefreshTimer();

private:
    std::unique_ptr<Ui::TFRegulacija> ui;
    TTimer* TimerRefresh;
    TTimer* TimerRegulacija;
    regulation::TRegulatorState State;
    const NumberText Numbers;
    int shownPercent = -1; // none shown yet: the stored caption stands
};
