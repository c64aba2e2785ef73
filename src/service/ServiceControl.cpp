/*
 * Answers status and control requests for one service through SystemdServiceManager, building a
 * new manager object with the stored runner for each call. unitFor turns the name into a unit. A
 * request for another computer, or a name that gives no unit, never reaches the manager.
 */
#include "service/ServiceControl.h"

#include "platform/SystemdServiceManager.h"

namespace limsbridge {

const QString ServiceControl::kUnableToGetStatus = QStringLiteral("ERROR: Unable to get status!");
const QString ServiceControl::kServiceNotFound = QStringLiteral("ERROR: Service not found!");
const QString ServiceControl::kNoServiceManager =
    QStringLiteral("ERROR: Unable to connect to service manager!");

namespace {

// The unit to act on, or empty when the request cannot go anywhere: another
// computer's manager cannot be reached, and a name systemd cannot take names
// no unit.
QString unitFor(const QString& computer, const QString& serviceName) {
    if (!computer.trimmed().isEmpty())
        return {};
    return SystemdServiceManager::UnitName(serviceName);
}

} // namespace

QString ServiceControl::ServiceStatus(const QString& computer, const QString& serviceName) const {
    // Checked before unitFor, so that another computer reads as having no manager rather than as a
    // missing service.
    if (!computer.trimmed().isEmpty())
        return kNoServiceManager;
    const QString unit = unitFor(computer, serviceName);
    if (unit.isEmpty())
        return kServiceNotFound;
    const SystemdServiceManager::UnitState state = SystemdServiceManager(m_waitingWork).Query(unit);
    switch (state.outcome) {
    case SystemdServiceManager::Outcome::NotFound:
        return kServiceNotFound;
    case SystemdServiceManager::Outcome::NoManager:
        return kNoServiceManager;
    case SystemdServiceManager::Outcome::QueryFailed:
        return kUnableToGetStatus;
    case SystemdServiceManager::Outcome::Found:
        break;
    }
    const QString& active = state.activeState;
    // systemd's active state has no paused value. An active unit for which
    // ProcessIsStopped(mainPid) holds therefore reads as Paused.
    if (active == QLatin1String("active"))
        return SystemdServiceManager::ProcessIsStopped(state.mainPid) ? QStringLiteral("Paused")
                                                                      : QStringLiteral("Running");
    if (active == QLatin1String("inactive") || active == QLatin1String("failed"))
        return QStringLiteral("Stopped");
    if (active == QLatin1String("activating"))
        return QStringLiteral("Start Pending");
    if (active == QLatin1String("deactivating"))
        return QStringLiteral("Stop Pending");
    // Any other state, such as "reloading", gives an empty text.
    return QString();
}

// When unitFor gives no unit, the error stays empty, so a request for another computer looks
// accepted.
QString ServiceControl::vbPauseService(const QString& computer, const QString& serviceName) const {
    QString error;
    if (const QString unit = unitFor(computer, serviceName); !unit.isEmpty())
        SystemdServiceManager(m_waitingWork).Pause(unit, &error);
    return error;
}

QString ServiceControl::vbContinueService(const QString& computer, const QString& serviceName) const {
    QString error;
    if (const QString unit = unitFor(computer, serviceName); !unit.isEmpty())
        SystemdServiceManager(m_waitingWork).Continue(unit, &error);
    return error;
}

QString ServiceControl::vbStartService(const QString& computer, const QString& serviceName) const {
    QString error;
    if (const QString unit = unitFor(computer, serviceName); !unit.isEmpty())
        SystemdServiceManager(m_waitingWork).Start(unit, &error);
    return error;
}

QString ServiceControl::vbStopService(const QString& computer, const QString& serviceName) const {
    QString error;
    if (const QString unit = unitFor(computer, serviceName); !unit.isEmpty())
        SystemdServiceManager(m_waitingWork).Stop(unit, &error);
    return error;
}

QString ServiceControl::restartService(const QString& computer, const QString& serviceName) const {
    QString error;
    if (const QString unit = unitFor(computer, serviceName); !unit.isEmpty())
        SystemdServiceManager(m_waitingWork).Restart(unit, &error);
    return error;
}

} // namespace limsbridge
