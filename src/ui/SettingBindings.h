// A dialog's settings as data: one row per control with its configuration
// key, how the stored text is loaded into the control and how the control is
// turned back into the stored text. A few generic binders load and collect
// the rows, so no dialog writes a load and apply pair per field; collecting
// writes nothing, and StoreSettings writes a whole set in one step, so an
// apply either changes every key or none.
#pragma once

#include <QString>

#include <span>
#include <utility>
#include <vector>

class QWidget;

namespace limsbridge {

class ConfigStore;

enum class BindingKind {
    //! A line edit or multi-line text: loaded as stored.
    Text,
    //! A line edit loaded trimmed.
    TrimmedText,
    //! A check box, or the first button of an option pair: on when the stored
    //! text equals onValue exactly (letter case counts).
    Switch,
    //! As Switch, but the stored text is compared in upper case with onValue.
    SwitchIgnoringCase,
};

struct SettingBinding {
    const char* key;
    //! The object name of the control; for a switch, the check box or the
    //! option meaning "on".
    const char* control;
    BindingKind kind = BindingKind::Text;
    //! For a switch: the stored text that means on, and the text written for on and off.
    const char* onValue = nullptr;
    const char* offValue = nullptr;
    //! For a switch made of two options, the option meaning "off".
    const char* offControl = nullptr;
    //! For texts: stored trimmed.
    bool trimOnApply = true;
};

using SettingValuesToStore = std::vector<std::pair<QString, QString>>;

//! Copies every key into its control.
void LoadSettingBindings(const ConfigStore& config, QWidget* dialog,
                         std::span<const SettingBinding> bindings);
//! Appends the stored form of every control to values; writes nothing.
void CollectSettingBindings(QWidget* dialog, std::span<const SettingBinding> bindings,
                            SettingValuesToStore& values);
//! Writes the values into the configuration store, all of them, in order.
//! Every key is checked first, so an unknown key changes nothing.
bool StoreSettings(ConfigStore& config, const SettingValuesToStore& values);

} // namespace limsbridge
