// Numbers read from configuration keys at the moment they are used (the
// scheduler's times, the reconnection settings, the start-date shift). A key
// that holds no number, or a number out of its range, must neither stop the
// work nor pass unnoticed: it is replaced by the key's fallback or its nearest
// bound, and a log line names the key, the value found and the value used
// (once per import run for a value that stays the same, since some keys are
// read at every write).
#pragma once

#include <QString>
#include <QStringList>

namespace limsbridge {

class ConfigStore;

//! What a numeric key may hold and what replaces a value it may not.
struct NumberRule {
    //! Used when the text is no number.
    double fallback = 0;
    double low = 0;
    double high = 0;
    //! Used for a number below `low` (often `low` itself).
    double belowLow = 0;
};

namespace SettingValues {

//! The number of `text` under the rule; `key` and `text` are named in the log
//! line written when the rule had to replace the value.
double Number(const QString& key, const QString& text, const NumberRule& rule);

//! Forgets which replacements were told, so that the next ones are told
//! again; each import run starts with it.
void ForgetTold();

//! The lines told since ForgetTold, one per replaced value, in order
//! ("Setting <key> holds '<text>', <why>; using <value> instead.").
QStringList Told();

//! The same for the key's value in the settings.
double Number(const ConfigStore& settings, const QString& key, const NumberRule& rule);

} // namespace SettingValues
} // namespace limsbridge
