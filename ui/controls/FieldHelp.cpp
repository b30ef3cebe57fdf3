/*
 * Finds the widget for each table entry by its object name and gives it one text as both tooltip
 * and accessible description. Nothing is remembered between calls, so the widgets must exist and
 * be named before apply() runs.
 */
#include "ui/controls/FieldHelp.h"

#include <QWidget>

namespace {

// Meaning, unit and range. Ranges are those of the inputs; the results'
// follow from them. A "." here is a decimal separator and nothing else.
struct Help {
    // Compared with the widget's objectName, case included; renaming a widget means changing it
    // here too.
    const char* name;
    const char* words;
};
const Help Helps[] = {
    {"SValue", "Set value, process unit, -20.0 to 120.0"},
    {"CValue", "Real (measured) value, process unit, -20.0 to 120.0"},
    {"Prop", "Proportional band Xp, process unit, 1.0 to 100.0"},
    {"Integ", "Integral time Ti, seconds, 0 to 8000; 0: no integral part"},
    {"Hod", "Actuator's time for the full travel, seconds, 1 to 250"},
    {"Korak", "Minimum step, percent of the full travel, 0 to 10"},
    {"RadioGroup1", "Type: Heating opens the valve when REAL is below SET, Drying closes it"},
    {"EDelta", "Error SET - REAL of the latest period, process unit, -140.0 to 140.0"},
    {"Ed_level",
     "Increment of the latest in-band period, in actuator steps; 500 steps are the full travel"},
    {"Ead_level", "Fraction of a step carried to the next period, in actuator steps, "
                  "more than -1 and less than 1"},
    {"EOutLevel", "Steps demanded and not yet issued, in actuator steps; "
                  "positive to open, negative to close"},
    {"ProgressBar1", "Valve position, percent of the full travel, 0 closed to 100 open"},
    {"Label13", "Valve position, percent of the full travel, 0 closed to 100 open"},
    {"LedOpen", "Red while the output OPEN drives the valve open; click to choose the colour"},
    {"LedClose", "Red while the output CLOSE drives the valve closed; click to choose the colour"},
};

} // namespace

void FieldHelp::apply(QWidget* form, const QString& decimalPoint) {
    for (const Help& help : Helps) {
        // The search goes through nested children as well, so a field inside a group box is found;
        // a name with no widget is passed over.
        if (auto* widget = form->findChild<QWidget*>(QLatin1String(help.name))) {
            // Numbers carry the separator the fields show them with.
            QString text = QString::fromUtf8(help.words);
            // With "," as the separator, "-20.0 to 120.0" becomes "-20,0 to 120,0"; an empty one
            // leaves the points as written.
            if (!decimalPoint.isEmpty())
                text.replace(u'.', decimalPoint);
            widget->setToolTip(text);
            widget->setAccessibleDescription(text);
        }
    }
}
