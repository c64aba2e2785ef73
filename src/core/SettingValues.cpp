#include "core/SettingValues.h"

#include "core/ConfigStore.h"
#include "core/Globals.h"
#include "core/JournalLine.h"
#include "core/TextConversions.h"
#include "core/TextLogger.h"

#include <QHash>

namespace limsbridge::SettingValues {

namespace {

QString numberText(double value) {
    return QString::number(value, 'g', 15);
}

// Some keys are read at every write; a value that stays wrong is told once
// until ForgetTold, which each import run calls at its start.
QHash<QString, QString>& told() {
    static QHash<QString, QString> keys;
    return keys;
}

QStringList& toldLines() {
    static QStringList lines;
    return lines;
}

bool alreadyTold(const QString& key, const QString& text) {
    const auto known = told().constFind(key);
    if (known != told().constEnd() && *known == text)
        return true;
    told().insert(key, text);
    return false;
}

void report(const QString& key, const QString& text, const QString& why, double used) {
    if (alreadyTold(key, text))
        return;
    const QString line = QStringLiteral("Setting ") + key + QStringLiteral(" holds '") + text +
                         QStringLiteral("', ") + why + QStringLiteral("; using ") + numberText(used) +
                         QStringLiteral(" instead.");
    toldLines() << line;
    if (Logger)
        Logger->WriteLog(line, 0);
    // A service goes on with the replacement, but someone has to correct the setting.
    JournalLine::WriteToJournal(JournalPriority::Warning, line);
}

} // namespace

double Number(const QString& key, const QString& text, const NumberRule& rule) {
    const std::optional<double> value =
        TextConversions::IsNumeric(text) ? TextConversions::ToDouble(text) : std::nullopt;
    if (!value) {
        report(key, text, QStringLiteral("which is no number"), rule.fallback);
        return rule.fallback;
    }
    const QString range =
        QStringLiteral("outside ") + numberText(rule.low) + QStringLiteral(" to ") + numberText(rule.high);
    if (*value < rule.low) {
        report(key, text, range, rule.belowLow);
        return rule.belowLow;
    }
    if (*value > rule.high) {
        report(key, text, range, rule.high);
        return rule.high;
    }
    return *value;
}

void ForgetTold() {
    told().clear();
    toldLines().clear();
}

QStringList Told() {
    return toldLines();
}

double Number(const ConfigStore& settings, const QString& key, const NumberRule& rule) {
    return Number(key, settings.item(key), rule);
}

} // namespace limsbridge::SettingValues
