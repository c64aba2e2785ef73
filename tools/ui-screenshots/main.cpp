// Opens each window of interactive mode over the demo home named by
// LIMSBRIDGE_HOME (its configuration pointing at a demo plant database and
// laboratory), fills it as a user would see it, and saves one PNG per window
// into the folder given as the argument. The main window is drawn in the
// middle of a real Import All, with its progress in the status bar. The
// service windows show the service the script started through the stand-in
// systemctl it put first on PATH: the real program in service mode, writing
// its log into the same home.
#include "core/ActivityLog.h"
#include "core/AppInfo.h"
#include "core/Globals.h"
#include "core/QORConfiguration.h"
#include "core/QORLoggerTXT.h"
#include "core/TimeUtilities.h"
#include "import/ImportProgress.h"
#include "platform/DbConnection.h"
#include "support/target/TestProcess.h"
#include "target/CommonVarGatherer.h"
#include "target/ConnectionManager.h"
#include "ui/CommonAskForConfigPassword.h"
#include "ui/CommonChangeConfigPassword.h"
#include "ui/CommonConfigAInfo.h"
#include "ui/CommonConfigAdvanced.h"
#include "ui/CommonConfigCollector.h"
#include "ui/CommonConfigNTSvc.h"
#include "ui/CommonConfigUnits.h"
#include "ui/CommonConfigZuriVARU.h"
#include "ui/CommonLastRunViewer.h"
#include "ui/CommonNTActivity.h"
#include "ui/CommonNTControl.h"
#include "ui/CommonPickVariable.h"
#include "ui/CommonTestSource.h"
#include "ui/CommonUI.h"
#include "ui/CommonUIDatePicker.h"
#include "ui/CommonUIDatePickerUTC.h"
#include "ui/CommonUISuperUserLogin.h"
#include "ui/CustomConfig.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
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
// first facility's records.
class PicturingProgress : public ImportProgress {
public:
    explicit PicturingProgress(CommonUI& window) : m_window(window) {}
    void facilityStarted(int index, int count, const QString& facility, const QString& name) override {
        m_window.facilityStarted(index, count, facility, name);
    }
    void recordReached(int record, int count) override {
        m_window.recordReached(record, count);
        if (!m_taken && record >= count / 2) {
            m_taken = true;
            save(m_window, "CommonUI");
        }
    }
    void runEnded() override { m_window.runEnded(); }

private:
    CommonUI& m_window;
    bool m_taken = false;
};

std::unique_ptr<CommonVarGatherer> gatherDemoVariables() {
    ConnectionManager manager;
    if (!ConfigureConnectionManager(manager))
        return nullptr;
    DbConnection root;
    manager.ConfigCnn4QORROOT(root);
    root.Open();
    auto gatherer = std::make_unique<CommonVarGatherer>();
    const qint32 collector = Config->item("ZURIVARU\\G2_SERVER_INTERFACE_ID").toInt();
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
    ServiceMode = false;
    process.logger().setVerbosity(1);

    {
        // The main window during a real import, and the date dialog that starts it.
        CommonUI window;
        window.setWindowTitle("LIMS Bridge - Interactive Mode");
        window.Form_Load();
        window.show();
        PicturingProgress progress(window);
        setImportProgress(&progress);
        whenModal("CommonUIDatePicker",
                  [](QWidget* dialog) { dialog->findChild<QAction*>("wizard")->trigger(); });
        window.action("mnuImportAll")->trigger();
        setImportProgress(nullptr);
    }
    {
        CommonUIDatePickerUTC dialog;
        dialog.Init(5, 60, double(UtcOffsetSeconds()) / 60);
        dialog.Form_Load();
        save(dialog, "CommonUIDatePickerUTC");
    }
    if (auto gatherer = gatherDemoVariables()) {
        CommonPickVariable picker;
        picker.PreLoadVariables(*gatherer);
        for (int row = 0; row < picker.lpVars()->rowCount(); row += 2)
            picker.lpVars()->selectRow(row);
        save(picker, "CommonPickVariable");
    }
    {
        CommonConfigZuriVARU dialog;
        dialog.Form_Load();
        save(dialog, "CommonConfigZuriVARU");
    }
    {
        CommonConfigCollector dialog;
        dialog.Form_Load();
        save(dialog, "CommonConfigCollector");
    }
    {
        CommonLastRunViewer viewer;
        viewer.Form_Load();
        save(viewer, "CommonLastRunViewer");
    }
    {
        CommonConfigNTSvc dialog;
        dialog.Form_Load();
        save(dialog, "CommonConfigNTSvc");
    }
    {
        CommonNTControl dialog;
        dialog.Form_Load();
        save(dialog, "CommonNTControl");
    }
    {
        CommonNTActivity window;
        window.Form_Load();
        save(window, "CommonNTActivity");
    }
    const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(0, 0));
    {
        // The source configuration after a query test over yesterday and today.
        CustomConfig dialog;
        dialog.Form_Load();
        dialog.show();
        dialog.findChild<QTabWidget*>("tabs")->setCurrentIndex(1);
        whenModal("CustomConfig-DateRange", [yesterday](QWidget* modal) {
            auto* picker = qobject_cast<CommonUIDatePicker*>(modal);
            picker->setStartValue(yesterday);
            picker->setEndValue(QDateTime::currentDateTime());
            picker->reject();
        });
        dialog.findChild<QPushButton*>("btnTestQuery")->click();
        save(dialog, "CustomConfig");
    }
    {
        CommonTestSource dialog;
        dialog.Form_Load();
        dialog.findChild<QDateTimeEdit*>("dateS")->setDateTime(yesterday);
        dialog.findChild<QPushButton*>("Command1")->click();
        dialog.findChild<QPushButton*>("Command2")->click();
        save(dialog, "CommonTestSource");
    }
    {
        CommonConfigUnits dialog;
        dialog.Form_Load();
        save(dialog, "CommonConfigUnits");
    }
    {
        CommonConfigAdvanced dialog;
        dialog.Form_Load();
        auto* tabs = dialog.findChild<QTabWidget*>("tabs");
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            save(dialog, "CommonConfigAdvanced-" + QString::number(tab + 1));
        }
    }
    {
        // The additional-info grid, with each of its pickers open over it.
        auto gatherer = gatherDemoVariables();
        CommonConfigAInfo dialog;
        dialog.varGatherer = gatherer.get();
        dialog.Form_Load();
        save(dialog, "CommonConfigAInfo");
        whenModal("CommonConfigAInfoSRC", [](QWidget* modal) { modal->close(); });
        dialog.PickForCell(0, CommonConfigAInfo::SourceId);
        whenModal("CommonConfigAInfoOXMO", [](QWidget* modal) { modal->close(); });
        dialog.PickForCell(0, CommonConfigAInfo::TargetId);
    }
    {
        CommonAskForConfigPassword ask;
        save(ask, "CommonAskForConfigPassword");
        CommonChangeConfigPassword change;
        save(change, "CommonChangeConfigPassword");
        CommonUISuperUserLogin login;
        save(login, "CommonUISuperUserLogin");
    }
    QTextStream out(stdout);
    for (const QString& path : g_saved)
        out << path << Qt::endl;
    return g_saved.size() == 25 ? 0 : 1;
}
