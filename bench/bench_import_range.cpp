// bench-import --days N [--variables V] [--interval-minutes M]: one
// service-mode run over a long range, for its peak memory. Two facilities
// share the V variables (14 unless told: seven each), each facility's on a
// location of its own, all of the frequency M (60 unless told: hourly); the
// laboratory holds one sample per interval and facility with a result for
// each of its variables, over N days. Prints the run's values, its time, and
// the peak resident memory above the process's before the run, in all and
// per result read.
#include "ImportRangeBenchmark.h"
#include "PeakMemory.h"
#include "source/LimsFixture.h"

#include "core/ConfigStore.h"
#include "core/TextLogger.h"
#include "import/ImportRun.h"
#include "import/RunContext.h"
#include "plantdb/RunDates.h"
#include "plantdb/VariableGatherer.h"
#include "source/SourceSettings.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace limsbridge;
using namespace limsbridge::testing;
using namespace limsbridge::bench;

namespace {

constexpr int kFacilities = 2;
constexpr int kCollector = 1;
const QDateTime kFirstDay(QDate(2022, 1, 1), QTime(0, 0));

// The parameter type code of each frequency the plant keeps.
constexpr struct {
    int minutes;
    const char* vartype;
} kFrequencies[] = {{1440, "P"}, {240, "4"}, {60, "H"}, {30, "3"}, {15, "F"}, {5, "5"}, {1, "1"}};

QString facilityName(int f) {
    return QString("FAC%1").arg(f + 1);
}

QString vartypeOf(int minutes) {
    for (const auto& frequency : kFrequencies)
        if (frequency.minutes == minutes)
            return QString::fromLatin1(frequency.vartype);
    return QString();
}

// The variables of facility f: the first facilities take one more when the
// count does not share out evenly.
int analytesOf(const ImportRangeShape& shape, int f) {
    return shape.variables / kFacilities + (f < shape.variables % kFacilities ? 1 : 0);
}

qint64 intervalsOf(const ImportRangeShape& shape) {
    return qint64(shape.days) * (1440 / shape.intervalMinutes);
}

bool buildPlant(PlantDbEnvironment& env, const ImportRangeShape& shape) {
    if (!env.plant().addTimeZone(1, "Eastern Standard Time") ||
        env.plant().addCollector("LIMS", kCollector, 1, "1.0", true, "LabBot") != kCollector)
        return false;
    for (int f = 0; f < kFacilities; ++f) {
        if (!env.addFacility(facilityName(f), "Plant " + QString::number(f + 1)) ||
            !env.plant().setLockDate(facilityName(f), QDateTime(QDate(2020, 1, 1), QTime(0, 0))))
            return false;
        for (int a = 0; a < analytesOf(shape, f); ++a) {
            PlantVariable variable;
            variable.facility = facilityName(f);
            variable.name = "A" + QString::number(a);
            variable.vartype = vartypeOf(shape.intervalMinutes);
            variable.limsLoc = "LOC" + QString::number(f + 1);
            variable.limsTest = "A" + QString::number(a);
            variable.collector = kCollector;
            variable.units = "mg/L";
            variable.decplaces = 2;
            variable.approval = 2;
            if (env.plant().addVariable(variable) <= 0)
                return false;
        }
    }
    return true;
}

// Sample h of a facility is taken a sixth into interval h and its results
// entered two thirds into it, so each falls into slot h of its variable.
void buildLaboratory(LimsFixture& lims, const ImportRangeShape& shape) {
    lims.addFolder(1, "Lab");
    for (int f = 1; f <= kFacilities; ++f)
        lims.addProgram("P" + QString::number(f), "LOC" + QString::number(f));
    const auto seconds = [](int count) { return "interval '" + QString::number(count) + " seconds'"; };
    const QString start = "timestamp '2022-01-01 00:00' + h * " + seconds(shape.intervalMinutes * 60);
    const QString taken = start + " + " + seconds(shape.intervalMinutes * 10);
    const QString entered = start + " + " + seconds(shape.intervalMinutes * 40);
    const QString samples = "FROM generate_series(1, " + QString::number(kFacilities) +
                            ") AS f, generate_series(0, " + QString::number(intervalsOf(shape) - 1) +
                            ") AS h";
    lims.exec("INSERT INTO ORDERS (ORDNO, SAMPDATE, SAMPLEDBY, SP_CODE, SAMPDESC, FOLDERNO, STATUS) SELECT "
              "f || '-' || h, " +
              taken + ", 'amy', 'P' || f, NULL, 1, 'Approved' " + samples);
    for (int f = 0; f < kFacilities; ++f)
        lims.exec("INSERT INTO RESULTS (ORDNO, RN2, ANALYTE, TESTNO, FINAL, UNITS, DATEENTER, S, NUMRES) "
                  "SELECT " +
                  QString::number(f + 1) +
                  " || '-' || h, 'North', 'A' || a, a, ((h % 97) / 4.0 + a)::text, " + "'mg/L', " + entered +
                  ", 'Done', NULL FROM generate_series(0, " + QString::number(intervalsOf(shape) - 1) +
                  ") AS h, generate_series(0, " + QString::number(analytesOf(shape, f) - 1) + ") AS a");
}

std::unique_ptr<VariableGatherer> readGatherer(PlantDbEnvironment& env, int days) {
    auto gatherer = env.gatherCollector(kCollector);
    if (!gatherer)
        return nullptr;
    gatherer->LookupLastRun->setDefaultStart(kFirstDay);
    gatherer->LookupLastRun->setDefaultEnd(kFirstDay.addDays(days));
    if (!gatherer->LookupLastRun->ReadZuriVARUFacilLockDates("FAC1~FAC2"))
        return nullptr;
    return gatherer;
}

} // namespace

int RunImportRangeBenchmark(const ImportRangeShape& shape) {
    if (shape.days < 1 || shape.variables < kFacilities || vartypeOf(shape.intervalMinutes).isEmpty()) {
        std::fprintf(stderr,
                     "--days must be at least 1, --variables at least %d, and --interval-minutes one "
                     "of 1440, 240, 60, 30, 15, 5, 1\n",
                     kFacilities);
        return 2;
    }
    PlantDbEnvironment env(2);
    env.logger().setVerbosity(1);
    env.logger().setBufferLength(4096);
    LimsFixture lims(LimsDriver::PostgreSql, env.config(), env.logger());
    lims.useAsSource(DefaultSourceQuery(), 2);
    env.config().setItem("SOURCE\\RECOVERY\\SECONDS", "0");
    env.config().setItem("TARGET\\RECOVERY\\SECONDS", "0");
    if (!buildPlant(env, shape)) {
        std::fprintf(stderr, "building the plant database failed: %s\n", qPrintable(env.plant().lastError()));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    buildLaboratory(lims, shape);
    std::printf("laboratory built in %.1f s\n", timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    std::unique_ptr<VariableGatherer> gatherer = readGatherer(env, shape.days);
    if (!gatherer) {
        std::fprintf(stderr, "reading the gatherer failed\n");
        return 1;
    }
    const qint64 results = qint64(shape.variables) * intervalsOf(shape);

    resetPeak();
    const long before = statusKib("VmRSS");
    timer.restart();
    RunContext run(env.services(), RunContext::Options{false, true, {}});
    run.additionalInfo().LoadMap(run.settings(), env.logger());
    ImportRun import(run);
    const bool ok = import.StartImport(*gatherer);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const long peak = statusKib("VmHWM");
    const int values = import.statistics().LogicalWrites();
    if (!ok || values != results) {
        std::fprintf(stderr, "the import wrote %d values of %lld (run %s)\n", values, results,
                     ok ? "completed" : "stopped");
        return 1;
    }
    std::printf("days: %d, variables: %d, every %d minutes, results in the laboratory: %lld, values written: "
                "%d in %.1f s (%.0f values/s)\n",
                shape.days, shape.variables, shape.intervalMinutes, results, values, seconds,
                values / seconds);
    std::printf("memory: %.1f MiB before the run, peak %.1f MiB (%.1f MiB above it, %.1f bytes per result)\n",
                mib(before), mib(peak), mib(peak - before), (peak - before) * 1024.0 / results);
    return 0;
}
