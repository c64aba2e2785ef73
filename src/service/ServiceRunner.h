// The headless form of service mode. It owns the scheduler of automated
// imports: a one-minute timer whose tick runs an import when the next run is
// due, never two at once, and keeps the process alive until it is stopped
// from outside. A stop request that arrives during a run ends the process
// only after the run returns, so no write is cut off. It tells the service
// manager when it is ready, how each import went and when it ends, and gives
// the journal one line per import.
#pragma once

#include "core/SettingValues.h"

#include "import/ImportOutcome.h"
#include "platform/ServiceManagerNotifier.h"
#include "service/ServiceImportRoutines.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

namespace limsbridge {

class Services;

class IntervalTimer;

class ServiceRunner : public QObject {
    Q_OBJECT
public:
    //! Loads the form: computes the initial next run from the configuration.
    //! Reads its schedule and settings from the services' configuration.
    explicit ServiceRunner(Services& services, QObject* parent = nullptr);
    ~ServiceRunner() override;

    void setCaption(const QString& caption) { m_caption = caption; }
    QString Caption() const { return m_caption; }

    //! The imports a due run calls; the headless routines until set.
    void setImportRoutines(ServiceImportRoutines routines);

    //! Starts service mode: creates the minute timer, tells the service
    //! manager that the service is ready (and when the first import is due,
    //! when that is not at once), runs one tick at once, then enables the
    //! timer. The process then lives on in the event loop.
    void RunService();

    //! One tick of the minute timer (also the immediate tick of RunService).
    void onSchedulerTick();

    //! The "Stop" button: turns the timer off; the process stays idle.
    void stopScheduler();
    //! The "end" button: ends the process as soon as no run is in progress.
    void endWhenIdleRequested();
    //! Ends the event loop once no run is in progress (SIGTERM, SIGINT); the
    //! service manager is told at once that the service is stopping.
    void EndWhenIdle(int signal = 0);
    //! An end was requested; a long run may look at this to stop early.
    bool StopRequested() const { return m_stopRequested; }

    QDateTime NextRun() const { return m_nextRun; }
    bool Busy() const { return m_busy; }
    //! The minute timer; null until RunService created it.
    IntervalTimer* SchedulerTimer() const { return m_schedulerTimer.get(); }

private:
    //! Computes the next run from `now`; a schedule that cannot be read leaves
    //! it unchanged and returns false.
    bool ComputeNextRun(bool initial, const QDateTime& now);
    //! True when the run is due at `now`; then the next run has already advanced.
    bool RunIsDue(const QDateTime& now, bool& scheduleReadable);
    //! True when the service settings make the scheduled runs test runs.
    bool ScheduledRunsAreTests() const;
    ImportOutcome RunScheduledImport(bool testMode);
    //! The import's journal line, and its status line for the service manager.
    void ReportImport(const QDateTime& started, const ImportOutcome& outcome, bool testMode);
    void ApplyVerbosity();
    void quitWhenBackInEventLoop();
    void writeLog(const QString& text, int level) const;

    Services& m_services;
    //! The schedule's replaced values, told once per run.
    SettingReports m_scheduleReports;
    QString m_caption = QStringLiteral("NTSERVICE MODE");
    QDateTime m_nextRun;
    bool m_busy = false;
    bool m_stopRequested = false;
    std::unique_ptr<IntervalTimer> m_schedulerTimer;
    ServiceImportRoutines m_importRoutines;
    ServiceManagerNotifier m_serviceManager;
};

} // namespace limsbridge
