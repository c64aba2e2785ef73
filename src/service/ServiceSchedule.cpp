#include "service/ServiceSchedule.h"

#include "core/ConfigStore.h"
#include "core/Globals.h"
#include "core/SettingValues.h"
#include "core/TextConversions.h"
#include "core/WallClock.h"
#include "platform/RaisedError.h"

#include <QtGlobal>

namespace limsbridge {

namespace {

const QString kSchedule = QStringLiteral("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\");

QString setting(const char* name) {
    if (!Config)
        throw RaisedError(91, QStringLiteral("Object variable or With block variable not set"));
    return Config->item(kSchedule + QLatin1String(name));
}

// Hours and minutes may carry a fraction, and may go past their unit (minute
// 75 of the hour is a quarter past the next). A value that is no number takes
// the value the service settings show for it, and the replacement is logged:
// a schedule never stops for a typing error. Values beyond about 19 years are
// cut there, where date arithmetic still holds.
double number(const char* name) {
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
            return SettingValues::Number(kSchedule + QLatin1String(name), setting(name), entry.rule);
    throw RaisedError(5, QStringLiteral("Invalid procedure call or argument"));
}

} // namespace

// Schedules are wall-clock times: "00:01 every day" stays 00:01 across a
// daylight-saving change of the process's zone.
QDateTime NextScheduledRun(const QDateTime& now, bool initial) {
    const QDateTime today(now.date(), QTime(0, 0));
    if (setting("HOURLY") == QLatin1String("YES")) {
        const QDateTime next =
            WallClock::AddMinutes(today, 60.0 * now.time().hour() + number("HOURLY_MINUTE"));
        return initial ? next : WallClock::AddMinutes(next, 60);
    }
    if (setting("MINUTELY") == QLatin1String("YES"))
        return initial ? now : WallClock::AddMinutes(now, number("MINUTELY_MINUTE"));
    const QDateTime next = WallClock::AddMinutes(today, number("DAILY_HOUR") * 60.0 + number("DAILY_MINUTE"));
    return initial ? next : QDateTime(next.date().addDays(1), next.time());
}

} // namespace limsbridge
