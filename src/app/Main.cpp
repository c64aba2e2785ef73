#include "app/Main.h"

#include "VersionInfo.h"
#include "app/ConfigurationCheck.h"
#include "app/HomeAccess.h"
#include "app/HomeLock.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/CoreKeys.h"
#include "core/FileModes.h"
#include "core/Globals.h"
#include "core/HelpTopic.h"
#include "core/JournalLine.h"
#include "core/MessageBoxHandler.h"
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

// The objects that live as long as the process.
struct ProcessObjects {
    std::unique_ptr<HomeLock> homeLock;
    std::unique_ptr<NetInfo> hostNetInfo;
    std::unique_ptr<TextLogger> logger;
    std::unique_ptr<MessageBoxHandler> msgBoxHandler;
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<QtMessageBoxPresenter> presenter;
    std::unique_ptr<ConnectProgressWindow> connectProgress;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<ServiceRunner> serviceForm;
};

ProcessObjects& objects() {
    static ProcessObjects o;
    return o;
}

QString yesNo(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

void createProcessObjects() {
    ProcessObjects& o = objects();
    o.hostNetInfo = std::make_unique<NetInfo>();
    o.logger = std::make_unique<TextLogger>();
    o.msgBoxHandler = std::make_unique<MessageBoxHandler>();
    o.config = std::make_unique<ConfigStore>();
    HostNetInfo = o.hostNetInfo.get();
    Logger = o.logger.get();
    MsgBoxHandler = o.msgBoxHandler.get();
    Config = o.config.get();
}

QString modePostfix() {
    return ServiceMode ? QStringLiteral("_ntservice") : QStringLiteral("_interactive");
}

// The handle file names the log of the service that runs; a process that is
// not going to run must leave it alone.
void configureLogger(bool maintainHandle) {
    Logger->setLogPath(App::Path() + "/log");
    Logger->setEnabled(true);
    Logger->setBufferLength(1);
    Logger->setPostfix(modePostfix());
    Logger->setLogHandlePath(App::Path() + "/" + App::EXEName() + ".log_handle");
    Logger->setLogHandleAssertion(ServiceMode && maintainHandle);
}

// Tells the operator on standard error (the service manager's journal keeps
// it, with the priority) and in the log.
void tellOperator(const QString& message, JournalPriority priority = JournalPriority::Error) {
    JournalLine::Write(priority, "LIMS Bridge: " + message);
    Logger->WriteLog(message, 0);
}

// One process of each run mode per home: the service and the interactive
// window that watches it run side by side, but a second service (or a second
// window) would import the same data again and write every log line twice.
HomeLock::Result lockHome() {
    auto& lock = objects().homeLock;
    // A start after an ended one in the same process takes the lock anew.
    lock.reset();
    lock = std::make_unique<HomeLock>(App::Path(), App::EXEName() + modePostfix());
    return lock->tryLock();
}

// Said on standard error (and in the log, where there is one) and, in
// interactive mode, in a box: started from a menu, nothing else would show.
void refuseToStart(const QString& message) {
    tellOperator(message);
    if (!ServiceMode)
        MsgBoxHandler->QorMsgBox(message, 48, "Unable to start " + App::DisplayName());
}

QString refusalMessage() {
    const HomeLock& lock = *objects().homeLock;
    const qint64 pid = lock.holderPid();
    const QString holder = pid > 0 ? " (pid " + QString::number(pid) + ")" : QString();
    return QStringLiteral(
               "Another %1 process%2 already runs on the home %3 (lock file %4); this one does not start.")
        .arg(ServiceMode ? "service" : "interactive", holder, App::Path(), lock.path());
}

// A password in a file that other users can read is no secret: warn about the
// configuration and the password files the program reads.
void warnAboutReadableSecrets() {
    const QString home = App::Path();
    const QString files[] = {Config->path(), QFileInfo(home).path() + "/tzpo.pzt", home + "/tzpo.pzt"};
    for (const QString& file : files) {
        const QString warning = FileModes::exposedFileWarning(file);
        if (!warning.isEmpty())
            Logger->WriteLog(warning, 0);
    }
}

// What an earlier version or a permissive umask left open to other users is
// closed after the warning named it; in a shared home the group gets the
// configuration and the password file (only the owner of a file may change it).
void closeHomeToOthers() {
    const QString home = App::Path();
    const QStringList secrets = {Config->path(), home + "/tzpo.pzt"};
    FileModes::closeToOthers(
        secrets + QStringList{home + "/" + App::EXEName() + ".log_handle", objects().homeLock->path()},
        home + "/log");
    FileModes::shareSecretsWithGroup(secrets);
}

// "major.minor.revision"
QString versionNumber() {
    using namespace VersionInfo;
    return QString::number(Major) + "." + QString::number(Minor) + "." + QString::number(Revision);
}

void writeBanner() {
    using namespace VersionInfo;
    const QString version = versionNumber();
    Logger->WriteLog(QString::fromUtf8(Comments), 0);
    Logger->WriteLog(QString::fromUtf8(Title) + " version " + version + " (Build " +
                         QString::fromUtf8(FileDescription) + ")",
                     0);
    Logger->WriteLog("Build Numbers : " + QString::fromUtf8(FileDescription) + " (Application)  " + "65" +
                         " (Type) " + "149" + " (Platform)",
                     0);
    Logger->WriteLog("ID: " + QString::fromUtf8(ProductName), 0);
    Logger->WriteLog("Running on " + HostNetInfo->AllTextDump(), 0);
}

void registerKeys() {
    RegisterCoreKeys(*Config, Clock::now());
    AdditionalInfoMap::DefineTree(*Config);
    RegisterMatchingDefaults(*Config);
    RegisterSourceDefaults(*Config);
}

// Reads a whole number from a key, clamps it to [low, high] and writes the
// result back; a text that is not a number gives the fallback.
qint16 clampedSetting(const QString& key, int low, int high, int fallback) {
    qint16 result = qint16(fallback);
    if (const auto value = TextConversions::ToDouble(Config->item(key))) {
        // Values beyond the 16-bit range are clamped like any other.
        const double clamped = qBound(double(low), *value, double(high));
        result = TextConversions::CInt(clamped).value_or(qint16(fallback));
    }
    Config->setItem(key, QString::number(result));
    return result;
}

void applyLogSettings() {
    const qint16 verbosity = clampedSetting("OPTIONS\\LOG_VERBOSITY", 0, 9, 0);
    Logger->setVerbosity(verbosity);
    Logger->AssertVerbosity();

    const qint16 days = clampedSetting("OPTIONS\\KEEP_LOGS_FOR", 7, 1000, 30);
    Logger->LSM_Init(days);
    Logger->LSM_Run();
}

void writeDiagnostics() {
    Logger->WriteLog("PATH=" + App::Path(), 2);
    Logger->WriteLog("EXENAME=" + App::EXEName(), 2);
    Logger->WriteLog("COMMAND=" + App::CommandLine(), 2);
    Logger->WriteLog("THREAD_ID=" + QString::number(::gettid()), 2);
    Logger->WriteLog("TASK_VISIBLE=" + yesNo(!ServiceMode), 2);
    Logger->WriteLog("TASK_UNATTENTED_APP=" + yesNo(ServiceMode), 2);
    Logger->WriteLog("HINSTANCE=" + QString::number(::getpid()), 2);
    SetHelpFile();
    Logger->WriteLog("HELPFILE=" + App::HelpFile(), 2);
    Config->dumpConfiguration();
}

void loadCsvValues() {
    auto yes = [](const char* key) { return Config->item(QString::fromUtf8(key)) == "YES"; };
    auto text = [](const char* key) { return Config->item(QString::fromUtf8(key)); };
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
        Logger->WriteLog("Unable to read CSV\\CSV_EXP_PWD: " + QString::number(error.number()) + " - " +
                             error.description(),
                         0);
    }
    Csv.CsvExpProxy = text("CSV\\CSV_EXP_PROXY");
    Csv.CsvExpPlant = text("CSV\\CSV_EXP_PLANT");
    Csv.CsvExpPlantId = text("CSV\\CSV_EXP_PLANT_ID");
}

} // namespace

QString VersionText() {
    using namespace VersionInfo;
    return QString::fromUtf8(Title) + " " + versionNumber() + " (build " +
           QString::fromUtf8(FileDescription) + ")";
}

QString UsageText() {
    return VersionText() + QStringLiteral(R"( - moves laboratory results into the plant-data database.

Usage:
  limsbridge              interactive mode: opens the main window (needs a display)
  limsbridge NTSERVICE    service mode: no window; imports on the configured schedule
                          until SIGTERM or SIGINT (the systemd unit runs this)
  limsbridge --check      checks the configuration, the plant and laboratory databases and
                          the matching without importing or writing anything; exit 0
                          when every check passed (run it as the service user)
  limsbridge --help       this text
  limsbridge --version    the version

Environment:
  LIMSBRIDGE_HOME         the home folder; without it, /var/lib/limsbridge for the
                          installed program (shared by the group limsbridge), else the
                          program's own folder

Files of the home:
  limsbridge.xml          the configuration, written with its defaults on the first start
                          (0600; 0660 in a shared home, whose folder is set-group-id)
  tzpo.pzt                the plant-database password, scrambled (0600 or 0660 as above; also
                          read from the parent folder)
  log/                    one log file per start and day (folder 0750, or 2770 in a shared
                          home; files 0640)
  limsbridge.log_handle   in service mode, the path of the current log
  limsbridge_*.lock       keep a second process of the same mode off the home
  help/                   help pages; without it, the pages installed beside the program
)");
}

std::optional<QString> InformationRequest(const QStringList& arguments) {
    if (arguments.size() != 1)
        return std::nullopt;
    const QString& word = arguments.first();
    if (word == QLatin1String("--help") || word == QLatin1String("-h"))
        return UsageText();
    if (word == QLatin1String("--version"))
        return VersionText() + "\n";
    return std::nullopt;
}

QString NoDisplayText(const QString& reason) {
    return "LIMS Bridge: interactive mode needs a display to open its window on, and " + reason +
           ".\nStart it in a desktop session, or run the scheduled imports without a window: "
           "limsbridge NTSERVICE (the systemd unit limsbridge.service runs that). limsbridge --help "
           "lists the modes.\n";
}

QString MissingDisplayText() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return QString();
    }
    return NoDisplayText(QStringLiteral("none is set (DISPLAY and WAYLAND_DISPLAY are empty)"));
}

bool IsServiceCommandLine(const QString& commandLine) {
    return commandLine.toUpper() == QLatin1String("NTSERVICE");
}

QString InteractiveCaption() {
    using namespace VersionInfo;
    return "K" + QString::fromUtf8(ProductName) + " " + QString::fromUtf8(Comments) + " v" + versionNumber() +
           " - Interactive Mode";
}

bool Main(const QString& commandLine) {
    App::setCommandLine(commandLine);
    createProcessObjects();
    ServiceMode = IsServiceCommandLine(commandLine);
    // The service's standard error is the service manager's journal.
    JournalLine::SetStandardErrorToJournal(ServiceMode);
    JournalLine::InstallQtMessagePriorities();
    MsgBoxHandler->setLogHandler(Logger);
    MsgBoxHandler->setSilentOperation(ServiceMode);
    if (!ServiceMode) {
        objects().presenter = std::make_unique<QtMessageBoxPresenter>();
        MsgBoxHandler->setPresenter(objects().presenter.get());
    }
    const QString home = App::Path();
    const QString configPath = home + "/" + App::EXEName() + ".xml";
    if (const QString cause = HomeProblem(home, configPath); !cause.isEmpty()) {
        // Nothing can be written there, not even a log: say so and end.
        Logger->setEnabled(false);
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
        tellOperator("cannot create the lock file " + objects().homeLock->path() + ": " +
                         objects().homeLock->errorText() + "; nothing keeps a second process off this home.",
                     JournalPriority::Warning);
    HostNetInfo->GetNetInfo();
    writeBanner();
    if (!ServiceMode) {
        objects().connectProgress = std::make_unique<ConnectProgressWindow>();
        setConnectProgress(objects().connectProgress.get());
    }
    Config->setLogHandler(Logger);
    Config->setPath(configPath);
    registerKeys();

    if (!Config->ReadConfig()) {
        const QString message = "Unable to read configuration at " + Config->path();
        JournalLine::Write(JournalPriority::Error, "LIMS Bridge: " + message);
        MsgBoxHandler->QorMsgBox(message, 48, "Unable to start " + App::DisplayName());
        return false;
    }

    warnAboutReadableSecrets();
    closeHomeToOthers();
    applyLogSettings();
    Config->setEncryptData(Config->item("OPTIONS\\ENCRYPT_PROTECT_CONFIG").toUpper() == "YES");
    writeDiagnostics();
    loadCsvValues();

    if (ServiceMode)
        StartServiceMode();
    else
        StartInteractiveMode();
    return true;
}

int RunConfigurationCheck(QTextStream& out) {
    App::setCommandLine(QStringLiteral("--check"));
    createProcessObjects();
    // As the service would run: no window, boxes answered silently. Nothing is
    // logged to a file; the check reads what the work below says instead.
    ServiceMode = true;
    Logger->setEnabled(false);
    MsgBoxHandler->setLogHandler(Logger);
    MsgBoxHandler->setSilentOperation(true);
    const QString home = App::Path();
    const QString configPath = home + "/" + App::EXEName() + ".xml";
    QString problem = HomeProblem(home, configPath);
    Config->setLogHandler(Logger);
    Config->setPath(configPath);
    registerKeys();
    // A missing configuration is not created: the check writes nothing.
    if (problem.isEmpty() && QFileInfo::exists(configPath) && !Config->ReadConfig())
        problem = "its configuration " + configPath + " cannot be read";
    Config->setEncryptData(Config->item("OPTIONS\\ENCRYPT_PROTECT_CONFIG").toUpper() == "YES");
    loadCsvValues();
    const bool passed =
        ConfigurationCheck([&out](const QString& line) { out << line << Qt::endl; }, problem).run();
    out << (passed ? "Every check passed." : "At least one check failed.") << Qt::endl;
    return passed ? 0 : 1;
}

void StartInteractiveMode() {
    auto& window = objects().mainWindow;
    window = std::make_unique<MainWindow>();
    window->prepareWindow();
    window->setWindowTitle(InteractiveCaption());
    window->show();
}

void StartServiceMode() {
    auto& form = objects().serviceForm;
    form = std::make_unique<ServiceRunner>();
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

namespace {
bool g_endRequested = false;
} // namespace

void RequestEnd(int signal) {
    g_endRequested = true;
    if (auto& form = objects().serviceForm)
        form->EndWhenIdle(signal);
    else if (!ServiceMode && QCoreApplication::instance())
        EndInteractiveSession(*QCoreApplication::instance());
    else
        QCoreApplication::quit();
}

bool EndRequested() {
    return g_endRequested;
}

void ShutdownProcessObjects() {
    ProcessObjects& o = objects();
    o.mainWindow.reset();
    setConnectProgress(nullptr);
    o.connectProgress.reset();
    o.serviceForm.reset();
    if (Logger)
        Logger->closeLog();
    o.homeLock.reset();
}

} // namespace limsbridge
