/*
 * Prepares and runs the imports into the plant database. GatherVariablesForImport opens a root
 * connection, checks credentials and the collector version for interactive runs, and reads the
 * collector, its variables, last-run settings and facility lock dates into a VariableGatherer.
 * ImportAll then chooses a date range and hands the gatherer to RunImportToTargetOrCsv. That
 * function sends it either to the CSV hook or to RunImportToTarget, which drives ImportRun and
 * turns its result into the run's outcome and a closing activity line. Preparation failures go
 * through refuseImport, which records a failed outcome on the RunContext and shows a message
 * through Services.
 */
#include "import/ImportWorkflows.h"

#include "VersionInfo.h"
#include "core/AppInfo.h"
#include "core/ConfigStore.h"
#include "core/DateText.h"
#include "core/PlantConnectionOpen.h"
#include "core/Services.h"
#include "core/ValueConversions.h"
#include "import/ImportDateRange.h"
#include "import/ImportOutcome.h"
#include "import/ImportProgress.h"
#include "import/ImportRun.h"
#include "import/RunContext.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/RunDates.h"
#include "plantdb/VariableGatherer.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/DbValue.h"
#include "platform/RaisedError.h"

#include <QCoreApplication>

namespace limsbridge {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kExclamation = 48;

void messageBox(const Services& services, const QString& prompt, int buttons = kExclamation,
                const QString& title = QString()) {
    services.ask(prompt, buttons, title);
}

// An import that cannot start says why in a box (in service mode, in the
// log), and its outcome gives the same reason, or the prompt when none is given.
void refuseImport(const Services& services, RunContext* run, const QString& prompt,
                  const QString& title = QString(), const QString& reason = QString()) {
    // With no run, only the message is shown; the outcome carries the explicit reason when one is
    // given and the prompt otherwise.
    if (run)
        run->recordOutcome(ImportOutcome::Failure(reason.isEmpty() ? prompt : reason));
    messageBox(services, prompt, kExclamation, title);
}

// The text setting is converted to a number by ValueConversions::toLong; the checks below treat 0
// as no collector configured.
qint32 configuredCollectorId(const ConfigStore& settings) {
    return ValueConversions::toLong(settings.item("ZURIVARU\\G2_SERVER_INTERFACE_ID"));
}

// The root connection, with the messages of a connection that cannot be
// made; a run records the failure as its outcome.
std::unique_ptr<DbConnection> openRootConnection(const Services& services, const ConfigStore& settings,
                                                 RunContext* run) {
    ConnectionManager manager(services.logger());
    // Without a configured manager no connection is attempted.
    if (!ConfigureConnectionManager(manager, settings)) {
        refuseImport(services, run, "Unable to init Vell OXMO Connection Manager");
        return nullptr;
    }
    auto connection = std::make_unique<DbConnection>();
    // The manager fills in the connection's settings before it is opened.
    manager.ConfigCnn4QORROOT(*connection);
    QString errorText;
    if (!OpenTargetConnection(services, *connection, errorText, false, nullptr)) {
        // The box shows the bare error under its own title, while the outcome reads "Failed to
        // connect to Vell OXMO: " followed by the error, so the outcome text stands on its own.
        refuseImport(services, run, "Error :" + kCrLf + errorText, "Failed to connect to Vell OXMO",
                     "Failed to connect to Vell OXMO: " + errorText);
        return nullptr;
    }
    return connection;
}

} // namespace

// Passes no run, so failures here are only shown as messages and no outcome is recorded.
std::unique_ptr<DbConnection> OpenRootConnectionWithMessages(const Services& services,
                                                             const ConfigStore& settings) {
    return openRootConnection(services, settings, nullptr);
}

void ImportAll(RunContext& run) {
    std::unique_ptr<VariableGatherer> gatherer = GatherVariablesForImport(run);
    if (!gatherer)
        return;
    // An empty collector is not an error: a default outcome is recorded and the date range is
    // never asked for.
    if (gatherer->TotalVariable() == 0) {
        run.logActivity("Nothing to import into at this time.", 0);
        run.recordOutcome(ImportOutcome());
        return;
    }
    // ChooseImportDateRange reports its own reason; a false result means no import.
    if (!ChooseImportDateRange(run, *gatherer))
        return;
    RunImportToTargetOrCsv(run, *gatherer);
}

void RunImportToTargetOrCsv(RunContext& run, VariableGatherer& gatherer) {
    // With CSV output off, the run always goes to the plant database.
    if (!run.csv().CsvOutputEnabled) {
        RunImportToTarget(run, gatherer);
        return;
    }
    // A run meant for a CSV file never falls back on the plant database.
    if (run.options().csvOutput)
        run.options().csvOutput(run, gatherer);
    else
        run.logActivity(
            "CSV output is switched on (CSV\\CSV_OUTPUT), but this program cannot write CSV files yet: "
            "nothing was imported and Vell OXMO was not modified.",
            0);
}

// Each refusal below records a failed outcome. The credentials path is the exception: it only logs
// a cancellation line before returning null.
std::unique_ptr<VariableGatherer> GatherVariablesForImport(RunContext& run) {
    run.services().logger().LSM_Run();
    std::unique_ptr<DbConnection> root = openRootConnection(run.services(), run.settings(), &run);
    if (!root)
        return nullptr;

    // Scheduled runs skip both the password prompt and the version check, since both talk to a
    // user.
    if (!run.scheduled()) {
        // The comparison is case-sensitive, so only the exact text "YES" turns the prompt on.
        if (run.settings().item("OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT") == "YES") {
            run.logActivity("Waiting for user to provide Vell OXMO Super User credentials ...", 0);
            QString user;
            SuperUserLogin* login = run.superUserLogin();
            // A missing login handler counts the same as the user cancelling.
            if (!login || !login->askCredentials(*root, user)) {
                run.logActivity("Import cancelled by user.", 0);
                return nullptr;
            }
            run.logActivity("Vell OXMO user '" + user.toUpper() + "' credentials were provided.", 0);
        }
        // The version check opens a second root connection of its own and never stops the import.
        ValidateCollectorVersion(run.services(), run.settings());
    }

    const qint32 collectorId = configuredCollectorId(run.settings());
    auto gatherer = std::make_unique<VariableGatherer>(run.services(), run.settings());
    QString refusal;
    // A failed read is told apart by the gatherer's own CollectorID(). When it is not 0, the
    // collector was found but its information was unusable; when it is 0, the configured id, for
    // example 7, is named as missing.
    if (!gatherer->ReadAboutCollector(collectorId, *root)) {
        if (gatherer->CollectorID() != 0) {
            run.logActivity("Cannot import without valid collector information.", 0);
            refuseImport(run.services(), &run, "Cannot import without valid collector information.");
            return nullptr;
        }
        refusal =
            "Collector (id=" + QString::number(collectorId) +
            ") does not exist or has been deleted. Use 'Configuration \\ Collector Configuration' to select "
            "a collector.";
    } else if (!gatherer->CollectorEnabled()) {
        refusal = "Collector '" + gatherer->CollectorName() + "' was marked as DISABLED by Vell OXMO user '" +
                  gatherer->CollectorChangedAuditUSer() + "' on '" +
                  DateText::General(gatherer->CollectorChangedTimeStamp()) + "'";
    }
    // A refusal is logged, followed by "Unable to import at this time", then shown and recorded as
    // the outcome.
    if (!refusal.isEmpty()) {
        run.logActivity(refusal, 0);
        run.logActivity("Unable to import at this time", 0);
        refuseImport(run.services(), &run, refusal);
        return nullptr;
    }

    run.logActivity("Scanning all facilities for variables that are linked to Collector '" +
                        gatherer->CollectorName() + "' ...",
                    0);
    if (!gatherer->ReadZuriVARU(collectorId, *root)) {
        refuseImport(run.services(), &run, "Failed to read Vell OXMO for list of variables to import into.");
        return nullptr;
    }
    // The gatherer's collector id is used here, not the configured one. Failing to read the
    // last-run settings only warns, and the import goes on.
    if (!gatherer->LookupLastRun->ReadZuriVARU(gatherer->CollectorID(), *root, run.scheduled()))
        run.logActivity("WARNING : Unable to read Last Run Settings from Vell OXMO", 0);
    // The root connection is closed here, once the collector, its variables and the last-run
    // settings have been read.
    root.reset();

    run.logActivity("Found " + QString::number(gatherer->TotalVariable()) + " variable(s) in " +
                        QString::number(gatherer->TotalFacility()) +
                        " facility(s) that are linked to Collector '" + gatherer->CollectorName() + "'",
                    0);
    // The facility names are collected while listing and passed joined by '~', for example
    // "PLANT1~PLANT2", to the lock-date read.
    QStringList facilities;
    for (gatherer->MoveFirst(); !gatherer->EOF_Facility(); gatherer->MoveNext_Facility()) {
        const QString facility = gatherer->Current_Facility();
        facilities << facility;
        for (; !gatherer->EOF_Variable(); gatherer->MoveNext_Variable())
            run.logActivity("Found Variable Detail : " + facility + "~" +
                                QString::number(gatherer->Current_Variable()),
                            1);
    }
    // Unreadable lock dates show a box, but the gatherer is still returned and the import can go
    // on.
    if (!gatherer->LookupLastRun->ReadZuriVARUFacilLockDates(facilities.join('~')))
        messageBox(run.services(), "Failed to read Lock Dates for Vell OXMO facilites.");
    else
        QCoreApplication::processEvents();
    return gatherer;
}

bool RunImportToTarget(RunContext& run, VariableGatherer& gatherer) {
    run.logActivity("Import started.", 0);
    ImportRun engine(run);
    // The additional-info map must be loaded before StartImport, so the engine writes with the
    // current configuration.
    run.additionalInfo().LoadMap(run.settings(), run.services().logger());
    const bool success = engine.StartImport(gatherer);
    // Progress is ended and the outcome recorded whatever the result, before the closing line is
    // logged.
    run.progress().ended();
    run.recordOutcome(ImportOutcome::OfRun(engine, success));
    const qint32 rejected = engine.statistics().RejectedResults();
    if (!success)
        run.logActivity(TerminatedLine(engine), 0);
    else if (rejected > 0)
        run.logActivity("Import finished, but " + QString::number(rejected) +
                            " result(s) were REJECTED and not stored: see the lines 'Result rejected'.",
                        0);
    else
        run.logActivity("Import was successful.", 0);
    // A run that went through but rejected results still returns false, although its closing line
    // does not say it was terminated.
    return success && rejected == 0;
}

void ValidateCollectorVersion(const Services& services, const ConfigStore& settings) {
    // Any RaisedError while connecting or querying is caught below, so this check never interrupts
    // an import.
    try {
        std::unique_ptr<DbConnection> root = OpenRootConnectionWithMessages(services, settings);
        if (!root)
            return;
        const qint32 collectorId = configuredCollectorId(settings);
        // A collector id of 0, meaning none is configured, skips the check.
        if (collectorId == 0)
            return;
        DbRecordset row("select lu_version from g2_server where interface_id=" + QString::number(collectorId),
                        *root);
        // With no matching row there is nothing to compare, so no warning is shown.
        if (!row.Eof())
            CheckCollectorVersion(services, DbValue::textOf(row.Field(0)));
    } catch (const RaisedError&) {
        // The version check is advice only; any error leaves it silent.
    }
}

void CheckCollectorVersion(const Services& services, const QString& collectorVersion) {
    // The running version is built as Major.Minor.Revision from VersionInfo.
    const QString own = QString::number(VersionInfo::Major).trimmed() + "." +
                        QString::number(VersionInfo::Minor).trimmed() + "." +
                        QString::number(VersionInfo::Revision).trimmed();
    // An empty stored version counts as a match. Otherwise the comparison is exact text, so any
    // difference in form, such as a missing revision part, raises the warning.
    if (collectorVersion.isEmpty() || collectorVersion == own)
        return;
    const QString warning = "The collector that you selected links to a different version (" +
                            collectorVersion +
                            ")  of the interface than the inteface that is current running (" + own + ")";
    services.logActivity("Warning : " + warning, 0);
    // The warning is both logged as an activity line and shown as a message with a help reference.
    services.ask("Warning :" + kCrLf + warning + kCrLf +
                     "You need to update your g2_server_lu file or link the collector to the correct "
                     "version in Vell OXMO client.",
                 16432, "Version Validation Failed", services.helpFolder(), 12230);
}

} // namespace limsbridge
