/*
 * Shows a service's activity: a status bar with the service name and status, a log view refreshed
 * on a timer or on demand, and a toolbar to refresh, open the full log, get help or close. The
 * constructor builds the widgets and a first watcher. startWatching, called afterwards, reads the
 * service name from the configuration and makes a new watcher. It then sets up service control,
 * the log view and auto refresh in that order, stopping at the first step that fails. A hidden
 * status widget receives the watcher's status and forwards each caption change to the visible
 * status panel.
 */
#include "ui/ServiceActivityWindow.h"

#include "core/ConfigStore.h"
#include "core/Services.h"
#include "core/SettingValues.h"
#include "service/IntervalTimer.h"
#include "service/ServiceWatcher.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpButton.h"
#include "ui/ServiceWatchWidgets.h"
#include "ui/UiIcons.h"

#include <QDesktopServices>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <cmath>

namespace limsbridge {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kServiceNameKey = QStringLiteral("OPTIONS\\INSTANCE_SERVICE_NAME");

void failure(const Services& services, const QString& what, const QString& why) {
    // The failing step goes on the first line and its reason on the next, in a style 0 message.
    services.ask(what + " for the following reason : " + kCrLf + why, 0);
}

} // namespace

ServiceActivityWindow::ServiceActivityWindow(const Services& services, QWidget* parent)
    : QMainWindow(parent), m_services(services),
      m_openFile([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setObjectName("CommonNTActivity");
    setWindowIcon(UiIcon("voxmo"));
    QToolBar* toolBar = MakeDialogToolBar(this,
                                          {{"refresh", "Refresh", "Manually refreshes log file view"},
                                           {"order", "View Full Log", "Opens full Log File"},
                                           {"help", "Help", "Displays Help Article"},
                                           {"close", "Close", "Closes this form"}},
                                          [this](const QString& key) { onToolBar(key); });
    toolBar->setMovable(false);
    addToolBar(toolBar);
    m_log = new ServiceLogTextView(this);
    m_log->setObjectName("UI_logview");
    setCentralWidget(m_log);
    // The watcher's status label; what it shows is copied to the status bar.
    m_hiddenStatus = new ServiceStatusWidget("Hidden Label", this);
    m_hiddenStatus->setObjectName("HiddenStatus");
    m_hiddenStatus->hide();
    auto* bar = new QStatusBar(this);
    bar->setObjectName("SB");
    m_serviceName = new QLabel(bar);
    m_serviceName->setObjectName("SBPanel1");
    m_serviceStatus = new QLabel(bar);
    m_serviceStatus->setObjectName("SBPanel2");
    bar->addWidget(m_serviceName, 1);
    bar->addWidget(m_serviceStatus, 1);
    setStatusBar(bar);
    connect(m_hiddenStatus, &ServiceStatusWidget::captionChanged, m_serviceStatus, &QLabel::setText);
    // A watcher exists from construction on, so Refresh has one to call even before startWatching
    // runs; startWatching then replaces it.
    m_watcher = std::make_unique<ServiceWatcher>(m_services);
    resize(640, 420);
}

ServiceActivityWindow::~ServiceActivityWindow() = default;

qint32 ServiceActivityWindow::LogRefreshSeconds() const {
    SettingReports reports(m_services);
    // The value is read and checked through SettingValues::Number, whose reports go to the
    // services, and the result is rounded to whole seconds.
    return qint32(std::nearbyint(SettingValues::Number(m_services.config(), "OPTIONS\\REFRESH_LOG_SECONDS",
                                                       {30, 0, 86400, 0}, reports)));
}

qint32 ServiceActivityWindow::LogTailBytes() const {
    SettingReports reports(m_services);
    // The size of the log tail the view reads is taken the same way and rounded to a whole number
    // of bytes.
    return qint32(std::nearbyint(SettingValues::Number(m_services.config(), "OPTIONS\\REFRESH_LOGSIZE",
                                                       {4096, 1, 16 * 1024 * 1024, 4096}, reports)));
}

void ServiceActivityWindow::startWatching() {
    const QString serviceName = m_services.config().item(kServiceNameKey);
    setWindowTitle("NT Service Activity View for '" + serviceName + "'");
    m_watcher = std::make_unique<ServiceWatcher>(m_services);
    // If Init fails, this method stops without showing a message of its own.
    if (!m_watcher->Init(this))
        return;
    QString why;
    if (!m_watcher->InitServiceControl(serviceName, m_hiddenStatus, why)) {
        failure(m_services, "Failed to Initialize Service Control", why);
        return;
    }
    m_serviceName->setText(m_watcher->NTserviceNAME());
    // The caption is copied at once, because the connection made in the constructor forwards only
    // later changes, not the caption already there.
    m_serviceStatus->setText(m_hiddenStatus->text());
    if (!m_watcher->InitLogView(m_log, why)) {
        failure(m_services, "Failed to Initialize Log View", why);
        return;
    }
    const qint32 seconds = LogRefreshSeconds();
    // The refresh period and tail size are read only here, after the log view has been set up.
    m_watcher->EnableLogAutoRefresh(seconds, LogTailBytes());
    // No period: the view is refreshed only by its Refresh button, which
    // reads the tail size set above.
    if (seconds == 0)
        m_watcher->LogTimer()->setEnabled(false);
}

void ServiceActivityWindow::onToolBar(const QString& key) {
    // The keys are the ones given to the toolbar in the constructor; an unknown key does nothing.
    if (key == "refresh") {
        m_watcher->RefreshLog();
    } else if (key == "order") {
        const QString path = m_watcher->LastLogFilePath();
        // With no log file path nothing is opened, and the opener's result is not used.
        if (!path.isEmpty())
            m_openFile(QUrl::fromLocalFile(path));
    } else if (key == "help") {
        ShowHelpOrSay(m_services, "12049");
    } else if (key == "close") {
        // Closing also deletes the window when it was opened with WA_DeleteOnClose, as the main
        // window does.
        close();
    }
}

} // namespace limsbridge
