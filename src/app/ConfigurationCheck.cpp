/*
 * Runs the checks one after another, and each prints one OK, FAIL or SKIP line through the
 * printer; the object remembers whether any check failed. Later checks reuse what earlier ones
 * built: the plant connection in m_root, the gatherer with m_collectorUsable, the matcher, and the
 * laboratory reader with m_sourceRead. That is why run must call them in its fixed order. While
 * the object lives, every level-0 line the logger writes is collected in m_logged. markLog before
 * a step and loggedSinceMark after it turn what that step logged into the reason given for a
 * failure.
 */
#include "app/ConfigurationCheck.h"

#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/DateText.h"
#include "core/FileModes.h"
#include "core/PlantConnectionOpen.h"
#include "core/Services.h"
#include "core/SettingValues.h"
#include "core/TextLogger.h"
#include "core/ValueConversions.h"
#include "csvcloud/CloudSignIn.h"
#include "import/ImportRun.h"
#include "import/RecoverySettings.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/VariableGatherer.h"
#include "platform/DbConnection.h"
#include "platform/RaisedError.h"
#include "service/ServiceSchedule.h"
#include "source/LabResult.h"
#include "source/LabSourceReader.h"
#include "source/ResultMatchFinder.h"
#include "source/VariableMatcher.h"
#include "source/VariableRecord.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace limsbridge {

namespace {

// The check names that follow OK, FAIL or SKIP at the start of each report line.
const QString kHome = QStringLiteral("home");
const QString kSettings = QStringLiteral("settings");
const QString kPlantDatabase = QStringLiteral("plant database");
const QString kCollector = QStringLiteral("collector");
const QString kVariables = QStringLiteral("variables");
const QString kSource = QStringLiteral("laboratory source");
const QString kMatching = QStringLiteral("matching");
const QString kCsvFolder = QStringLiteral("CSV output folder");
const QString kCloud = QStringLiteral("cloud sign-in");

// The fix shared by the failures that come from reaching or reading the plant database.
const QString kConnectionFix =
    QStringLiteral("check Configuration > Connection to Vell OXMO and the password file tzpo.pzt "
                   "(/opt/limsbridge/bin/lb-passwordfile writes it)");
// The fix shared by the collector failures; the disabled case puts its own advice before it.
const QString kCollectorFix = QStringLiteral("choose this installation's collector in Configuration > "
                                             "Collector Configuration");

} // namespace

ConfigurationCheck::ConfigurationCheck(Services& services, Printer print, QString homeProblem)
    : m_services(services), m_reports(services), m_print(std::move(print)),
      m_homeProblem(std::move(homeProblem)) {
    // What the work below logs is the reason a check gives for a failure.
    m_services.logger().setLineObserver([this](const QString& text, int level) {
        // Only level-0 lines are kept, so output written at a higher verbosity never becomes a
        // failure's reason.
        if (level == 0)
            m_logged << text;
    });
}

ConfigurationCheck::~ConfigurationCheck() {
    // Clears the observer, whose lambda captures this, so the logger keeps no call into a
    // destroyed check.
    m_services.logger().setLineObserver({});
}

// The order is required: checkCollector needs m_root, checkVariables needs the gatherer, and
// checkMatching needs the matcher and a successful source read. Only fail sets m_failed, so SKIP
// lines alone still let run return true.
bool ConfigurationCheck::run() {
    checkHome();
    checkSettings();
    checkPlantDatabase();
    checkCollector();
    checkVariables();
    checkSource();
    checkMatching();
    checkCsvFolder();
    checkCloudSignIn();
    return !m_failed;
}

void ConfigurationCheck::ok(const QString& check, const QString& detail) {
    m_print("OK   " + check + ": " + detail);
}

void ConfigurationCheck::fail(const QString& check, const QString& problem, const QString& fix) {
    m_failed = true;
    // A problem that already ends in a period keeps it, so a line never ends in two; e.g. "cannot
    // connect: timeout" gives "FAIL plant database: cannot connect: timeout. Fix: ...".
    const QString sentence = problem.endsWith(QLatin1Char('.')) ? problem : problem + ".";
    m_print("FAIL " + check + ": " + sentence + " Fix: " + fix + ".");
}

void ConfigurationCheck::skip(const QString& check, const QString& why) {
    m_print("SKIP " + check + ": " + why);
}

void ConfigurationCheck::markLog() {
    // Records how many lines have been logged so far; loggedSinceMark only looks at lines from
    // this index on.
    m_mark = m_logged.size();
}

QString ConfigurationCheck::loggedSinceMark() const {
    // A box the work below showed (logged, since the check is silent) says it best.
    for (qsizetype i = m_logged.size() - 1; i >= m_mark; --i) {
        // Searching from the newest line back to the mark, a line starting with the
        // eight-character prefix "PROMPT= " wins, and mid(8) drops that prefix.
        if (m_logged[i].startsWith(QLatin1String("PROMPT= ")))
            return m_logged[i].mid(8).simplified();
    }
    // Otherwise the newest non-blank line is used, with its whitespace collapsed. If nothing was
    // logged since the mark, the result is empty, and callers either print it as it is or put
    // their own words in its place.
    for (qsizetype i = m_logged.size() - 1; i >= m_mark; --i) {
        const QString line = m_logged[i].trimmed();
        if (!line.isEmpty())
            return line.simplified();
    }
    return QString();
}

void ConfigurationCheck::checkHome() {
    const QString home = App::Path();
    // A home problem found before the configuration was read ends this check at once, because the
    // files inside the home cannot be judged.
    if (!m_homeProblem.isEmpty()) {
        fail(kHome, "cannot use " + home + ": " + m_homeProblem + ".",
             "run the check as the service user (runuser -u limsbridge -- limsbridge --check) or as a member "
             "of "
             "the home's group, or set LIMSBRIDGE_HOME");
        return;
    }
    // The check never creates a missing configuration, so a missing file is a failure, with advice
    // to start the program once.
    if (!QFileInfo::exists(m_services.config().path())) {
        fail(kHome, "there is no configuration " + m_services.config().path() + ".",
             "start LIMS Bridge once (the window, or the service) to create it with its defaults");
        return;
    }
    bool exposed = false;
    // Each of the two files that is open to others gets its own FAIL line; only whether the
    // warning text is empty matters here.
    for (const QString& file : {m_services.config().path(), home + "/tzpo.pzt"}) {
        const QString warning = FileModes::exposedFileWarning(file);
        if (warning.isEmpty())
            continue;
        exposed = true;
        // In a shared home the group keeps read and write access, so the advised mode is 660
        // instead of 600.
        const QString mode = FileModes::isSharedFolder(home) ? QStringLiteral("660") : QStringLiteral("600");
        fail(kHome,
             file + " has mode " + FileModes::modeText(file) + " and holds passwords that others may read.",
             "chmod " + mode + " " + file);
    }
    // The OK line appears only when neither file is exposed.
    if (!exposed)
        ok(kHome,
           home + " (mode " + FileModes::modeText(home) + "), configuration " + m_services.config().path());
}

void ConfigurationCheck::checkSettings() {
    // The same readers as the scheduler and the import run, so the same rules.
    m_reports.forget();
    QString scheduleError;
    try {
        // A schedule that cannot be read raises RaisedError; its description is kept for a FAIL
        // line after the settings lines.
        NextScheduledRun(m_services.config(), m_reports, Clock::now(), true);
    } catch (const RaisedError& error) {
        scheduleError = error.description();
    }
    RecoverySettings::Read(m_services.config(), QStringLiteral("SOURCE"), m_reports);
    RecoverySettings::Read(m_services.config(), QStringLiteral("TARGET"), m_reports);
    ImportRun::StartDateShiftMinutes(m_services.config(), m_reports);
    // Read at start, where they are brought within their bounds.
    SettingValues::Number(m_services.config(), QStringLiteral("OPTIONS\\LOG_VERBOSITY"),
                          NumberRule{0, 0, 9, 0}, m_reports);
    SettingValues::Number(m_services.config(), QStringLiteral("OPTIONS\\KEEP_LOGS_FOR"),
                          NumberRule{30, 7, 1000, 7}, m_reports);
    // The readers above record in m_reports each setting they had to replace with a fallback or a
    // bound. Those lines are taken here, and m_reports is then emptied.
    const QStringList replaced = m_reports.told();
    m_reports.forget();

    const QString fix =
        QStringLiteral("enter a number within the bounds in the window that holds the setting");
    // Each replaced setting gives its own FAIL line with the same fix.
    for (const QString& line : replaced)
        fail(kSettings, line, fix);
    if (!scheduleError.isEmpty())
        fail(kSettings, "the schedule cannot be read: " + scheduleError + ".",
             "set the schedule in Configuration > Automated Import Configuration");
    // The next run is computed for the OK line only when both the number settings and the schedule
    // were read without a problem.
    if (replaced.isEmpty() && scheduleError.isEmpty())
        ok(kSettings,
           QStringLiteral("every number setting can be used; the next scheduled import is due ") +
               DateText::General(NextScheduledRun(m_services.config(), m_reports, Clock::now(), false)));
}

void ConfigurationCheck::checkPlantDatabase() {
    ConnectionManager manager(m_services.logger());
    // Settings that cannot configure the manager end this check before any connection is tried.
    // m_root then stays null, so the collector check is skipped.
    if (!ConfigureConnectionManager(manager, m_services.config())) {
        fail(kPlantDatabase, QStringLiteral("the connection settings cannot be used."), kConnectionFix);
        return;
    }
    // m_root outlives this method so that the collector and variables checks use the same
    // connection. It is reset after a failed open, so a null m_root means the database could not
    // be reached.
    m_root = std::make_unique<DbConnection>();
    manager.ConfigCnn4QORROOT(*m_root);
    QString error;
    markLog();
    if (!OpenTargetConnection(m_services, *m_root, error, false, nullptr)) {
        m_root.reset();
        // error is filled by OpenTargetConnection; simplified collapses any line breaks so the
        // report stays on one line.
        fail(kPlantDatabase, "cannot connect: " + error.simplified(), kConnectionFix);
        return;
    }
    // The detail names the configured data source, not anything the connection returns.
    ok(kPlantDatabase, "connected to " + m_services.config().item(
                                             QStringLiteral("ZURIVARU\\ZURIVARU_CONNECTION_DATASOURCE")));
}

void ConfigurationCheck::checkCollector() {
    if (!m_root) {
        skip(kCollector, QStringLiteral("the plant database cannot be reached"));
        return;
    }
    const qint32 id = ValueConversions::toLong(
        m_services.config().item(QStringLiteral("ZURIVARU\\G2_SERVER_INTERFACE_ID")));
    // The gatherer is kept for checkVariables and checkMatching, which walk its facilities and
    // variables.
    m_gatherer = std::make_unique<VariableGatherer>(m_services, m_services.config());
    markLog();
    if (!m_gatherer->ReadAboutCollector(id, *m_root)) {
        // After a failed read, a nonzero CollectorID is taken as a collector that was found but
        // could not be read, and the logged reason is given. Zero is taken as no such collector.
        if (m_gatherer->CollectorID() != 0)
            fail(kCollector, "collector " + QString::number(id) + " cannot be read: " + loggedSinceMark(),
                 kCollectorFix);
        else
            fail(kCollector, "collector " + QString::number(id) + " does not exist in the plant database.",
                 kCollectorFix);
        return;
    }
    // A disabled collector is reported with the user who disabled it and the time, as the gatherer
    // read them.
    if (!m_gatherer->CollectorEnabled()) {
        fail(kCollector,
             "collector '" + m_gatherer->CollectorName() + "' (" + QString::number(id) +
                 ") was marked as DISABLED by '" + m_gatherer->CollectorChangedAuditUSer() + "' on " +
                 DateText::General(m_gatherer->CollectorChangedTimeStamp()) + ".",
             "enable it in the plant database, or " + kCollectorFix);
        return;
    }
    // A failure here is a database read problem, so the fix given is the connection fix, not the
    // collector fix.
    if (!m_gatherer->ReadZuriVARU(id, *m_root)) {
        fail(kCollector, "its facilities and variables cannot be read: " + loggedSinceMark(), kConnectionFix);
        return;
    }
    // Set only after the collector was found, is enabled and was fully read; checkVariables skips
    // when it is not set.
    m_collectorUsable = true;
    QStringList facilities;
    // MoveFirst rewinds the facility cursor; the later checks rewind it again before their own
    // walks.
    for (m_gatherer->MoveFirst(); !m_gatherer->EOF_Facility(); m_gatherer->MoveNext_Facility())
        facilities << m_gatherer->Current_Facility();
    ok(kCollector, "'" + m_gatherer->CollectorName() + "' (" + QString::number(id) + "), enabled, serves " +
                       (facilities.isEmpty() ? QStringLiteral("no facility") : facilities.join(", ")));
}

void ConfigurationCheck::checkVariables() {
    if (!m_collectorUsable) {
        skip(kVariables, QStringLiteral("the collector cannot be used"));
        return;
    }
    const QString fix =
        QStringLiteral("link variables to this collector in the plant database and give them the laboratory "
                       "location and test they stand for");
    // With no variables the check fails before the matcher is built, so m_matcher stays null and
    // checkMatching skips.
    if (m_gatherer->TotalVariable() == 0) {
        fail(kVariables, "no enabled variable is linked to collector '" + m_gatherer->CollectorName() + "'.",
             fix);
        return;
    }
    m_matcher = std::make_unique<VariableMatcher>(m_services, m_services.config());
    QStringList logbookIds;
    QStringList logbookFacilities;
    QStringList logbookReferences;
    markLog();
    if (!m_matcher->ReadZuriVARU(*m_gatherer, logbookIds, logbookFacilities, logbookReferences)) {
        // The matcher is dropped on failure; checkMatching treats a null matcher as variables that
        // cannot be read.
        m_matcher.reset();
        fail(kVariables, "the variables' definitions cannot be read: " + loggedSinceMark(), kConnectionFix);
        return;
    }
    QStringList perFacility;
    int withReferences = 0;
    for (m_gatherer->MoveFirst(); !m_gatherer->EOF_Facility(); m_gatherer->MoveNext_Facility()) {
        const QString facility = m_gatherer->Current_Facility();
        int count = 0;
        int referenced = 0;
        // The inner loop has no start step; it counts the variables the gatherer yields for the
        // current facility.
        for (; !m_gatherer->EOF_Variable(); m_gatherer->MoveNext_Variable()) {
            ++count;
            const auto record = m_matcher->GetVarRecord(facility, m_gatherer->Current_Variable());
            // A variable counts as cross-referenced when the matcher has a record for it with a
            // non-blank laboratory location. A variable with no record counts only toward the
            // total.
            if (record && !record->gLimsLocation().trimmed().isEmpty())
                ++referenced;
        }
        withReferences += referenced;
        // E.g. facility A with 3 of 5 variables referenced and facility B with 0 of 2 gives "A 3
        // of 5, B 0 of 2". withReferences is then 3, so the check passes even though B has none.
        perFacility << facility + " " + QString::number(referenced) + " of " + QString::number(count);
    }
    // The check fails only when no facility has any referenced variable.
    if (withReferences == 0) {
        fail(kVariables,
             "no linked variable has a laboratory cross-reference (" + perFacility.join(", ") + ").", fix);
        return;
    }
    ok(kVariables, "with cross-references: " + perFacility.join(", "));
}

void ConfigurationCheck::checkSource() {
    // The window is the day before now; this check needs nothing from the earlier checks.
    const QDateTime end = Clock::now();
    const QDateTime start = end.addDays(-1);
    m_source = std::make_unique<LabSourceReader>(m_services, m_services.config());
    m_source->PrepareForNextFacility(QStringLiteral("check"));
    m_source->setStartDate(start);
    m_source->setenddate(end);
    bool failed = false;
    markLog();
    m_source->ReadLIMSdata(failed);
    // The connection is destroyed before the outcome is judged, so it is closed on failure too;
    // RecordCount and the records are still used afterwards by the OK line and checkMatching.
    m_source->DestroyConnection();
    if (failed) {
        const QString reason = loggedSinceMark();
        fail(kSource,
             "the query over the last day (" + DateText::General(start) + " to " + DateText::General(end) +
                 ") failed: " + (reason.isEmpty() ? QStringLiteral("no reason given") : reason),
             QStringLiteral("check the connection and the query in Configuration > Source Configuration (its "
                            "Test buttons show the same); the query needs the columns FINAL, SAMPDATE, "
                            "ANALYTE, SAMPLOC and UNITS"));
        return;
    }
    // Set only on success; checkMatching skips when it is not set.
    m_sourceRead = true;
    ok(kSource, QString::number(m_source->RecordCount()) + " result(s) over the last day (" +
                    DateText::General(start) + " to " + DateText::General(end) + ")");
}

void ConfigurationCheck::checkMatching() {
    // When both are missing, the laboratory source is named, because m_sourceRead is tested first.
    if (!m_sourceRead || !m_matcher) {
        skip(kMatching, m_sourceRead ? QStringLiteral("the variables cannot be read")
                                     : QStringLiteral("the laboratory source cannot be read"));
        return;
    }
    const qint32 results = m_source->RecordCount();
    // A day with no results is a SKIP, not a failure, because there is nothing to match.
    if (results == 0) {
        skip(kMatching, QStringLiteral("the last day has no result to match"));
        return;
    }
    QStringList facilities;
    // The facility names are collected once, so the result loop never moves the gatherer's cursor.
    for (m_gatherer->MoveFirst(); !m_gatherer->EOF_Facility(); m_gatherer->MoveNext_Facility())
        facilities << m_gatherer->Current_Facility();
    int matched = 0;
    // The walk starts from the reader's current record. Each result counts at most once, because
    // break ends the facility loop at the first facility where the result matches.
    for (; !m_source->EOF_LimsRec(); m_source->MoveNext_LimsRec()) {
        const std::shared_ptr<LabResult> record = m_source->Get_LimsRec();
        for (const QString& facility : facilities) {
            // A new finder is made for each pair of result and facility.
            ResultMatchFinder finder;
            if (finder.MatchExists(*m_matcher, record, facility)) {
                ++matched;
                break;
            }
        }
    }
    if (matched == 0) {
        fail(kMatching,
             "none of the " + QString::number(results) + " result(s) of the last day matches a variable.",
             QStringLiteral(
                 "compare the variables' laboratory locations and tests with the SAMPLOC and ANALYTE "
                 "the query returns (at log verbosity 5 an import lists what matched nothing)"));
        return;
    }
    // E.g. 4 matching results out of 10 prints "4 of 10 result(s) of the last day match a
    // variable"; one match is enough to pass.
    ok(kMatching, QString::number(matched) + " of " + QString::number(results) +
                      " result(s) of the last day match a variable");
}

void ConfigurationCheck::checkCsvFolder() {
    // CSV output that is off gives OK, not SKIP, because nothing is needed for it.
    if (!m_services.csv().CsvOutputEnabled) {
        ok(kCsvFolder, QStringLiteral("CSV output is off"));
        return;
    }
    const QString folder = m_services.csv().CsvOutPath;
    const QFileInfo info(folder);
    const QString fix =
        QStringLiteral("create the folder and let the service user write to it; a folder outside "
                       "/var/lib/limsbridge also needs ReadWritePaths= in a drop-in "
                       "(systemctl edit limsbridge)");
    // An empty path, a path that does not exist and a path to a file all give the same failure.
    if (folder.isEmpty() || !info.isDir()) {
        fail(kCsvFolder, "'" + folder + "' is not a folder.", fix);
        return;
    }
    // access tests the real user of this process for write and search permission, both of which
    // are needed to create files in the folder, so the result holds for whoever runs the check.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        fail(kCsvFolder, "this user may not write to " + folder + ".", fix);
        return;
    }
    ok(kCsvFolder, folder + " is writable");
}

void ConfigurationCheck::checkCloudSignIn() {
    // An upload that is off gives OK, because nothing is needed for it.
    if (!m_services.csv().CsvExportEnabled) {
        ok(kCloud, QStringLiteral("the upload is off"));
        return;
    }
    QString token;
    markLog();
    // Success is judged only by whether the token is non-empty.
    SignInToCloud({m_services, m_services.csv()}, token, false);
    if (token.isEmpty()) {
        const QString reason = loggedSinceMark();
        // Without a logged reason the sentence ends in a period instead of ": " and the reason.
        fail(kCloud,
             "signing in to " + m_services.csv().CsvExpUrl + " failed" +
                 (reason.isEmpty() ? "." : ": " + reason),
             QStringLiteral("check the address, user and password of the upload in Configuration > Advanced "
                            "Configuration (its Test Connection button tries the same)"));
        return;
    }
    // The OK line names the address and the user, never the password.
    ok(kCloud, "signed in to " + m_services.csv().CsvExpUrl + " as " + m_services.csv().CsvExpUser);
}

} // namespace limsbridge
