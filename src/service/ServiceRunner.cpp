#include "service/ServiceRunner.h"

#include "service/IntervalTimer.h"
#include "service/ServiceSchedule.h"
#include "service/ServiceStatusText.h"

#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/DateText.h"
#include "core/JournalLine.h"
#include "core/Services.h"
#include "core/TextConversions.h"
#include "core/TextLogger.h"
#include "platform/RaisedError.h"

#include <QCoreApplication>

#include <exception>

namespace limsbridge {

namespace {

constexpr qint32 kTickMilliseconds = 60000;
const QString kTimerId = QStringLiteral("NTService_Scheduler");

// Clears the busy flag however the tick ends.
class BusyFlag {
public:
    explicit BusyFlag(bool& busy) : m_busy(busy) { m_busy = true; }
    ~BusyFlag() { m_busy = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& m_busy;
};

} // namespace

ServiceRunner::ServiceRunner(Services& services, QObject* parent)
    : QObject(parent), m_services(services), m_scheduleReports(services),
      m_importRoutines(HeadlessServiceImportRoutines()) {
    // A schedule that cannot be read makes the first tick due, so that the
    // problem shows in the log at once and a corrected file is read there.
    const QDateTime now = Clock::now();
    if (!ComputeNextRun(true, now))
        m_nextRun = now;
}

ServiceRunner::~ServiceRunner() = default;

void ServiceRunner::setImportRoutines(ServiceImportRoutines routines) {
    m_importRoutines = std::move(routines);
}

void ServiceRunner::RunService() {
    if (!m_schedulerTimer) {
        m_schedulerTimer = std::make_unique<IntervalTimer>(m_services.logger(), this);
        m_schedulerTimer->setHWnd(this);
        m_schedulerTimer->setInterval(kTickMilliseconds);
        m_schedulerTimer->setId(kTimerId);
        connect(m_schedulerTimer.get(), &IntervalTimer::Timer, this, &ServiceRunner::onSchedulerTick);
    }
    // Ready before the first import, which may take long: the service
    // manager waits for this to finish starting the service.
    m_serviceManager.NotifyReady();
    const QDateTime now = Clock::now();
    if (now < m_nextRun)
        m_serviceManager.NotifyStatus(ServiceStatusText::Waiting(now, m_nextRun));
    onSchedulerTick();
    if (!m_stopRequested)
        m_schedulerTimer->setEnabled(true);
}

void ServiceRunner::onSchedulerTick() {
    // A tick that arrives while a run lets events through is dropped, not
    // queued: imports never overlap.
    if (m_busy)
        return;
    {
        BusyFlag busy(m_busy);
        bool scheduleReadable = true;
        const QDateTime now = Clock::now();
        if (RunIsDue(now, scheduleReadable)) {
            // The file is re-read even when the schedule could not be, since
            // only a new read can bring a corrected schedule in.
            const bool configurationRead = m_services.config().ReadConfig();
            if (configurationRead && scheduleReadable) {
                ApplyVerbosity();
                const bool testMode = ScheduledRunsAreTests();
                const ImportOutcome outcome = RunScheduledImport(testMode);
                writeLog("Going to Sleep mode. Will next wake up at : " + DateText::Activity(m_nextRun), 0);
                ReportImport(now, outcome, testMode);
            } else if (!configurationRead) {
                // The run is skipped; the next one reads the file again.
                ReportImport(
                    now,
                    ImportOutcome::Failure("Unable to read configuration at " + m_services.config().path()),
                    ScheduledRunsAreTests());
            }
        }
    }
    if (m_stopRequested)
        quitWhenBackInEventLoop();
}

void ServiceRunner::stopScheduler() {
    if (m_schedulerTimer)
        m_schedulerTimer->setEnabled(false);
}

void ServiceRunner::endWhenIdleRequested() {
    EndWhenIdle();
}

void ServiceRunner::EndWhenIdle(int signal) {
    if (!m_stopRequested)
        m_serviceManager.NotifyStopping();
    m_stopRequested = true;
    QString line = QStringLiteral("Service mode end requested");
    if (signal != 0)
        line += " (signal " + QString::number(signal) + ")";
    writeLog(line +
                 (m_busy ? QStringLiteral("; ending when the running import returns.") : QStringLiteral(".")),
             0);
    if (!m_busy)
        quitWhenBackInEventLoop();
}

bool ServiceRunner::ComputeNextRun(bool initial, const QDateTime& now) {
    try {
        m_nextRun = NextScheduledRun(m_services.config(), m_scheduleReports, now, initial);
        return true;
    } catch (const RaisedError& error) {
        writeLog("Unable to compute the next scheduled run: " + QString::number(error.number()) + " - " +
                     error.description(),
                 0);
        return false;
    }
}

bool ServiceRunner::RunIsDue(const QDateTime& now, bool& scheduleReadable) {
    if (now < m_nextRun)
        return false;
    // The following run counts from this moment, before the import starts.
    scheduleReadable = ComputeNextRun(false, now);
    return true;
}

bool ServiceRunner::ScheduledRunsAreTests() const {
    // The service settings' "Test (Vell OXMO is NEVER modified)" mode.
    return m_services.config().item(QStringLiteral("OPTIONS\\AUTOMATED_IMPORT\\REAL_OPERATION_MODE")) !=
           "YES";
}

ImportOutcome ServiceRunner::RunScheduledImport(bool testMode) {
    // The schedule's replaced values are told again in the next run's log.
    m_scheduleReports.forget();
    RunContext run(m_services, RunContext::Options{testMode, true, m_importRoutines.csvOutput});
    // Whatever an import raises ends here: the run is over, the next one stays
    // scheduled and the service goes on.
    try {
        const auto& routine =
            run.csv().CsvInputEnabled ? m_importRoutines.ImportAllFromCsv : m_importRoutines.ImportAll;
        if (testMode)
            writeLog(QStringLiteral("Scheduled import runs as a TEST run (OPTIONS\\AUTOMATED_IMPORT\\"
                                    "REAL_OPERATION_MODE is not YES): results are read, matched and counted, "
                                    "Vell OXMO is NEVER modified."),
                     0);
        if (routine)
            routine(run);
        // A routine that records nothing imported nothing.
        return run.outcome().value_or(ImportOutcome());
    } catch (const RaisedError& error) {
        const QString text = QString::number(error.number()) + " - " + error.description();
        writeLog("CommonNTSERVICE.SchedulerTimer_Timer Error: " + text, 0);
        return ImportOutcome::Failure("Error " + text);
    } catch (const std::exception& error) {
        const QString text = "0 - " + QString::fromLocal8Bit(error.what());
        writeLog("CommonNTSERVICE.SchedulerTimer_Timer Error: " + text, 0);
        return ImportOutcome::Failure("Error " + text);
    } catch (...) {
        writeLog(QStringLiteral("CommonNTSERVICE.SchedulerTimer_Timer Error: 0 - unknown error"), 0);
        return ImportOutcome::Failure(QStringLiteral("Error 0 - unknown error"));
    }
}

void ServiceRunner::ReportImport(const QDateTime& started, const ImportOutcome& outcome, bool testMode) {
    const ServiceStatusText::JournalSummary summary = ServiceStatusText::Summary(outcome, testMode);
    m_services.tellJournal(summary.priority, summary.text);
    m_serviceManager.NotifyStatus(ServiceStatusText::AfterImport(outcome, testMode, started, m_nextRun));
}

void ServiceRunner::ApplyVerbosity() {
    // Not clamped here, unlike at startup; a value that is no 16-bit number
    // keeps the verbosity in use.
    if (const auto verbosity =
            TextConversions::CInt(m_services.config().item(QStringLiteral("OPTIONS\\LOG_VERBOSITY"))))
        m_services.logger().setVerbosity(*verbosity);
    m_services.logger().AssertVerbosity();
}

void ServiceRunner::quitWhenBackInEventLoop() {
    stopScheduler();
    // Queued, so that the loop ends only once control is back in it (or as
    // soon as it starts, when the request came before).
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void ServiceRunner::writeLog(const QString& text, int level) const {
    m_services.log(text, level);
}

} // namespace limsbridge
