// A service run whose laboratory source cannot be opened for any facility (a
// wrong password): it reads nothing, so it is no successful import. Its last
// line names the failure, the outcome says so, and the facilities keep the
// last-run dates they had.
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/Services.h"
#include "import/ImportOutcome.h"
#include "import/ImportWorkflows.h"
#include "import/RunContext.h"
#include "source/LimsFixture.h"
#include "source/SourceSettings.h"
#include "support/ScopedChange.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Whole-hour times in the fixed month; on(15, 10) is the clock and on(13, 6) the last run each
// facility must keep.
QDateTime on(int day, int hour) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, 0));
}

// The queries at the end use interface_id = 5 literally, so that number must stay the same as
// kCollector.
constexpr int kCollector = 5;
constexpr int kZone = 4;

} // namespace

TEST(UnreadableSource, ARunThatReadNothingFailsAndKeepsTheLastRunDates) {
    LB_REQUIRE_PG();
    // The fixed clock is put back to the real one when the test ends, including on an early ASSERT
    // return.
    Clock::setSource([] { return on(15, 10); });
    RestoreAtExit realClock([] { Clock::setSource({}); });
    PlantDbEnvironment env(2);
    ASSERT_TRUE(env.plant().addTimeZone(kZone, "Eastern Standard Time"));
    ASSERT_EQ(env.plant().addCollector("Lab Link", kCollector, kZone), kCollector);
    // Two facilities, each with a linked variable and its own last-run row at 06:00 on day 13, the
    // value that must survive the failed run.
    for (const char* facility : {"North", "South"}) {
        ASSERT_TRUE(env.addFacility(facility, QString(facility) + " Plant"));
        PlantVariable variable;
        variable.facility = facility;
        variable.name = QString(facility) + " pH";
        variable.collector = kCollector;
        ASSERT_GT(env.plant().addVariable(variable), 0);
        ASSERT_TRUE(env.plant().setLastRun(kCollector, facility, on(13, 6)));
    }
    LimsFixture lims(LimsDriver::PostgreSql, env.config(), env.logger());
    // The source holds no results: it is never read anyway.
    lims.useAsSource(DefaultSourceQuery(), 2);
    // The wrong password keeps the source from opening. One attempt with no wait means each
    // facility fails exactly once.
    const std::pair<const char*, QString> settings[] = {
        {"ZURIVARU\\G2_SERVER_INTERFACE_ID", QString::number(kCollector)},
        {"K52907\\DB_CONN_PASSWORD", "not the password"},
        {"SOURCE\\RECOVERY\\ATTEMPTS", "1"},
        {"SOURCE\\RECOVERY\\SECONDS", "0"},
    };
    for (const auto& [key, value] : settings)
        env.config().setItem(key, value);

    RunContext run(env.services(), RunContext::Options{false, true, {}});
    ImportAll(run);

    const QStringList lines = env.logLines();
    // Two lines, one for each facility that tried to read the source.
    EXPECT_EQ(lines.count("Unable to connect to source."), 2) << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.contains("Import was successful.")) << lines.join('\n').toStdString();
    const QString last = "Import terminated with error(s): Unable to connect to source: the results of no "
                         "facility could be read.";
    EXPECT_TRUE(lines.contains(last)) << lines.join('\n').toStdString();
    // The outcome has to be set and its reason has to equal the text after the prefix of the log's
    // last line.
    ASSERT_TRUE(run.outcome().has_value());
    EXPECT_EQ(run.outcome()->ending, ImportOutcome::Ending::Failed);
    EXPECT_EQ(run.outcome()->reason,
              "Unable to connect to source: the results of no facility could be read.");
    // Each facility's last run must still be 06:00 on day 13; the filename column only labels a
    // failure.
    for (const QVariantMap& row : env.plant().rows(
             "select filename, lastrun from qorroot.g2_server_run where interface_id = 5 order by filename"))
        EXPECT_EQ(row["lastrun"].toDateTime(), on(13, 6)) << row["filename"].toString().toStdString();
    // Counting the rows makes sure the loop above actually checked both facilities instead of
    // passing over no rows.
    EXPECT_EQ(env.plant().scalar("select count(*) from qorroot.g2_server_run where interface_id = 5").toInt(),
              2);
}
