#include "service/ServiceSchedule.h"

#include "core/ConfigStore.h"
#include "core/SettingValues.h"
#include "core/TextConversions.h"
#include "core/WallClock.h"
#include "platform/RaisedError.h"

#include <QtGlobal>

namespace limsbridge {

namespace {

const QString kSchedule = QStringLiteral("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\");

QString setting(const ConfigStore& settings, const char* name) {
    return settings.item(kSchedule + QLatin1String(name));
}

// Hours and minutes may carry a fraction, and may go past their unit (minute
// 75 of the hour is a quarter past the next). A value that is no number takes
// the value the service settings show for it, and the replacement is logged:
// a schedule never stops for a typing error. Values beyond about 19 years are
// cut there, where date arithmetic still holds.
double number(const ConfigStore& settings, SettingReports& reports, const char* name) {
    struct Entry {
        const char* name;
        NumberRule rule;
    };
    constexpr double kFar = 1e7;
    static constexpr Entry kRules[] = {
        {"DAILY_HOUR", {0, -kFar / 60, kFar / 60, -kFar / 60}},
        {"DAILY_MINUTE", {1, -kFar, kFar, -kFar}},
        {"HOURLY_MINUTE", {1, -kFar, kFar, -kFar}},
        {"MINUTELY_MINUTE", {10, -kFar, kFar, -kFar}},
    };
    for (const Entry& entry : kRules)
        if (qstrcmp(entry.name, name) == 0)
            return SettingValues::Number(kSchedule + QLatin1String(name), setting(settings, name), entry.rule,
                                         reports);
    throw RaisedError(5, QStringLiteral("Invalid procedure call or argument"));
}

} // namespace

// Schedules are wall-clock times: "00:01 every day" stays 00:01 across a
// daylight-saving change of the process's zone.
QDateTime NextScheduledRun(const ConfigStore& settings, SettingReports& reports, const QDateTime& now,
                           bool initial) {
    const QDateTime today(now.date(), QTime(0, 0));
    if (setting(settings, "HOURLY") == QLatin1String("YES")) {
        const QDateTime next = WallClock::AddMinutes(today, 60.0 * now.time().hour() +
                                                                number(settings, reports, "HOURLY_MINUTE"));
        return initial ? next : WallClock::AddMinutes(next, 60);
    }
    if (setting(settings, "MINUTELY") == QLatin1String("YES"))
        return initial ? now : WallClock::AddMinutes(now, number(settings, reports, "MINUTELY_MINUTE"));
    const QDateTime next = WallClock::AddMinutes(today, number(settings, reports, "DAILY_HOUR") * 60.0 +
                                                            number(settings, reports, "DAILY_MINUTE"));
    return initial ? next : QDateTime(next.date().addDays(1), next.time());
}

} // namespace limsbridge
