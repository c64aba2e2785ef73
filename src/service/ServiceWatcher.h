// Watches the service for a dialog: shows its state on a coloured label and
// the tail of its current log, newest line first, each refreshed on a timer,
// and starts, stops or restarts it on request. The label and the log view are
// small interfaces that the dialogs implement with their widgets, so that the
// watcher itself needs no display.
#pragma once

#include "service/ServiceControl.h"

#include <QObject>
#include <QString>

#include <memory>

namespace limsbridge {

class Services;

class IntervalTimer;

//! Where the watcher shows the service's state.
class ServiceStatusLabel {
public:
    virtual ~ServiceStatusLabel() = default;
    virtual void setCaption(const QString& caption) = 0;
    //! An RGB colour as a 24-bit integer (255 red, 65280 green).
    virtual void setBackColor(qint32 rgb) = 0;
};

//! Where the watcher shows the tail of the service's log.
class ServiceLogView {
public:
    virtual ~ServiceLogView() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};

class ServiceWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr qint32 Red = 255;
    static constexpr qint32 Green = 65280;

    //! Refusals are shown, and the timers log, through the services.
    explicit ServiceWatcher(const Services& services, QObject* parent = nullptr);
    ~ServiceWatcher() override;

    //! The service's current log file as its ".log_handle" names it; empty
    //! when there is none.
    QString LastLogFilePath() const;
    //! Shows the tail of the current log, newest line first; clears the view
    //! when there is no log, keeps it when the log cannot be read.
    void RefreshLog();
    bool InitLogView(ServiceLogView* view, QString& errorMessage);
    bool InitServiceControl(const QString& serviceName, ServiceStatusLabel* label, QString& errorMessage);
    QString NTserviceNAME() const { return m_serviceName; }
    bool Init(QObject* window);
    void EnableStatusAutoRefresh(qint32 seconds);
    void EnableLogAutoRefresh(qint32 seconds, qint32 tailBytes);
    //! Start or stop the service; a refusal of the service manager is shown in a box.
    void StartNTservice();
    void StopNTservice();
    //! Stops the service and starts it again, as one request of the service manager.
    void restartService();

    //! The tail of a log as the view shows it: split at line ends (a carriage
    //! return before a line feed dropped), newest line first.
    static QString NewestFirst(const QByteArray& tail);
    //! The whole lines among the last `tailBytes` bytes of the file (all of
    //! it when shorter): a line that starts before them is left out.
    static bool ReadTail(const QString& path, qint32 tailBytes, QByteArray& tail);

    IntervalTimer* StatusTimer() const { return m_statusTimer.get(); }
    IntervalTimer* LogTimer() const { return m_logTimer.get(); }
    qint32 TailSize() const { return m_tailSize; }

private:
    //! Sends one request to the service manager, says a refusal and shows the new status.
    void request(const char* verb,
                 QString (ServiceControl::*send)(const QString& computer, const QString& serviceName) const);
    void tellRefusal(const char* verb, const QString& error) const;
    void ShowStatus(const QString& status);
    void statusTick();
    void logTick();

    QObject* m_window = nullptr;
    const Services& m_services;
    QString m_serviceName;
    std::unique_ptr<ServiceControl> m_serviceManager;
    ServiceStatusLabel* m_label = nullptr;
    ServiceLogView* m_logView = nullptr;
    qint32 m_tailSize = 1024;
    bool m_initialised = false;
    std::unique_ptr<IntervalTimer> m_statusTimer;
    std::unique_ptr<IntervalTimer> m_logTimer;
};

} // namespace limsbridge
