// The dialog that shows whether the service running the automated import is
// up, on a coloured label refreshed on a timer, and starts or stops it.
#pragma once

#include <QDialog>

#include <memory>

class QLabel;

namespace limsbridge {

class Services;

class ServiceWatcher;
class ServiceStatusWidget;

class ServiceControlDialog : public QDialog {
    Q_OBJECT
public:
    explicit ServiceControlDialog(const Services& services, QWidget* parent = nullptr);
    ~ServiceControlDialog() override;

    //! Binds the watcher to the configured service and starts the status refresh.
    void startWatching();

    //! The status refresh period for the text of OPTIONS\REFRESH_STATUS_SECONDS:
    //! a whole number of seconds in 1..99, 99 for a text that is no number.
    qint32 StatusRefreshSeconds() const;

    ServiceWatcher* watcher() const { return m_watcher.get(); }

private:
    const Services& m_services;
    ServiceStatusWidget* m_status = nullptr;
    QLabel* m_serviceName = nullptr;
    std::unique_ptr<ServiceWatcher> m_watcher;
};

} // namespace limsbridge
