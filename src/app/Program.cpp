#include "app/Program.h"

#include "app/ProgramText.h"

#include "VersionInfo.h"
#include "app/ConfigurationCheck.h"
#include "app/HomeAccess.h"
#include "app/HomeLock.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/CoreKeys.h"
#include "core/FileModes.h"
#include "core/HelpTopic.h"
#include "core/JournalLine.h"
#include "core/MessageBoxHandler.h"
#include "core/Services.h"
#include "core/TextConversions.h"
#include "core/TextLogger.h"
#include "csvcloud/CsvImportWorkflows.h"
#include "csvcloud/PasswordScrambler.h"
#include "import/ImportWorkflows.h"
#include "plantdb/AdditionalInfoMap.h"
#include "platform/NetInfo.h"
#include "platform/RaisedError.h"
#include "service/ServiceImportRoutines.h"
#include "service/ServiceRunner.h"
#include "source/MatchingSettings.h"
#include "source/SourceSettings.h"
#include "ui/ConnectProgressDialog.h"
#include "ui/MainWindow.h"
#include "ui/QtMessageBoxPresenter.h"
#include "ui/SessionEnd.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <memory>
#include <unistd.h>

namespace limsbridge {

namespace {

QString yesNo(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

QString Program::modePostfix() {
    return m_serviceMode ? QStringLiteral("_ntservice") : QStringLiteral("_interactive");
}

// The handle file names the log of the service that runs; a process that is
// not going to run must leave it alone.
void Program::configureLogger(bool maintainHandle) {
    m_services->logger().setLogPath(App::Path() + "/log");
    m_services->logger().setEnabled(true);
    m_services->logger().setBufferLength(1);
    m_services->logger().setPostfix(modePostfix());
    m_services->logger().setLogHandlePath(App::Path() + "/" + App::EXEName() + ".log_handle");
    m_services->logger().setLogHandleAssertion(m_serviceMode && maintainHandle);
}

// Tells the operator on standard error (the service manager's journal keeps
// it, with the priority) and in the log.
void Program::tellOperator(const QString& message, JournalPriority priority) {
    JournalLine::Write(priority, "LIMS Bridge: " + message, m_services->standardErrorToJournal());
    m_services->logger().WriteLog(message, 0);
}

// One process of each run mode per home: the service and the interactive
// window that watches it run side by side, but a second service (or a second
// window) would import the same data again and write every log line twice.
HomeLock::Result Program::lockHome() {
    auto& lock = m_homeLock;
    // A start after an ended one in the same process takes the lock anew.
    lock.reset();
    lock = std::make_unique<HomeLock>(App::Path(), App::EXEName() + modePostfix());
    return lock->tryLock();
}

// Said on standard error (and in the log, where there is one) and, in
// interactive mode, in a box: started from a menu, nothing else would show.
void Program::refuseToStart(const QString& message) {
    tellOperator(message);
    if (!m_serviceMode)
        m_services->messages().QorMsgBox(message, 48, "Unable to start " + App::DisplayName());
}

QString Program::refusalMessage() {
    const HomeLock& lock = *m_homeLock;
    const qint64 pid = lock.holderPid();
    const QString holder = pid > 0 ? " (pid " + QString::number(pid) + ")" : QString();
    return QStringLiteral(
               "Another %1 process%2 already runs on the home %3 (lock file %4); this one does not start.")
        .arg(m_serviceMode ? "service" : "interactive", holder, App::Path(), lock.path());
}

// A password in a file that other users can read is no secret: warn about the
// configuration and the password files the program reads.
void Program::warnAboutReadableSecrets() {
    const QString home = App::Path();
    const QString files[] = {m_services->config().path(), QFileInfo(home).path() + "/tzpo.pzt",
                             home + "/tzpo.pzt"};
    for (const QString& file : files) {
        const QString warning = FileModes::exposedFileWarning(file);
        if (!warning.isEmpty())
            m_services->logger().WriteLog(warning, 0);
    }
}

// What an earlier version or a permissive umask left open to other users is
// closed after the warning named it; in a shared home the group gets the
// configuration and the password file (only the owner of a file may change it).
void Program::closeHomeToOthers() {
    const QString home = App::Path();
    const QStringList secrets = {m_services->config().path(), home + "/tzpo.pzt"};
    FileModes::closeToOthers(secrets +
                                 QStringList{home + "/" + App::EXEName() + ".log_handle", m_homeLock->path()},
                             home + "/log");
    FileModes::shareSecretsWithGroup(secrets);
}

void Program::writeBanner() {
    using namespace VersionInfo;
    const QString version = VersionNumber();
    m_services->logger().WriteLog(QString::fromUtf8(Comments), 0);
    m_services->logger().WriteLog(QString::fromUtf8(Title) + " version " + version + " (Build " +
                                      QString::fromUtf8(FileDescription) + ")",
                                  0);
    m_services->logger().WriteLog("Build Numbers : " + QString::fromUtf8(FileDescription) +
                                      " (Application)  " + "65" + " (Type) " + "149" + " (Platform)",
                                  0);
    m_services->logger().WriteLog("ID: " + QString::fromUtf8(ProductName), 0);
    m_services->logger().WriteLog("Running on " + m_services->host().AllTextDump(), 0);
}

void Program::registerKeys() {
    RegisterCoreKeys(m_services->config(), Clock::now());
    AdditionalInfoMap::DefineTree(m_services->config());
    RegisterMatchingDefaults(m_services->config());
    RegisterSourceDefaults(m_services->config());
}

// Reads a whole number from a key, clamps it to [low, high] and writes the
// result back; a text that is not a number gives the fallback.
qint16 Program::clampedSetting(const QString& key, int low, int high, int fallback) {
    qint16 result = qint16(fallback);
    if (const auto value = TextConversions::ToDouble(m_services->config().item(key))) {
        // Values beyond the 16-bit range are clamped like any other.
        const double clamped = qBound(double(low), *value, double(high));
        result = TextConversions::CInt(clamped).value_or(qint16(fallback));
    }
    m_services->config().setItem(key, QString::number(result));
    return result;
}

void Program::applyLogSettings() {
    const qint16 verbosity = clampedSetting("OPTIONS\\LOG_VERBOSITY", 0, 9, 0);
    m_services->logger().setVerbosity(verbosity);
    m_services->logger().AssertVerbosity();

    const qint16 days = clampedSetting("OPTIONS\\KEEP_LOGS_FOR", 7, 1000, 30);
    m_services->logger().LSM_Init(days);
    m_services->logger().LSM_Run();
}

void Program::writeDiagnostics() {
    m_services->logger().WriteLog("PATH=" + App::Path(), 2);
    m_services->logger().WriteLog("EXENAME=" + App::EXEName(), 2);
    m_services->logger().WriteLog("COMMAND=" + m_commandLine, 2);
    m_services->logger().WriteLog("THREAD_ID=" + QString::number(::gettid()), 2);
    m_services->logger().WriteLog("TASK_VISIBLE=" + yesNo(!m_serviceMode), 2);
    m_services->logger().WriteLog("TASK_UNATTENTED_APP=" + yesNo(m_serviceMode), 2);
    m_services->logger().WriteLog("HINSTANCE=" + QString::number(::getpid()), 2);
    m_services->setHelpFolder(ProgramHelpFolder());
    m_services->logger().WriteLog("HELPFILE=" + m_services->helpFolder(), 2);
    m_services->config().dumpConfiguration();
}

void Program::loadCsvValues() {
    const ConfigStore& config = m_services->config();
    auto yes = [&config](const char* key) { return config.item(QString::fromUtf8(key)) == "YES"; };
    auto text = [&config](const char* key) { return config.item(QString::fromUtf8(key)); };
    CsvSettings& Csv = m_services->csv();
    Csv.CsvOutputEnabled = yes("CSV\\CSV_OUTPUT");
    Csv.CsvInputEnabled = yes("CSV\\CSV_INPUT");
    Csv.CsvOutPath = text("CSV\\CSV_OUT_PATH");
    Csv.CsvOutFileName = text("CSV\\CSV_OUT_FILENAME");
    Csv.CsvOutOverwrite = yes("CSV\\CSV_OUT_OVERWRITE");
    Csv.CsvOutScadaStat = yes("CSV\\CSV_OUT_SCADA_STAT");
    Csv.CsvInPath = text("CSV\\CSV_IN_PATH");
    Csv.CsvInFileName = text("CSV\\CSV_IN_FILENAME");
    Csv.CsvExportEnabled = yes("CSV\\CSV_EXPORT");
    Csv.CsvExpUrl = text("CSV\\CSV_EXP_URL");
    Csv.CsvExpUser = text("CSV\\CSV_EXP_USER");
    try {
        Csv.CsvExpPassword = UnscramblePassword(text("CSV\\CSV_EXP_PWD"));
    } catch (const RaisedError& error) {
        // A damaged stored password must not stop the program; the upload will
        // report the failed sign-in.
        Csv.CsvExpPassword.clear();
        m_services->logger().WriteLog("Unable to read CSV\\CSV_EXP_PWD: " + QString::number(error.number()) +
                                          " - " + error.description(),
                                      0);
    }
    Csv.CsvExpProxy = text("CSV\\CSV_EXP_PROXY");
    Csv.CsvExpPlant = text("CSV\\CSV_EXP_PLANT");
    Csv.CsvExpPlantId = text("CSV\\CSV_EXP_PLANT_ID");
}

Program::Program() = default;

Program::~Program() {
    shutdown();
}

bool Program::start(const QString& commandLine) {
    m_commandLine = commandLine;
    m_services = std::make_unique<Services>();
    m_serviceMode = IsServiceCommandLine(commandLine);
    // The service's standard error is the service manager's journal.
    m_services->setStandardErrorToJournal(m_serviceMode);
    if (m_serviceMode)
        JournalLine::InstallQtMessagePriorities();
    m_services->setWindowsAllowed(!m_serviceMode);
    m_services->messages().setLogHandler(&m_services->logger());
    m_services->messages().setSilentOperation(m_serviceMode);
    if (!m_serviceMode) {
        m_presenter = std::make_unique<QtMessageBoxPresenter>();
        m_services->messages().setPresenter(m_presenter.get());
    }
    const QString home = App::Path();
    const QString configPath = home + "/" + App::EXEName() + ".xml";
    if (const QString cause = HomeProblem(home, configPath); !cause.isEmpty()) {
        // Nothing can be written there, not even a log: say so and end.
        m_services->logger().setEnabled(false);
        refuseToStart(HomeProblemMessage(home, cause));
        return false;
    }
    const HomeLock::Result lock = lockHome();
    configureLogger(lock != HomeLock::Result::HeldElsewhere);
    if (lock == HomeLock::Result::HeldElsewhere) {
        refuseToStart(refusalMessage());
        return false;
    }
    if (lock == HomeLock::Result::Unavailable)
        tellOperator("cannot create the lock file " + m_homeLock->path() + ": " + m_homeLock->errorText() +
                         "; nothing keeps a second process off this home.",
                     JournalPriority::Warning);
    m_services->host().GetNetInfo();
    writeBanner();
    if (!m_serviceMode) {
        m_connectProgress = std::make_unique<ConnectProgressWindow>(*m_services);
        m_services->setConnectProgress(m_connectProgress.get());
    }
    m_services->config().setLogHandler(&m_services->logger());
    m_services->config().setPath(configPath);
    registerKeys();

    if (!m_services->config().ReadConfig()) {
        const QString message = "Unable to read configuration at " + m_services->config().path();
        JournalLine::Write(JournalPriority::Error, "LIMS Bridge: " + message,
                           m_services->standardErrorToJournal());
        m_services->messages().QorMsgBox(message, 48, "Unable to start " + App::DisplayName());
        return false;
    }

    warnAboutReadableSecrets();
    closeHomeToOthers();
    applyLogSettings();
    m_services->config().setEncryptData(
        m_services->config().item("OPTIONS\\ENCRYPT_PROTECT_CONFIG").toUpper() == "YES");
    writeDiagnostics();
    loadCsvValues();

    if (m_serviceMode)
        startServiceMode();
    else
        startInteractiveMode();
    return true;
}

int Program::check(QTextStream& out) {
    m_commandLine = QStringLiteral("--check");
    m_services = std::make_unique<Services>();
    // As the service would run: no window, boxes answered silently. Nothing is
    // logged to a file; the check reads what the work below says instead.
    m_serviceMode = true;
    m_services->setWindowsAllowed(false);
    m_services->logger().setEnabled(false);
    m_services->messages().setLogHandler(&m_services->logger());
    m_services->messages().setSilentOperation(true);
    const QString home = App::Path();
    const QString configPath = home + "/" + App::EXEName() + ".xml";
    QString problem = HomeProblem(home, configPath);
    m_services->config().setLogHandler(&m_services->logger());
    m_services->config().setPath(configPath);
    registerKeys();
    // A missing configuration is not created: the check writes nothing.
    if (problem.isEmpty() && QFileInfo::exists(configPath) && !m_services->config().ReadConfig())
        problem = "its configuration " + configPath + " cannot be read";
    m_services->config().setEncryptData(
        m_services->config().item("OPTIONS\\ENCRYPT_PROTECT_CONFIG").toUpper() == "YES");
    loadCsvValues();
    const bool passed = ConfigurationCheck(
                            *m_services, [&out](const QString& line) { out << line << Qt::endl; }, problem)
                            .run();
    out << (passed ? "Every check passed." : "At least one check failed.") << Qt::endl;
    return passed ? 0 : 1;
}

void Program::startInteractiveMode() {
    auto& window = m_mainWindow;
    window = std::make_unique<MainWindow>(*m_services);
    window->prepareWindow();
    window->setWindowTitle(InteractiveCaption());
    window->show();
}

void Program::startServiceMode() {
    auto& form = m_serviceForm;
    form = std::make_unique<ServiceRunner>(*m_services);
    form->setCaption(QString::fromUtf8(VersionInfo::ProductName));
    ServiceImportRoutines routines = HeadlessServiceImportRoutines();
    routines.ImportAll = ImportAll;
    routines.ImportAllFromCsv = ImportAllFromCsv;
    // With CSV output on, the import workflows hand the gathered variables
    // to the run that writes the CSV file.
    routines.csvOutput = RunImportToCsv;
    form->setImportRoutines(std::move(routines));
    form->RunService();
}

void Program::requestEnd(int signal) {
    m_endRequested = true;
    if (m_serviceForm)
        m_serviceForm->EndWhenIdle(signal);
    else if (!m_serviceMode && QCoreApplication::instance())
        EndInteractiveSession(*QCoreApplication::instance());
    else
        QCoreApplication::quit();
}

bool Program::endRequested() const {
    return m_endRequested;
}

void Program::shutdown() {
    m_mainWindow.reset();
    if (m_services)
        m_services->setConnectProgress(nullptr);
    m_connectProgress.reset();
    m_serviceForm.reset();
    if (m_services)
        m_services->logger().closeLog();
    m_homeLock.reset();
}

} // namespace limsbridge
