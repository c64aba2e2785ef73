// The main window's own actions: the connection test, saving the
// configuration, the support pages, the about box, opening the dialogs, and
// the trap that keeps an unhandled error from ending the program.
#include "ui/MainWindow.h"

#include "VersionInfo.h"
#include "core/HelpTopic.h"
#include "core/PlantConnectionOpen.h"
#include "core/Services.h"
#include "plantdb/AdditionalInfoMap.h"
#include "plantdb/ConnectionManager.h"
#include "platform/DbConnection.h"
#include "platform/RaisedError.h"
#include "ui/AdvancedConfigDialog.h"
#include "ui/AutomatedImportDialog.h"
#include "ui/CollectorDialog.h"
#include "ui/ConfigDialogToolBar.h"
#include "ui/LastRunDialog.h"
#include "ui/PlantConnectionDialog.h"
#include "ui/ServiceActivityWindow.h"
#include "ui/ServiceControlDialog.h"
#include "ui/SourceConfigDialog.h"
#include "ui/SourceReadTestDialog.h"
#include "ui/UiIcons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace limsbridge {

namespace {

// Line break that puts the error text on its own line under the heading of the connection-test
// message.
const QString kCrLf = QStringLiteral("\r\n");
// The support items open pages of the local help, which are there wherever
// the program is, network or not: the release notes of this version, and
// what to collect and whom to ask (a site writes its own contact there).
const QString kReleaseNotesHelpTopic = QStringLiteral("13622");
const QString kSupportHelpTopic = QStringLiteral("13623");

} // namespace

// A RaisedError is reported with its number and description, any other std::exception with its
// what() text, each both logged and shown with the same text, in the form "Error <number> -
// <description>". An exception of any other type is not caught here and leaves this method.
void MainWindow::runHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const RaisedError& error) {
        m_services.logActivity("Error " + QString::number(error.number()) + " - " + error.description(), 0);
        m_services.ask("Error " + QString::number(error.number()) + " - " + error.description(), 48);
    } catch (const std::exception& error) {
        m_services.logActivity(QString("Error - ") + error.what(), 0);
        m_services.ask(QString("Error - ") + error.what(), 48);
    }
}

// Tests the stored settings, not what a dialog shows: the connection manager is set up from the
// configuration, then a connection is opened and closed again. Only a failure shows a message
// here.
void MainWindow::TestConnectionToTarget() {
    ConnectionManager manager(m_services.logger());
    if (!ConfigureConnectionManager(manager, m_services.config())) {
        m_services.ask("Unable to init Vell OXMO Connection Manager", 48);
        return;
    }
    DbConnection connection;
    // ConfigCnn4QORROOT fills the connection from the manager; this has to happen before the open
    // below.
    manager.ConfigCnn4QORROOT(connection);
    QString errorText;
    if (!OpenTargetConnection(m_services, connection, errorText, false, nullptr)) {
        m_services.ask("Error :" + kCrLf + errorText, 48, "Failed to connect to Vell OXMO");
        return;
    }
    connection.Close();
}

void MainWindow::SaveAllConfiguration() {
    SaveConfigurationWithMessage(m_services);
}

void MainWindow::OpenSupportPage(bool updates) {
    // When updates is true the support topic is opened; when it is false the release notes are
    // opened. Both are resolved through HelpTopicPage.
    const QString page = HelpTopicPage(m_services, updates ? kSupportHelpTopic : kReleaseNotesHelpTopic);
    // A missing page file and an opener that reports failure lead to the same message. The file
    // check comes first, so the opener is never called for a page that is not there.
    if (!QFileInfo(page).isFile() || !m_openUrl(QUrl::fromLocalFile(page)))
        m_services.ask("Unable to display help", 48);
}

// The modal box is built on the stack. The layout, labels and buttons are its children, so Qt
// deletes them with it when this method returns.
void MainWindow::ShowAbout() {
    QDialog about(this);
    about.setObjectName("AboutBox");
    about.setWindowTitle("About " + QString::fromUtf8(VersionInfo::Title));
    auto* layout = new QVBoxLayout(&about);
    auto* icon = new QLabel(&about);
    icon->setPixmap(UiIcon("voxmo").pixmap(48, 48));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* text = new QLabel(&about);
    text->setAlignment(Qt::AlignCenter);
    // Each arg call fills the lowest-numbered markers still open: the first fills %1 and %2, the
    // three numbers fill %3 to %5, and the last call fills %6 and %7.
    text->setText(QString("<b>%1</b><br>%2<br>Version %3.%4.%5 (revision %6)<br>Product %7")
                      .arg(VersionInfo::Title, VersionInfo::Comments)
                      .arg(VersionInfo::Major)
                      .arg(VersionInfo::Minor)
                      .arg(VersionInfo::Revision)
                      .arg(VersionInfo::FileDescription, VersionInfo::ProductName));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    // Ok accepts the box, which ends exec; closing the box ends it as well.
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(buttons);
    about.exec();
}

void MainWindow::OpenConnectionDialog() {
    // Each dialog opener follows the same order: loadControls runs before exec, so the controls
    // are filled before the dialog is shown. The dialog lives on the stack and is destroyed when
    // exec returns.
    PlantConnectionDialog dialog(m_services, this);
    dialog.loadControls();
    dialog.exec();
}

void MainWindow::OpenSourceConfigDialog() {
    SourceConfigDialog dialog(m_services, this);
    dialog.loadControls();
    dialog.exec();
}

void MainWindow::OpenAdvancedDialog() {
    AdvancedConfigDialog dialog(m_services, m_cloudOperations, this);
    dialog.loadControls();
    dialog.exec();
}

void MainWindow::OpenSourceReadTest() {
    // The read test shows the additional info of the map as it is configured now.
    SourceReadTestDialog dialog(m_services, this);
    dialog.loadControls();
    dialog.exec();
}

void MainWindow::OpenCollectorDialog() {
    CollectorDialog dialog(m_services, this);
    dialog.loadControls();
    dialog.exec();
}

void MainWindow::OpenLastRunViewer() {
    LastRunDialog viewer(m_services, this);
    viewer.loadControls();
    viewer.exec();
}

void MainWindow::OpenServiceConfigDialog() {
    AutomatedImportDialog dialog(m_services, this);
    dialog.loadControls();
    dialog.exec();
}

void MainWindow::OpenServiceControl() {
    ServiceControlDialog dialog(m_services, this);
    // The service control dialog starts watching instead of loading controls, and it does so
    // before its modal loop begins.
    dialog.startWatching();
    dialog.exec();
}

void MainWindow::OpenActivityView() {
    // The window is not modal and lives on the heap, so several can be open at once.
    // WA_DeleteOnClose frees each one when it is closed, and as a child of this window it also
    // goes when the main window is destroyed.
    auto* window = new ServiceActivityWindow(m_services, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // Watching starts after show, so the title it sets and any failure message it raises come with
    // the window already visible.
    window->startWatching();
}

} // namespace limsbridge
