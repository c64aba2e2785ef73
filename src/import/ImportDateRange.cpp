/*
 * Decides an import's default start and end and stores them in a RunDates object. The gatherer
 * overloads only fetch the last-run object and collector facts, then defer to the overloads that
 * take them. The checks come in a fixed order. First the indirect-type setting switches the local
 * routine to UTC. Then scheduled runs use the configured default last run, a HIDE_UI of exactly
 * "TRUE" uses the two fixed dates, and otherwise the run's date-range question is asked.
 */
#include "import/ImportDateRange.h"

#include "import/DateRangeQuestion.h"
#include "import/RunContext.h"

#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/DateText.h"
#include "core/ServerClock.h"
#include "core/TextConversions.h"
#include "core/WallClock.h"
#include "plantdb/RunDates.h"
#include "plantdb/VariableGatherer.h"
#include "platform/RaisedError.h"

namespace limsbridge {

namespace {

const QString kIndirectType = QStringLiteral("ZURIVARU\\G2_INDIRECT_TYPE");
const QString kDefaultLastRun = QStringLiteral("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN");
const QString kHideUi = QStringLiteral("OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI");
const QString kFixStart = QStringLiteral("OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE");
const QString kFixEnd = QStringLiteral("OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE");

[[noreturn]] void typeMismatch() {
    throw RaisedError(13, QStringLiteral("Type mismatch"));
}

// A date setting read the way the system reads dates: month first, with "/"
// or "-" between the parts (the stored defaults use "MM-dd-yyyy HH:mm:ss"),
// or ISO text.
QDateTime configDate(const RunContext& run, const QString& key) {
    const QString text = run.settings().item(key).trimmed();
    TextLogger* log = &run.services().logger();
    QDateTime date = DateText::Read(text, log);
    if (!date.isValid())
        date = DateText::Read(QString(text).replace(QLatin1Char('-'), QLatin1Char('/')), log);
    if (!date.isValid())
        typeMismatch();
    return date;
}

// A Boolean setting: "TRUE" or "FALSE" in any case, or a number (not 0 = true).
bool configBoolean(const ConfigStore& settings, const QString& key) {
    // " True " gives true, "0" false and "2.5" true; "yes" raises error 13.
    const QString text = settings.item(key).trimmed();
    if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return false;
    if (const auto number = TextConversions::ToDouble(text))
        return *number != 0;
    typeMismatch();
}

bool dialogSwitchedOff(const ConfigStore& settings) {
    // Compared untrimmed and case-sensitively, unlike configBoolean, so "true" or "1" leave the
    // dialog on.
    return settings.item(kHideUi) == QLatin1String("TRUE");
}

RunDates& lastRunOf(VariableGatherer& gatherer) {
    // A gatherer without a last-run object raises error 91 before any setting is read.
    if (!gatherer.LookupLastRun)
        throw RaisedError(91, QStringLiteral("Object variable or With block variable not set"));
    return *gatherer.LookupLastRun;
}

ImportDateRangeCollector collectorOf(const VariableGatherer& gatherer) {
    return {gatherer.CollectorTimeZoneID(), gatherer.CollectorTimeZoneOffset(),
            gatherer.InterfaceTimezoneOffset()};
}

bool takeDialogAnswer(const RunContext& run, RunDates& lastRun, const DateRangeAnswer& answer) {
    // A cancelled answer leaves the last-run defaults as they were.
    if (answer.WasCancelled) {
        run.logActivity(QStringLiteral("Import cancelled by user."), 0);
        return false;
    }
    lastRun.setDefaultStart(answer.start);
    lastRun.setDefaultEnd(answer.end);
    run.logActivity("Date Range selected : from " + DateText::Activity(answer.start) + " to " +
                        DateText::Activity(answer.end),
                    0);
    return true;
}

void takeFixedDates(const RunContext& run, RunDates& lastRun) {
    // Both dates are read before either is stored, so a bad end date raises with the start
    // unchanged.
    const QDateTime start = configDate(run, kFixStart);
    const QDateTime end = configDate(run, kFixEnd);
    lastRun.setDefaultStart(start);
    lastRun.setDefaultEnd(end);
}

} // namespace

bool ChooseImportDateRange(RunContext& run, VariableGatherer& gatherer) {
    return ChooseImportDateRange(run, lastRunOf(gatherer), collectorOf(gatherer));
}

bool ChooseImportDateRangeUtc(RunContext& run, VariableGatherer& gatherer) {
    return ChooseImportDateRangeUtc(run, lastRunOf(gatherer), collectorOf(gatherer));
}

bool ChooseImportDateRange(RunContext& run, RunDates& lastRun, const ImportDateRangeCollector& collector) {
    // Checked first, so a collector of the indirect type takes the UTC route even when the run is
    // scheduled.
    if (configBoolean(run.settings(), kIndirectType))
        return ChooseImportDateRangeUtc(run, lastRun, collector);

    if (run.scheduled()) {
        const QDateTime start = configDate(run, kDefaultLastRun);
        lastRun.setDefaultStart(start);
        // This computer's clock, not the server clock.
        lastRun.setDefaultEnd(Clock::now());
        return true;
    }
    // Only interactive runs get here, so a scheduled run never looks at HIDE_UI.
    if (dialogSwitchedOff(run.settings())) {
        takeFixedDates(run, lastRun);
        return true;
    }
    run.logActivity(QStringLiteral("Waiting for user to select import date range ..."), 0);
    return takeDialogAnswer(run, lastRun, run.dateRangeQuestion().AskDateRange());
}

bool ChooseImportDateRangeUtc(RunContext& run, RunDates& lastRun, const ImportDateRangeCollector& collector) {
    if (run.scheduled()) {
        // The configured default is taken as collector-local time: an offset of 60 turns 08:00
        // into 07:00 UTC.
        const QDateTime start =
            WallClock::AddMinutes(configDate(run, kDefaultLastRun), -collector.collectorOffset);
        const QDateTime server = run.serverClock().now();
        // The server clock is cut to its hour, then shifted by this computer's offset: 14:35 with
        // offset 120 becomes 14:00, then 12:00 UTC.
        const QDateTime wholeHour(server.date(), QTime(server.time().hour(), 0));
        const QDateTime end = WallClock::AddMinutes(wholeHour, -collector.interfaceOffset);
        lastRun.setDefaultStart(start);
        lastRun.setDefaultEnd(end);
        run.log("NT Service UTC Dates from: " + DateText::General(start) + " to " + DateText::General(end),
                5);
        return true;
    }
    if (dialogSwitchedOff(run.settings())) {
        takeFixedDates(run, lastRun);
        return true;
    }
    // Interactive runs with the dialog on wait here until the question is answered.
    run.logActivity(QStringLiteral("Waiting for user to select import date range ..."), 0);
    return takeDialogAnswer(
        run, lastRun,
        run.dateRangeQuestion().AskDateRangeUtc(collector.timeZoneId, collector.collectorOffset,
                                                collector.interfaceOffset, run.serverClock()));
}

} // namespace limsbridge
