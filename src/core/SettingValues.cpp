/*
 * Turns a key's text into a number under a NumberRule. Text that is no number becomes the
 * fallback, a number below the range becomes belowLow, and one above it becomes high. Each
 * replacement goes through SettingReports, which keeps the last text told for each key.
 */
#include "core/SettingValues.h"

#include "core/ConfigStore.h"
#include "core/JournalLine.h"
#include "core/Services.h"
#include "core/TextConversions.h"

namespace limsbridge {

namespace {
QString numberText(double value) {
    return QString::number(value, 'g', 15);
}
} // namespace

// A key is told again as soon as its text differs from the one remembered. For example, 'abc' then
// 'xyz' then 'abc' for the same key gives three lines.
void SettingReports::report(const QString& key, const QString& text, const QString& why, double used) {
    const auto known = m_keys.constFind(key);
    if (known != m_keys.constEnd() && *known == text)
        return;
    m_keys.insert(key, text);
    const QString line = QStringLiteral("Setting ") + key + QStringLiteral(" holds '") + text +
                         QStringLiteral("', ") + why + QStringLiteral("; using ") + numberText(used) +
                         QStringLiteral(" instead.");
    m_lines << line;
    m_services.log(line, 0);
    // A service goes on with the replacement, but someone has to correct the setting.
    m_services.tellJournal(JournalPriority::Warning, line);
}

void SettingReports::forget() {
    m_keys.clear();
    m_lines.clear();
}

namespace SettingValues {

// With fallback 5, low 1, high 60 and belowLow 1: 'x' gives 5, '0' gives 1, '90' gives 60, and
// '30' passes as 30, with no line told.
double Number(const QString& key, const QString& text, const NumberRule& rule, SettingReports& reports) {
    const std::optional<double> value =
        TextConversions::IsNumeric(text) ? TextConversions::ToDouble(text) : std::nullopt;
    if (!value) {
        reports.report(key, text, QStringLiteral("which is no number"), rule.fallback);
        return rule.fallback;
    }
    const QString range =
        QStringLiteral("outside ") + numberText(rule.low) + QStringLiteral(" to ") + numberText(rule.high);
    if (*value < rule.low) {
        reports.report(key, text, range, rule.belowLow);
        return rule.belowLow;
    }
    if (*value > rule.high) {
        reports.report(key, text, range, rule.high);
        return rule.high;
    }
    return *value;
}

double Number(const ConfigStore& settings, const QString& key, const NumberRule& rule,
              SettingReports& reports) {
    return Number(key, settings.item(key), rule, reports);
}

} // namespace SettingValues
} // namespace limsbridge
