// The service control of the interactive program: the state of the service
// that runs service mode, as the status texts the service dialogs show, and
// the requests to start, stop, restart, pause and continue it. The service is
// named as "OPTIONS\INSTANCE_SERVICE_NAME" holds it and reached through the
// system's service manager. The requests report nothing: whether they took
// shows in the next status.
#pragma once

#include "platform/WaitingWork.h"

#include <QString>

namespace limsbridge {

class ServiceControl {
public:
    //! Waits for the service manager through the runner (empty: on the calling thread).
    explicit ServiceControl(WaitingWorkRunner waitingWork = {}) : m_waitingWork(std::move(waitingWork)) {}

    //! "Stopped", "Start Pending", "Stop Pending", "Running", "Paused", an
    //! empty text for another state, or one of the "ERROR: ..." texts.
    //! `computer` empty means this computer, the only one that can be reached.
    QString ServiceStatus(const QString& computer, const QString& serviceName) const;
    //! Each returns what went wrong when the service manager refused the
    //! request (empty when it accepted it, or when the name names no unit).
    QString vbPauseService(const QString& computer, const QString& serviceName) const;
    QString vbContinueService(const QString& computer, const QString& serviceName) const;
    QString vbStartService(const QString& computer, const QString& serviceName) const;
    QString vbStopService(const QString& computer, const QString& serviceName) const;
    QString restartService(const QString& computer, const QString& serviceName) const;

    static const QString kUnableToGetStatus;
    static const QString kServiceNotFound;
    static const QString kNoServiceManager;

private:
    WaitingWorkRunner m_waitingWork;
};

} // namespace limsbridge
