// One import run at plant scale: a substitute plant database with 10
// facilities x 200 variables (100 daily, 100 hourly), a laboratory database
// with 20,000 results (ten per variable, each in its own day or hour), and one
// StartImport. Against it, the same number of the same procedure calls the
// facility writer makes per value (a seek, then a write), sent in a plain loop
// over one connection: once with each value its own transaction, and once
// inside a single transaction, which is what this machine's database can do at
// best. Each loop runs half before the import and half after.
//
// The server must flush its log at every commit, as a plant database does:
// start it with `scripts/pg-cluster start <folder> durable` (fsync and
// synchronous_commit on); the benchmark refuses a server that does not.
//
// Prints values written per second for the three, and as its last lines
// "ratio: <import/one transaction per value>" and
// "limit ratio: <import/one transaction for all>".
//
// With --days N it runs a long range instead and reports its peak memory
// (bench_import_range.cpp); --variables V and --interval-minutes M set how
// many variables it reads and how often each has a result.
//
// With --odbc both databases are reached through ODBC drivers instead of the
// Qt drivers: the plant database through psqlODBC as the SQL Server provider
// sees it, the laboratory database through psqlODBC too (the test environment's
// ODBC run).
//
// Inside a transaction psqlODBC sets a savepoint before each statement, so
// that a failed one can be undone alone: a round trip more per call. The
// facility writer rolls a failed batch back whole in any case. With
// --transaction-rollback (and --odbc) the driver is told to do the same
// (Protocol=7.4-1 in the connection's customization, as a site may set it),
// for the import and both loops alike.
#include "ImportRangeBenchmark.h"
#include "platform/ProcessTimeZone.h"
#include "source/LimsFixture.h"

#include "core/ConfigStore.h"
#include "core/Services.h"
#include "core/TextLogger.h"
#include "import/ImportRun.h"
#include "import/RunContext.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/DailyValues.h"
#include "plantdb/RunDates.h"
#include "plantdb/SubDailyValues.h"
#include "plantdb/VariableGatherer.h"
#include "platform/DbConnection.h"
#include "platform/DbTransaction.h"
#include "source/SourceSettings.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

constexpr int kFacilities = 10;
constexpr int kVariablesPerFacility = 200; // the first half daily, the second hourly
constexpr int kResultsPerVariable = 10;
constexpr int kCollector = 1;

QString facilityName(int f) {
    return QString("FAC%1").arg(f + 1, 2, 10, QChar('0'));
}

bool isHourly(int v) {
    return v >= kVariablesPerFacility / 2;
}

struct Plant {
    // varids[f][v]
    std::vector<std::vector<int>> varids;
};

bool buildPlant(PlantDbEnvironment& env, Plant& plant) {
    if (!env.plant().addTimeZone(1, "Eastern Standard Time") ||
        env.plant().addCollector("LIMS", kCollector, 1, "1.0", true, "LabBot") != kCollector)
        return false;
    plant.varids.assign(kFacilities, {});
    for (int f = 0; f < kFacilities; ++f) {
        if (!env.addFacility(facilityName(f), "Plant " + QString::number(f + 1)) ||
            !env.plant().setLockDate(facilityName(f), QDateTime(QDate(2020, 1, 1), QTime(0, 0))))
            return false;
        for (int v = 0; v < kVariablesPerFacility; ++v) {
            PlantVariable variable;
            variable.facility = facilityName(f);
            variable.name = "V" + QString::number(v);
            variable.vartype = isHourly(v) ? "H" : "P";
            variable.limsLoc = "LOC" + QString::number(f + 1);
            variable.limsTest = "T" + QString::number(v);
            variable.collector = kCollector;
            variable.units = "mg/L";
            variable.decplaces = 2;
            variable.approval = 2;
            const int id = env.plant().addVariable(variable);
            if (id <= 0)
                return false;
            plant.varids[f].push_back(id);
        }
    }
    return true;
}

// 20,000 results: result k of variable v at facility f is sampled on day k+1
// at 09:00 (daily) or on 1 March at hour 6+k (hourly).
void buildLaboratory(LimsFixture& lims) {
    lims.addFolder(1, "Lab");
    QString programs = "INSERT INTO SAMPLE_PROGRAMS (SP_CODE, PROGNAME) SELECT 'P' || f, 'LOC' || f FROM "
                       "generate_series(1, " +
                       QString::number(kFacilities) + ") AS f";
    lims.exec(programs);
    const QString series = "FROM generate_series(1, " + QString::number(kFacilities) +
                           ") AS f, generate_series(0, " + QString::number(kVariablesPerFacility - 1) +
                           ") AS v, generate_series(0, " + QString::number(kResultsPerVariable - 1) +
                           ") AS k";
    const QString sampled = "CASE WHEN v < " + QString::number(kVariablesPerFacility / 2) +
                            " THEN timestamp '2024-03-01 09:00' + k * interval '1 day' "
                            "ELSE timestamp '2024-03-01 06:15' + k * interval '1 hour' END";
    lims.exec("INSERT INTO ORDERS (ORDNO, SAMPDATE, SAMPLEDBY, SP_CODE, SAMPDESC, FOLDERNO, STATUS) SELECT "
              "f || '-' || v || '-' || k, " +
              sampled + ", 'amy', 'P' || f, NULL, 1, 'Approved' " + series);
    lims.exec("INSERT INTO RESULTS (ORDNO, RN2, ANALYTE, TESTNO, FINAL, UNITS, DATEENTER, S, NUMRES) SELECT "
              "f || '-' || v || '-' || k, 'North', 'T' || v, k, ((v * 10 + k) / 4.0)::text, 'mg/L', "
              "timestamp '2024-03-12 08:00', 'Done', NULL " +
              series);
}

std::unique_ptr<VariableGatherer> readGatherer(PlantDbEnvironment& env) {
    ConnectionManager manager(env.logger());
    if (!ConfigureConnectionManager(manager, env.config()))
        return nullptr;
    DbConnection root;
    manager.ConfigCnn4QORROOT(root);
    root.Open();
    auto gatherer = std::make_unique<VariableGatherer>(env.services(), env.config());
    if (!gatherer->ReadZuriVARU(kCollector, root) || !gatherer->ReadAboutCollector(kCollector, root))
        return nullptr;
    gatherer->LookupLastRun->setDefaultStart(QDateTime(QDate(2024, 3, 12), QTime(0, 0)));
    gatherer->LookupLastRun->setDefaultEnd(QDateTime(QDate(2024, 3, 13), QTime(0, 0)));
    QStringList facilities;
    for (int f = 0; f < kFacilities; ++f)
        facilities << facilityName(f);
    if (!gatherer->LookupLastRun->ReadZuriVARUFacilLockDates(facilities.join('~')))
        return nullptr;
    return gatherer;
}

// The writer's per-value procedure calls, over one connection: seek the stored
// row, then write; values first to first + count - 1 of a fixed sequence,
// into the year `year`, each in its own transaction or all in one. Returns
// the number of values written.
int plainLoop(PlantDbEnvironment& env, const Plant& plant, int first, int count, int year,
              bool oneTransaction) {
    ConnectionManager manager(env.logger());
    ConfigureConnectionManager(manager, env.config());
    DbConnection connection;
    manager.ConfigCnn4FACILITY(connection, facilityName(0));
    connection.Open();
    DailyValues daily;
    daily.Connect(connection);
    SubDailyValues hourly;
    hourly.ConnectTo(connection, 24);
    std::unique_ptr<DbTransaction> transaction;
    if (oneTransaction)
        transaction = std::make_unique<DbTransaction>(connection);
    int written = 0;
    for (int i = first; i < first + count; ++i) {
        const int v = i % kVariablesPerFacility;
        const int k = i / kVariablesPerFacility;
        const int id = plant.varids[0][v];
        const double number = (v * 10 + k) / 4.0;
        const QString text = QString::number(number);
        if (isHourly(v)) {
            const QDateTime slot(QDate(year, 1, 1).addDays(k / 24), QTime(k % 24, 0));
            QDateTime stamp;
            double value = 0;
            QString stored;
            qint32 status = 0;
            hourly.SeekData(slot, id, stamp, value, stored, nullptr, nullptr, &status);
            hourly.WriteData(slot, slot, id, number, text, 2);
        } else {
            const QDateTime day(QDate(year, 1, 1).addDays(k), QTime(0, 0));
            double value = 0;
            QString stored;
            qint32 status = 0;
            daily.SeekDateVarId(day, id, value, stored, nullptr, nullptr, nullptr, &status);
            daily.WriteData(day, id, number, text, 2);
        }
        ++written;
    }
    if (transaction)
        transaction->Commit();
    return written;
}

} // namespace

int main(int argc, char** argv) {
    // As the program does at startup.
    limsbridge::PinProcessTimeZone();
    QCoreApplication app(argc, argv);
    const bool odbc = app.arguments().contains("--odbc");
    if (odbc)
        qputenv("LIMSBRIDGE_TEST_ODBC", "1");
    if (!testServer().available) {
        std::fprintf(stderr, "LIMSBRIDGE_TEST_PG is not set\n");
        return 2;
    }
    const auto option = [&app](const char* name, int fallback) {
        const qsizetype at = app.arguments().indexOf(QString::fromLatin1(name));
        return at > 0 && at + 1 < app.arguments().size() ? app.arguments().at(at + 1).toInt() : fallback;
    };
    if (app.arguments().contains("--days")) {
        ImportRangeShape shape;
        shape.days = option("--days", 0);
        shape.variables = option("--variables", shape.variables);
        shape.intervalMinutes = option("--interval-minutes", shape.intervalMinutes);
        return RunImportRangeBenchmark(shape);
    }
    PlantDbEnvironment env(2);
    if (odbc && app.arguments().contains("--transaction-rollback")) {
        const QString key = "ZURIVARU\\ZURIVARU_CONNECTION_CUSTOMIZATIONS";
        env.config().setItem(key, env.config().item(key) + ";Protocol=7.4-1");
    }
    env.logger().setVerbosity(1);
    env.logger().setBufferLength(4096);
    LimsFixture lims(LimsDriver::PostgreSql, env.config(), env.logger());
    lims.useAsSource(DefaultSourceQuery(), 2);
    env.config().setItem("SOURCE\\RECOVERY\\SECONDS", "0");
    env.config().setItem("TARGET\\RECOVERY\\SECONDS", "0");
    // As a window runs an import.
    env.services().setWindowsAllowed(true);

    const QString fsync = env.plant().scalar("SHOW fsync").toString();
    const QString synchronousCommit = env.plant().scalar("SHOW synchronous_commit").toString();
    if (fsync != "on" || synchronousCommit != "on") {
        std::fprintf(stderr,
                     "the server runs with fsync=%s and synchronous_commit=%s; start a durable one with "
                     "scripts/pg-cluster start <folder> durable\n",
                     qPrintable(fsync), qPrintable(synchronousCommit));
        return 2;
    }

    Plant plant;
    if (!buildPlant(env, plant)) {
        std::fprintf(stderr, "building the plant database failed: %s\n", qPrintable(env.plant().lastError()));
        return 1;
    }
    buildLaboratory(lims);
    std::unique_ptr<VariableGatherer> gatherer = readGatherer(env);
    if (!gatherer) {
        std::fprintf(stderr, "reading the gatherer failed\n");
        return 1;
    }

    // The machine's speed drifts over seconds; half of the plain loop runs
    // before the import and half after, so that both see the same drift.
    const int expected = kFacilities * kVariablesPerFacility * kResultsPerVariable;
    QElapsedTimer timer;
    timer.start();
    int plainValues = plainLoop(env, plant, 0, expected / 2, 2023, false);
    double plainSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    int limitValues = plainLoop(env, plant, 0, expected / 2, 2022, true);
    double limitSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    RunContext run(env.services(), RunContext::Options{false, false, {}});
    run.additionalInfo().LoadMap(run.settings(), env.logger());
    ImportRun import(run);
    const bool ok = import.StartImport(*gatherer);
    const double importSeconds = timer.nsecsElapsed() / 1e9;
    const int values = import.statistics().LogicalWrites();
    // The plain loops write into 2022 and 2023, the import into 2024.
    const int stored = env.plant()
                           .scalar("SELECT (SELECT count(*) FROM fac01.datatbl WHERE datestamp >= "
                                   "'2024-01-01') + (SELECT count(*) FROM fac01.dataddh WHERE "
                                   "datestamp >= '2024-01-01')")
                           .toInt();
    if (!ok || values != expected) {
        std::fprintf(stderr, "the import wrote %d values (run %s)\n", values, ok ? "completed" : "stopped");
        return 1;
    }

    timer.restart();
    limitValues += plainLoop(env, plant, expected / 2, expected - expected / 2, 2022, true);
    limitSeconds += timer.nsecsElapsed() / 1e9;
    timer.restart();
    plainValues += plainLoop(env, plant, expected / 2, expected - expected / 2, 2023, false);
    plainSeconds += timer.nsecsElapsed() / 1e9;

    const double importRate = values / importSeconds;
    const double plainRate = plainValues / plainSeconds;
    const double limitRate = limitValues / limitSeconds;
    std::printf("databases reached through %s\n", odbc ? "ODBC (psqlODBC)" : "the Qt drivers (QPSQL)");
    if (odbc)
        std::printf("plant connection customization: %s\n",
                    qPrintable(env.config().item("ZURIVARU\\ZURIVARU_CONNECTION_CUSTOMIZATIONS")));
    std::printf("facilities: %d, variables: %d, results: %d, rows of FAC01: %d\n", kFacilities,
                kFacilities * kVariablesPerFacility, values, stored);
    std::printf("server: fsync=%s, synchronous_commit=%s\n", qPrintable(fsync),
                qPrintable(synchronousCommit));
    std::printf("import: %d values in %.2f s, %.0f values/s (source reads %.2f s)\n", values, importSeconds,
                importRate, import.statistics().ReadSeconds());
    std::printf("plain loop, one transaction per value (seek + write, one connection, half before and half "
                "after the import): %d values in %.2f s, %.0f values/s\n",
                plainValues, plainSeconds, plainRate);
    std::printf("plain loop, one transaction for all (the limit): %d values in %.2f s, %.0f values/s\n",
                limitValues, limitSeconds, limitRate);
    std::printf("ratio: %.2f\n", importRate / plainRate);
    std::printf("limit ratio: %.2f\n", importRate / limitRate);
    return 0;
}
