// The regulation window: the operator's inputs, the controller's results, the
// simulated valve, and the two timers that drive the controller.
#pragma once

#include "core/regulator.h"
#include "ui/NumberText.h"

#include <QWidget>

#include <memory>

class MovementAnnouncer;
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
    Q_DISABLE_COPY_MOVE(TFRegulacija)

    const regulation::TRegulatorState& state() const { return state_; }

    // Handlers, named after their component and event.
    void FormCreate();
    void RadioGroup1Click();
    void TimerRegulacijaTimer();
    void TimerRefreshTimer();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Names, descriptions and relations the layout cannot hold.
    void showForAssistiveTools();

    std::unique_ptr<Ui::TFRegulacija> ui_;
    TTimer* TimerRefresh;
    TTimer* TimerRegulacija;
    regulation::TRegulatorState state_;
    const NumberText numbers_;
    int shownPercent_ = -1; // none shown yet: the stored caption stands
    MovementAnnouncer* announcer_ = nullptr;
};
