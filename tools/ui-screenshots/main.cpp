// Opens each window of interactive mode over the demo home named by
// LIMSBRIDGE_HOME (its configuration pointing at a demo plant database and
// laboratory), fills it as a user would see it, and saves one PNG per window
// into the folder given as the argument. The main window is drawn in the
// middle of a Test Import All, with its progress in the status bar. The
// service windows show the service the script started through the stand-in
// systemctl it put first on PATH: the real program in service mode, writing
// its log into the same home.
#include "core/ActivityLog.h"
#include "core/AppInfo.h"
#include "core/ConfigStore.h"
#include "core/Services.h"
#include "core/TextLogger.h"
#include "core/TimeUtilities.h"
#include "import/ImportProgress.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/VariableGatherer.h"
#include "platform/DbConnection.h"
#include "support/plantdb/TestProcess.h"
#include "ui/AdditionalInfoDialog.h"
#include "ui/AdvancedConfigDialog.h"
#include "ui/AutomatedImportDialog.h"
#include "ui/ChangeConfigPasswordDialog.h"
#include "ui/CollectorDialog.h"
#include "ui/ConfigPasswordDialog.h"
#include "ui/DateRangeDialog.h"
#include "ui/LastRunDialog.h"
#include "ui/MainWindow.h"
#include "ui/PlantConnectionDialog.h"
#include "ui/ServiceActivityWindow.h"
#include "ui/ServiceControlDialog.h"
#include "ui/SourceConfigDialog.h"
#include "ui/SourceReadTestDialog.h"
#include "ui/SuperUserLoginDialog.h"
#include "ui/UnitConversionDialog.h"
#include "ui/UtcDateRangeDialog.h"
#include "ui/VariablePickerDialog.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace limsbridge;

namespace {

QString g_folder;
QStringList g_saved;

void save(QWidget& window, const QString& name) {
    window.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString path = g_folder + "/" + name + ".png";
    if (window.grab().save(path))
        g_saved << path;
    else
        std::fprintf(stderr, "lb-ui-screenshots: could not save %s\n", qPrintable(path));
}

// Answers the next modal window once it is up: pictures it, then lets act close it.
void whenModal(const QString& name, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        save(*modal, name);
        act(modal);
    });
    timer->start(50);
}

// Passes the progress on to the window and pictures it halfway through the
// first facility's records, with the run's first line (the test run's, which
// is longer than the window is wide) clicked into the status bar.
class PicturingProgress : public ImportProgress {
public:
    explicit PicturingProgress(MainWindow& window) : m_window(window) {}
    void facilityStarted(int index, int count, const QString& facility, const QString& name) override {
        m_window.facilityStarted(index, count, facility, name);
    }
    void recordReached(int record, int count) override {
        m_window.recordReached(record, count);
        if (!m_taken && record >= count / 2) {
            m_taken = true;
            QListWidget* list = m_window.lstActivityLog();
            const QList<QListWidgetItem*> first = list->findItems("TEST RUN", Qt::MatchStartsWith);
            if (!first.isEmpty())
                emit list->itemClicked(first.first());
            save(m_window, "CommonUI");
        }
    }
    void runEnded() override { m_window.runEnded(); }

private:
    MainWindow& m_window;
    bool m_taken = false;
};

std::unique_ptr<VariableGatherer> gatherDemoVariables(const Services& services) {
    ConnectionManager manager(services.logger());
    if (!ConfigureConnectionManager(manager, services.config()))
        return nullptr;
    DbConnection root;
    manager.ConfigCnn4QORROOT(root);
    root.Open();
    auto gatherer = std::make_unique<VariableGatherer>(services, services.config());
    const qint32 collector = services.config().item("ZURIVARU\\G2_SERVER_INTERFACE_ID").toInt();
    if (!gatherer->ReadAboutCollector(collector, root) || !gatherer->ReadZuriVARU(collector, root))
        return nullptr;
    return gatherer;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: LIMSBRIDGE_HOME=<home> lb-ui-screenshots <folder>\n");
        return 2;
    }
    g_folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(g_folder);
    testing::TestProcess process(App::Path());
    if (!process.config().ReadConfig()) {
        std::fprintf(stderr, "lb-ui-screenshots: cannot read %s\n", qPrintable(process.config().path()));
        return 1;
    }
    Services& services = process.services();
    services.setWindowsAllowed(true);
    process.logger().setVerbosity(1);

    {
        // The main window during a test import, and the date dialog that starts it.
        MainWindow window(services);
        window.setWindowTitle("LIMS Bridge - Interactive Mode");
        window.prepareWindow();
        window.show();
        PicturingProgress progress(window);
        window.setProgressDisplay(&progress);
        whenModal("CommonUIDatePicker",
                  [](QWidget* dialog) { dialog->findChild<QAction*>("wizard")->trigger(); });
        window.action("mnuTestImportAll")->trigger();
    }
    {
        UtcDateRangeDialog dialog(services);
        dialog.Init(5, 60, double(UtcOffsetSeconds()) / 60);
        dialog.loadControls();
        save(dialog, "CommonUIDatePickerUTC");
    }
    if (auto gatherer = gatherDemoVariables(services)) {
        VariablePickerDialog picker(services);
        picker.PreLoadVariables(*gatherer);
        QDeadlineTimer deadline(30000);
        while (picker.loadingDetails() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (int row = 0; row < picker.lpVars()->model()->rowCount(); row += 2)
            picker.lpVars()->selectRow(row);
        save(picker, "CommonPickVariable");
    }
    {
        PlantConnectionDialog dialog(services);
        dialog.loadControls();
        save(dialog, "CommonConfigZuriVARU");
    }
    {
        CollectorDialog dialog(services);
        dialog.loadControls();
        save(dialog, "CommonConfigCollector");
    }
    {
        LastRunDialog viewer(services);
        viewer.loadControls();
        save(viewer, "CommonLastRunViewer");
    }
    {
        AutomatedImportDialog dialog(services);
        dialog.loadControls();
        save(dialog, "CommonConfigNTSvc");
    }
    {
        ServiceControlDialog dialog(services);
        dialog.startWatching();
        save(dialog, "CommonNTControl");
    }
    {
        ServiceActivityWindow window(services);
        window.startWatching();
        save(window, "CommonNTActivity");
    }
    const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(0, 0));
    {
        // The source configuration after a query test over yesterday and today.
        SourceConfigDialog dialog(services);
        dialog.loadControls();
        dialog.show();
        dialog.findChild<QTabWidget*>("tabs")->setCurrentIndex(1);
        whenModal("CustomConfig-DateRange", [yesterday](QWidget* modal) {
            auto* picker = qobject_cast<DateRangeDialog*>(modal);
            picker->setStartValue(yesterday);
            picker->setEndValue(QDateTime::currentDateTime());
            picker->reject();
        });
        dialog.findChild<QPushButton*>("btnTestQuery")->click();
        save(dialog, "CustomConfig");
    }
    {
        SourceReadTestDialog dialog(services);
        dialog.loadControls();
        dialog.findChild<QDateTimeEdit*>("dateS")->setDateTime(yesterday);
        dialog.findChild<QPushButton*>("Command1")->click();
        dialog.findChild<QPushButton*>("Command2")->click();
        save(dialog, "CommonTestSource");
    }
    {
        UnitConversionDialog dialog(services);
        dialog.loadControls();
        save(dialog, "CommonConfigUnits");
    }
    {
        AdvancedConfigDialog dialog(services);
        dialog.loadControls();
        auto* tabs = dialog.findChild<QTabWidget*>("tabs");
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            save(dialog, "CommonConfigAdvanced-" + QString::number(tab + 1));
        }
    }
    {
        // The additional-info grid, with each of its pickers open over it.
        auto gatherer = gatherDemoVariables(services);
        AdditionalInfoDialog dialog(services);
        dialog.varGatherer = gatherer.get();
        dialog.loadControls();
        save(dialog, "CommonConfigAInfo");
        whenModal("CommonConfigAInfoSRC", [](QWidget* modal) { modal->close(); });
        dialog.PickForCell(0, AdditionalInfoDialog::SourceId);
        whenModal("CommonConfigAInfoOXMO", [](QWidget* modal) { modal->close(); });
        dialog.PickForCell(0, AdditionalInfoDialog::TargetId);
    }
    {
        ConfigPasswordDialog ask(services);
        save(ask, "CommonAskForConfigPassword");
        ChangeConfigPasswordDialog change(services);
        save(change, "CommonChangeConfigPassword");
        SuperUserLoginDialog login(services);
        save(login, "CommonUISuperUserLogin");
    }
    QTextStream out(stdout);
    for (const QString& path : g_saved)
        out << path << Qt::endl;
    return g_saved.size() == 25 ? 0 : 1;
}
