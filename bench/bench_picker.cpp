// The variable picker at plant scale, as a user meets it: a substitute plant
// database with N variables linked to the collector (default 40,000, or the
// first argument), spread over four facilities, each variable placed in a
// three-level location tree; the real dialog under the offscreen platform.
//
// Prints the time from the start of loading to the window shown and to every
// row filled, the longest stretch in which the window thread answered no
// event, the time of one filter pass after the search box's pause, the peak
// memory above the process's before the window, and the statements the
// database ran while the window loaded (counted by pg_stat_statements).
#include "PeakMemory.h"

#include "core/ConfigStore.h"
#include "core/Services.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/VariableGatherer.h"
#include "platform/DbConnection.h"
#include "platform/ProcessTimeZone.h"
#include "support/plantdb/PlantDbEnvironment.h"
#include "ui/VariablePickerDialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace limsbridge;
using namespace limsbridge::testing;
using namespace limsbridge::bench;

namespace {

constexpr int kFacilities = 4;
constexpr int kCollector = 3;

QString facilityName(int f) {
    return QString("FAC%1").arg(f + 1);
}

// Five areas of ten units of twenty points; the variables sit on the points.
bool buildPlant(PlantDbEnvironment& env, int variables) {
    if (!env.plant().addTimeZone(5, "Eastern Standard Time") ||
        env.plant().addCollector("Lab Link", kCollector, 5) != kCollector)
        return false;
    for (int f = 0; f < kFacilities; ++f) {
        const QString facility = facilityName(f);
        if (!env.addFacility(facility, "Plant " + QString::number(f + 1)))
            return false;
        const QString tree = QString(R"(
            DO $$ DECLARE area int; unit int; BEGIN
              FOR i IN 1..5 LOOP
                area := qorroot.add_location('%1', 'Area ' || i, NULL);
                FOR j IN 1..10 LOOP
                  unit := qorroot.add_location('%1', 'Unit ' || i || '.' || j, area);
                  FOR k IN 1..20 LOOP
                    PERFORM qorroot.add_location('%1', 'Point ' || i || '.' || j || '.' || k, unit);
                  END LOOP;
                END LOOP;
              END LOOP;
            END $$)")
                                 .arg(facility);
        const int count = variables / kFacilities + (f < variables % kFacilities ? 1 : 0);
        const QString add =
            QString(
                "SELECT count(qorroot.add_variable('%1', 'Variable ' || i, CASE WHEN i %% 3 = 0 THEN 'H' "
                "ELSE 'P' END, 'LOC' || (i %% 50), 'T' || i, NULL, NULL, NULL, %2, true, 'mg/L', 2, NULL, "
                "i, points[1 + i %% cardinality(points)], 'Described ' || i)) FROM generate_series(1, %3) "
                "AS i, (SELECT array_agg(l.locid ORDER BY l.locid) AS points FROM %4.location l JOIN "
                "%4.location u ON u.locid = l.parentid WHERE u.parentid IS NOT NULL) AS tree")
                .arg(facility)
                .arg(kCollector)
                .arg(count)
                .arg(facility.toLower())
                .replace("%%", "%");
        if (!env.plant().exec(tree) || !env.plant().exec(add))
            return false;
    }
    env.config().setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", QString::number(kCollector));
    return env.plant().exec("CREATE EXTENSION IF NOT EXISTS pg_stat_statements");
}

// Processor time the calling thread has used.
qint64 threadCpuNsecs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 statementsRun(PlantDb& plant) {
    return plant
        .scalar("SELECT coalesce(sum(calls), 0) FROM pg_stat_statements WHERE dbid = "
                "(SELECT oid FROM pg_database WHERE datname = current_database())")
        .toLongLong();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    limsbridge::PinProcessTimeZone();
    QApplication app(argc, argv);
    const int variables = argc > 1 ? QString(argv[1]).toInt() : 40000;
    if (!testServer().available) {
        std::fprintf(stderr, "LIMSBRIDGE_TEST_PG is not set\n");
        return 2;
    }
    PlantDbEnvironment env(2);
    env.services().setWindowsAllowed(true);
    if (!buildPlant(env, variables)) {
        std::fprintf(stderr, "building the plant database failed: %s\n", qPrintable(env.plant().lastError()));
        return 1;
    }
    std::unique_ptr<VariableGatherer> gatherer = env.gatherCollector(kCollector);
    if (!gatherer || gatherer->TotalVariable() != variables) {
        std::fprintf(stderr, "the gatherer holds %d variables\n", gatherer ? gatherer->TotalVariable() : -1);
        return 1;
    }

    // The longest gap between two ticks of a 5 ms timer is the longest time
    // the window thread answered no event; the processor time the thread
    // had in it tells work on the thread from waiting for a processor.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 lastTickCpu = 0;
    qint64 longestGap = 0;
    qint64 longestGapCpu = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNsecs();
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestGapCpu = cpu - lastTickCpu;
        }
        lastTick = now;
        lastTickCpu = cpu;
    });

    const qint64 statementsBefore = statementsRun(env.plant());
    resetPeak();
    const long before = statusKib("VmRSS");
    clock.start();
    auto picker = std::make_unique<VariablePickerDialog>(env.services());
    picker->PreLoadVariables(*gatherer);
    picker->show();
    const double shown = clock.nsecsElapsed() / 1e9;
    lastTick = clock.nsecsElapsed();
    lastTickCpu = threadCpuNsecs();
    ticker.start();
    QDeadlineTimer deadline(600000);
    // Waits for events as the window's own loop does: a loop that polled
    // would take a core from the reading thread and the server.
    while (picker->loadingDetails() && !deadline.hasExpired())
        app.processEvents(QEventLoop::WaitForMoreEvents);
    const double filled = clock.nsecsElapsed() / 1e9;
    const qint64 statements = statementsRun(env.plant()) - statementsBefore - 1;
    if (picker->loadingDetails() || picker->rows().allRowCount() != variables) {
        std::fprintf(stderr, "the picker did not fill its %d rows\n", variables);
        return 1;
    }

    // A four-letter search, run as the search box's timer runs it.
    auto* search = picker->findChild<QLineEdit*>("txtSearch");
    search->setText("T123");
    QElapsedTimer pass;
    pass.start();
    picker->ApplyFilter();
    const double filterSeconds = pass.nsecsElapsed() / 1e9;
    const int shownRows = picker->lpVars()->model()->rowCount();
    app.processEvents();
    ticker.stop();
    const long peak = statusKib("VmHWM");

    std::printf("variables: %d in %d facilities\n", variables, kFacilities);
    std::printf("window shown: %.3f s\n", shown);
    std::printf("every row filled and sorted: %.3f s\n", filled);
    std::printf("longest stretch without answering events: %.3f s (the window thread ran %.3f s of it)\n",
                longestGap / 1e9, longestGapCpu / 1e9);
    std::printf("filter pass (\"T123\", %d rows left): %.3f s\n", shownRows, filterSeconds);
    std::printf("memory: %.1f MiB before the window, peak %.1f MiB above it\n", mib(before),
                mib(peak - before));
    std::printf("statements run while loading: %lld\n", static_cast<long long>(statements));
    return 0;
}
