// bench-import --days N: one service-mode run over a long range, for its
// peak memory. Two facilities, each with seven hourly variables on a
// location of its own; the laboratory holds one sample an hour per facility
// with the seven results, over N days. Prints the run's values, its time,
// and the peak resident memory above the process's before the run, in all
// and per result read.
#include "ImportRangeBenchmark.h"
#include "PeakMemory.h"
#include "source/LimsFixture.h"

#include "core/ConfigStore.h"
#include "core/Globals.h"
#include "core/TextLogger.h"
#include "import/ImportRun.h"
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
constexpr int kAnalytes = 7;
constexpr int kCollector = 1;
const QDateTime kFirstDay(QDate(2022, 1, 1), QTime(0, 0));

QString facilityName(int f) {
    return QString("FAC%1").arg(f + 1);
}

bool buildPlant(PlantDbEnvironment& env) {
    if (!env.plant().addTimeZone(1, "Eastern Standard Time") ||
        env.plant().addCollector("LIMS", kCollector, 1, "1.0", true, "LabBot") != kCollector)
        return false;
    for (int f = 0; f < kFacilities; ++f) {
        if (!env.addFacility(facilityName(f), "Plant " + QString::number(f + 1)) ||
            !env.plant().setLockDate(facilityName(f), QDateTime(QDate(2020, 1, 1), QTime(0, 0))))
            return false;
        for (int a = 0; a < kAnalytes; ++a) {
            PlantVariable variable;
            variable.facility = facilityName(f);
            variable.name = "A" + QString::number(a);
            variable.vartype = "H";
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

void buildLaboratory(LimsFixture& lims, int days) {
    lims.addFolder(1, "Lab");
    for (int f = 1; f <= kFacilities; ++f)
        lims.addProgram("P" + QString::number(f), "LOC" + QString::number(f));
    const QString hours = "FROM generate_series(1, " + QString::number(kFacilities) +
                          ") AS f, generate_series(0, " + QString::number(days * 24 - 1) + ") AS h";
    lims.exec(
        "INSERT INTO ORDERS (ORDNO, SAMPDATE, SAMPLEDBY, SP_CODE, SAMPDESC, FOLDERNO, STATUS) SELECT "
        "f || '-' || h, timestamp '2022-01-01 00:10' + h * interval '1 hour', 'amy', 'P' || f, NULL, 1, "
        "'Approved' " +
        hours);
    lims.exec("INSERT INTO RESULTS (ORDNO, RN2, ANALYTE, TESTNO, FINAL, UNITS, DATEENTER, S, NUMRES) SELECT "
              "f || '-' || h, 'North', 'A' || a, a, ((h % 97) / 4.0 + a)::text, 'mg/L', "
              "timestamp '2022-01-01 00:40' + h * interval '1 hour', 'Done', NULL " +
              hours + ", generate_series(0, " + QString::number(kAnalytes - 1) + ") AS a");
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

int RunImportRangeBenchmark(int days) {
    PlantDbEnvironment env(2);
    env.logger().setVerbosity(1);
    env.logger().setBufferLength(4096);
    LimsFixture lims(LimsDriver::PostgreSql, env.config(), env.logger());
    lims.useAsSource(DefaultSourceQuery(), 2);
    env.config().setItem("SOURCE\\RECOVERY\\SECONDS", "0");
    env.config().setItem("TARGET\\RECOVERY\\SECONDS", "0");
    ServiceMode = true;
    if (!buildPlant(env)) {
        std::fprintf(stderr, "building the plant database failed: %s\n", qPrintable(env.plant().lastError()));
        return 1;
    }
    buildLaboratory(lims, days);
    std::unique_ptr<VariableGatherer> gatherer = readGatherer(env, days);
    if (!gatherer) {
        std::fprintf(stderr, "reading the gatherer failed\n");
        return 1;
    }
    const int results = kFacilities * kAnalytes * 24 * days;

    resetPeak();
    const long before = statusKib("VmRSS");
    QElapsedTimer timer;
    timer.start();
    ImportRun import;
    const bool ok = import.StartImport(*gatherer, false);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const long peak = statusKib("VmHWM");
    const int values = import.statistics().LogicalWrites();
    if (!ok || values != results) {
        std::fprintf(stderr, "the import wrote %d values of %d (run %s)\n", values, results,
                     ok ? "completed" : "stopped");
        return 1;
    }
    std::printf("days: %d, results in the laboratory: %d, values written: %d in %.1f s (%.0f values/s)\n",
                days, results, values, seconds, values / seconds);
    std::printf("memory: %.1f MiB before the run, peak %.1f MiB above it, %.0f bytes per result\n",
                mib(before), mib(peak - before), (peak - before) * 1024.0 / results);
    return 0;
}
