// Numbers read from configuration keys at the moment they are used (the
// scheduler's times, the reconnection settings, the start-date shift). A key
// that holds no number, or a number out of its range, must neither stop the
// work nor pass unnoticed: it is replaced by the key's fallback or its nearest
// bound, and a log line names the key, the value found and the value used
// (once per import run for a value that stays the same, since some keys are
// read at every write).
#pragma once

#include <QHash>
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

class Services;

//! The replacements told so far: a value that stays wrong is told once, in
//! the log and (for the service) the journal, until forget(). An import run
//! has its own; so have the scheduler and the windows.
class SettingReports {
public:
    explicit SettingReports(const Services& services) : m_services(services) {}

    //! Tells the replacement unless the same text of the key was told already.
    void report(const QString& key, const QString& text, const QString& why, double used);
    //! Forgets what was told, so that the next replacements are told again.
    void forget();
    //! The lines told since forget(), one per replaced value, in order
    //! ("Setting <key> holds '<text>', <why>; using <value> instead.").
    const QStringList& told() const { return m_lines; }

private:
    const Services& m_services;
    QHash<QString, QString> m_keys;
    QStringList m_lines;
};

namespace SettingValues {

//! The number of `text` under the rule; `key` and `text` are named in the
//! line told when the rule had to replace the value.
double Number(const QString& key, const QString& text, const NumberRule& rule, SettingReports& reports);

//! The same for the key's value in the settings.
double Number(const ConfigStore& settings, const QString& key, const NumberRule& rule,
              SettingReports& reports);

} // namespace SettingValues
} // namespace limsbridge
