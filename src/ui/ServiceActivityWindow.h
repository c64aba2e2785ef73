// A window that follows the service's current log, newest line first,
// refreshed on a timer, with the service's name and state in its status bar.
// Each one has its own watcher; several may be open at once.
#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>

class QLabel;
class QUrl;

namespace limsbridge {

class Services;

class ServiceWatcher;
class ServiceLogTextView;
class ServiceStatusWidget;

class ServiceActivityWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ServiceActivityWindow(const Services& services, QWidget* parent = nullptr);
    ~ServiceActivityWindow() override;

    //! Sets the caption, binds the watcher to the configured service and its
    //! log and starts the log refresh; a failure is shown and leaves the
    //! window without live updates.
    void startWatching();

    //! The log refresh period and tail size from OPTIONS\REFRESH_LOG_SECONDS
    //! and OPTIONS\REFRESH_LOGSIZE; a text that is no number gives 30 seconds
    //! and 4096 bytes, a value out of range its nearest bound. A period of 0
    //! (or less) means no automatic refresh.
    qint32 LogRefreshSeconds() const;
    qint32 LogTailBytes() const;

    //! How "View Full Log" opens the log (the desktop's handler by default).
    void setFileOpener(std::function<bool(const QUrl&)> opener) { m_openFile = std::move(opener); }

    ServiceWatcher* watcher() const { return m_watcher.get(); }

private:
    const Services& m_services;
    void onToolBar(const QString& key);

    ServiceLogTextView* m_log = nullptr;
    ServiceStatusWidget* m_hiddenStatus = nullptr;
    QLabel* m_serviceName = nullptr;
    QLabel* m_serviceStatus = nullptr;
    std::unique_ptr<ServiceWatcher> m_watcher;
    std::function<bool(const QUrl&)> m_openFile;
};

} // namespace limsbridge
