// The regulation window: the operator's inputs, the controller's results, the
// simulated valve, and the two timers that drive the controller.
//
// Its parts keep the names the window was designed with (in URegul.ui, and
// as the tests find them). What each one is, by its caption on screen:
//
//   Name                What it is
//   ------------------  -----------------------------------------------------
//   TFRegulacija        the window's class; FRegulacija the one window
//   SValue              SET, the set value, process unit
//   CValue              REAL, the real (measured) value, process unit
//   Prop                Prop, the proportional band Xp, process unit
//   Integ               Integ, the integral time Ti, s
//   Hod                 Travel, the actuator's time for the full travel, s
//   Korak               Step, the minimum step, % of the full travel
//   RadioGroup1         Type: Heating (item 0) or Drying (item 1)
//   EDelta              Delta, the error SET - REAL of the latest period
//   Ed_level            d_level, the increment of the latest in-band period
//   Ead_level           ad_level, the fraction of a step carried over
//   EOutLevel           OutLevel, the steps demanded and not yet issued
//   ProgressBar1        the valve position bar, 0 to 100 %
//   Label13             the percentage "N %" beside the bar
//   LedOpen, LedClose   the lamps OPEN and CLOSE; Label7, Label12 their captions
//   GroupBox1 to 4      the groups Value, Parameters, Result and View
//   Label1-6, 8-11      the captions of the inputs and results above
//   TimerRegulacija     the regulation period, 1 s: TimerRegulacijaTimer
//   TimerRefresh        the actuator's tick, 2 x Travel ms: TimerRefreshTimer
#pragma once

#include "core/regulator.h"
#include "text/NumberText.h"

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
    void showEvent(QShowEvent* event) override;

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
