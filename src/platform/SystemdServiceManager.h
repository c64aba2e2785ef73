// The system's service manager, reached through the `systemctl` program: the
// state of a unit, and starting, stopping, restarting, pausing and continuing
// it. Every call runs `systemctl` found on PATH with an argument list (never
// through a shell, the unit always after "--" so that it can never be read as
// an option), without asking for a password, without waiting for the job, and
// with a time-out of a few seconds, so that a caller on the window's thread is
// never held up.
#pragma once

#include "platform/WaitingWork.h"

#include <QString>
#include <QStringList>

namespace limsbridge {

class SystemdServiceManager {
public:
    //! What a status query found.
    enum class Outcome {
        Found,
        NotFound,    //!< the manager knows no such unit
        NoManager,   //!< no systemctl, or no manager to talk to
        QueryFailed, //!< anything else
    };

    struct UnitState {
        Outcome outcome = Outcome::QueryFailed;
        QString activeState; //!< "active", "inactive", "failed", "activating", "deactivating", ...
        QString subState;
        qint64 mainPid = 0;
    };

    //! The seconds any one call may take before it is ended and counts as failed.
    static constexpr int TimeoutMilliseconds = 5000;

    //! Waits for systemctl through the runner (empty: on the calling thread).
    explicit SystemdServiceManager(WaitingWorkRunner waitingWork = {})
        : m_waitingWork(std::move(waitingWork)) {}

    UnitState Query(const QString& unit) const;
    //! Each true when systemctl ran and said it accepted the request; else
    //! what systemctl said (or why it did not run) in *error, where given.
    bool Start(const QString& unit, QString* error = nullptr) const;
    bool Stop(const QString& unit, QString* error = nullptr) const;
    //! Stops the unit and starts it again as one job, so that no start can
    //! overtake a stop that has not run yet.
    bool Restart(const QString& unit, QString* error = nullptr) const;
    bool Pause(const QString& unit, QString* error = nullptr) const;
    bool Continue(const QString& unit, QString* error = nullptr) const;

    //! True when the process is stopped by a signal (state T in /proc/<pid>/stat).
    static bool ProcessIsStopped(qint64 pid);

    //! The unit a configured service name stands for: lower case, blanks
    //! removed, ".service" added when it has no suffix ("LIMS Bridge" gives
    //! "limsbridge.service"). Empty when systemd could not take the name.
    static QString UnitName(const QString& serviceName);

    //! The argument lists of the calls, for tests and diagnostics.
    static QStringList QueryArguments(const QString& unit);
    static QStringList ControlArguments(const QString& verb, const QString& unit);
    static QStringList SignalArguments(const QString& signal, const QString& unit);

private:
    struct Run {
        bool started = false;
        bool finished = false;
        int exitCode = -1;
        QString output;
        QString errors;
    };
    //! One systemctl call, through the waiting-work runner.
    Run run(const QStringList& arguments) const;
    static bool accepted(const Run& result, QString* error);
    static Run runProgram(const QString& program, const QStringList& arguments);

    WaitingWorkRunner m_waitingWork;
};

} // namespace limsbridge
