/*
 * Builds a dialog whose toolbar starts, stops or explains the configured service, and whose
 * coloured status label and status-bar name are kept current by a ServiceWatcher. The constructor
 * lays out the widgets and makes a first watcher, so the toolbar always has one to call.
 * startWatching then replaces that watcher, binds it to the service named in
 * OPTIONS\INSTANCE_SERVICE_NAME, and starts the timed status refresh, with the period
 * StatusRefreshSeconds reads from the configuration.
 */
#include "ui/ServiceControlDialog.h"

#include "core/ConfigStore.h"
#include "core/Services.h"
#include "core/SettingValues.h"
#include "service/ServiceWatcher.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpButton.h"
#include "ui/ServiceWatchWidgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace limsbridge {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

ServiceControlDialog::ServiceControlDialog(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName("CommonNTControl");
    setWindowTitle("NT Service Status and Control");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeDialogToolBar(this,
                                        {{"add", "Start Service", "Attempts to start service"},
                                         {"stop", "Stop Service", "Attempts to stop service"},
                                         {"help", "Help", "Displays Help Article"},
                                         {"Close", "Close", "Closes this form"}},
                                        [this](const QString& stored) {
                                            // Keys are compared in lower case, so the stored
                                            // "Close" matches "close". A key matching none of the
                                            // four does nothing.
                                            const QString key = stored.toLower();
                                            if (key == "add")
                                                m_watcher->StartNTservice();
                                            else if (key == "stop")
                                                m_watcher->StopNTservice();
                                            else if (key == "help")
                                                ShowHelpOrSay(m_services, "12047");
                                            else if (key == "close")
                                                done(QDialog::Rejected);
                                        }));
    auto* frame = new QGroupBox("Status", this);
    auto* frameLayout = new QVBoxLayout(frame);
    // The caption reads "Stopped" until the watcher, which is handed this label in startWatching,
    // changes it.
    m_status = new ServiceStatusWidget("Stopped", frame);
    m_status->setObjectName("UIsvcLabel");
    m_status->setMinimumHeight(36);
    frameLayout->addWidget(m_status);
    layout->addWidget(frame);
    auto* note = new QLabel("You must be root, or be allowed by a polkit rule for the service's unit, in "
                            "order to start or stop services",
                            this);
    note->setObjectName("lblNote");
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName("StatusBar1");
    statusBar->setSizeGripEnabled(false);
    m_serviceName = new QLabel(statusBar);
    m_serviceName->setObjectName("Panel1");
    // Stretch factor 1 lets the service name take the bar's whole width.
    statusBar->addWidget(m_serviceName, 1);
    layout->addWidget(statusBar);
    // A watcher exists from construction on, so the toolbar's start and stop have an object to
    // call even before startWatching runs.
    m_watcher = std::make_unique<ServiceWatcher>(m_services);
    resize(380, 200);
}

ServiceControlDialog::~ServiceControlDialog() = default;

qint32 ServiceControlDialog::StatusRefreshSeconds() const {
    SettingReports reports(m_services);
    // The setting's text is turned into a number within the bounds given here and rounded to the
    // nearest whole second, so a result of 2.6 gives 3.
    return qint32(std::nearbyint(SettingValues::Number(m_services.config(), "OPTIONS\\REFRESH_STATUS_SECONDS",
                                                       {99, 1, 99, 1}, reports)));
}

void ServiceControlDialog::startWatching() {
    // A fresh watcher replaces the one made by the constructor, so a second call starts from an
    // unbound watcher.
    m_watcher = std::make_unique<ServiceWatcher>(m_services);
    if (m_watcher->Init(this)) {
        QString why;
        // The status label is handed over so the watcher writes the state and its colour there. On
        // failure, why holds the reason shown to the user.
        if (!m_watcher->InitServiceControl(m_services.config().item("OPTIONS\\INSTANCE_SERVICE_NAME"),
                                           m_status, why)) {
            m_services.ask("Failed to Initialize Service Control for the following reason : " + kCrLf + why,
                           0);
        } else {
            m_serviceName->setText(m_watcher->NTserviceNAME());
        }
    }
    // The refresh is enabled whichever way Init and InitServiceControl turned out.
    m_watcher->EnableStatusAutoRefresh(StatusRefreshSeconds());
}

} // namespace limsbridge
