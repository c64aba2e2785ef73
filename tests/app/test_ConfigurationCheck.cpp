// The configuration check against the substitute plant database and a
// laboratory database: a working configuration passes every check, and each
// broken one fails exactly the check it breaks, with what to do. The check
// reads and never writes: the plant database is the same afterwards.
#include "app/ConfigurationCheck.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/Services.h"
#include "source/LimsFixture.h"
#include "source/SourceSettings.h"
#include "support/TestApplication.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Minute-precision times in May 2024; the clock below is pinned to at(15, 10).
QDateTime at(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute));
}

constexpr int kCollector = 3;
// kCollector is the one the configuration names; kDisabledCollector is added disabled, for the
// case that points the configuration at it.
constexpr int kDisabledCollector = 4;

class ConfigurationCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        LB_REQUIRE_PG();
        application();
        // At 10:00 on the 15th, the results added below at 8:00 and 9:00 fall within the check's
        // last day.
        Clock::setSource([] { return at(15, 10); });
        m_env = std::make_unique<PlantDbEnvironment>(2);
        // App's path is pointed at the environment's home and reset to empty in TearDown.
        App::setPath(m_env->home());
        PlantDb& plant = m_env->plant();
        ASSERT_TRUE(m_env->addFacility("North", "North Plant"));
        ASSERT_TRUE(plant.addTimeZone(5, "Eastern Standard Time"));
        ASSERT_EQ(plant.addCollector("Lab Link", kCollector, 5), kCollector);
        ASSERT_EQ(plant.addCollector("Old Link", kDisabledCollector, 5, {}, false), kDisabledCollector);
        PlantVariable variable;
        variable.facility = "North";
        variable.name = "Inlet pH";
        variable.limsLoc = "INLET";
        variable.limsTest = "PH";
        variable.collector = kCollector;
        // One variable at INLET/PH on the enabled collector gives the "NORTH 1 of 1" line the
        // passing test expects.
        ASSERT_GT(plant.addVariable(variable), 0);
        m_lims = std::make_unique<LimsFixture>(LimsDriver::Sqlite, m_env->config(), m_env->logger());
        m_lims->useAsSource(DefaultSourceQuery(), 2);
        m_lims->addFolder(1, "Lab");
        m_lims->addProgram("IN", "INLET");
        // Two orders at 8:00 and 9:00, each with a PH result at INLET, give the "2 of 2" matching
        // line.
        for (const auto& [order, hour] : {std::pair{"S1", 8}, std::pair{"S2", 9}}) {
            m_lims->addOrder(order, at(15, hour).toString("yyyy-MM-dd HH:mm:ss"), "IN", 1);
            m_lims->addResult(order, "PH", "7.1", "", at(15, hour));
        }
        ConfigStore& config = m_env->config();
        config.setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", QString::number(kCollector));
        ASSERT_TRUE(config.SaveConfig());
        // Mode 0600 on the configuration and the password file lets the home check pass; the
        // permissions case later loosens the configuration to 0644.
        for (const QString& secret : {config.path(), m_env->home() + "/tzpo.pzt"})
            ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    }
    // The fixtures go before the clock and path are reset, so nothing is torn down against a
    // cleared path or clock.
    void TearDown() override {
        m_lims.reset();
        m_env.reset();
        App::setPath(QString());
        Clock::setSource({});
    }

    //! The check's lines; passed receives its verdict.
    QStringList check(bool& passed) {
        QStringList lines;
        // A fresh check per call, collecting each reported line in order; its verdict is returned
        // separately from the lines.
        passed = ConfigurationCheck(
                     m_env->services(), [&lines](const QString& line) { lines << line; }, QString())
                     .run();
        return lines;
    }

    //! Every row of every table of the plant database, as one text per table.
    QStringList plantDatabaseContent() {
        QStringList content;
        // Every base table outside the system schemas, in name order, so two snapshots line up
        // table by table.
        const QList<QVariantMap> tables = m_env->plant().rows(
            "select table_schema || '.' || table_name as name from information_schema.tables "
            "where table_type = 'BASE TABLE' and table_schema not in ('pg_catalog', 'information_schema') "
            "order by 1");
        for (const QVariantMap& table : tables) {
            const QString name = table["name"].toString();
            // Each table becomes its row count and an md5 of its rows sorted as text, so any
            // inserted, removed or changed row changes its line; coalesce gives an empty digest
            // for an empty table, where string_agg yields null.
            const QList<QVariantMap> digest =
                m_env->plant().rows("select count(*) as n, coalesce(md5(string_agg(t::text, '|' order by "
                                    "t::text)), '') as digest "
                                    "from " +
                                    name + " t");
            content << name + " " + digest.value(0)["n"].toString() + " " +
                           digest.value(0)["digest"].toString();
        }
        return content;
    }

    std::unique_ptr<PlantDbEnvironment> m_env;
    std::unique_ptr<LimsFixture> m_lims;
};

} // namespace

// The fixture's configuration as set up: nine lines, every one OK.
TEST_F(ConfigurationCheckTest, AWorkingConfigurationPassesEveryCheck) {
    bool passed = false;
    const QStringList lines = check(passed);
    EXPECT_TRUE(passed) << lines.join('\n').toStdString();
    ASSERT_EQ(lines.size(), 9) << lines.join('\n').toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("OK   ")) << line.toStdString();
    EXPECT_TRUE(lines.contains("OK   collector: 'Lab Link' (3), enabled, serves NORTH"))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("OK   variables: with cross-references: NORTH 1 of 1"))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("OK   matching: 2 of 2 result(s) of the last day match a variable"))
        << lines.join('\n').toStdString();
}

// Each row breaks one thing and its mend restores it, so the next row starts from a working
// configuration.
TEST_F(ConfigurationCheckTest, EachBrokenConfigurationFailsExactlyItsCheckAndSaysWhatToDo) {
    struct Row {
        const char* name;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        QStringList failing; // "FAIL <check>: ..." starts, in order
        const char* hint;    // a part of the (first) failing line
        QStringList skipped; // checks that cannot run after it
    };
    ConfigStore& config = m_env->config();
    const QString passwordFile = m_env->home() + "/tzpo.pzt";
    // Truncates the password file and writes one encoded line ending in CRLF; breaking and mending
    // both go through it.
    const auto writePassword = [passwordFile](const QString& password) {
        QFile file(passwordFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(encodePasswordLine(password) + "\r\n");
    };
    // Returns an action rather than setting the value at once, so each row's break and mend run
    // only inside the loop.
    const auto setItem = [&config](const char* key, const QString& value) {
        return [&config, key, value] { config.setItem(QString::fromUtf8(key), value); };
    };
    const QString query = DefaultSourceQuery();
    const Row rows[] = {
        {"wrong password",
         [&] { writePassword("Wrong#1"); },
         [&] { writePassword(PlantDbEnvironment::kPassword); },
         {"FAIL plant database: cannot connect: "},
         "Fix: check Configuration > Connection to Vell OXMO and the password file tzpo.pzt",
         {"SKIP collector", "SKIP variables", "SKIP matching"}},
        {"unknown collector",
         setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", "99"),
         setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", QString::number(kCollector)),
         {"FAIL collector: collector 99 does not exist in the plant database."},
         "Fix: choose this installation's collector in Configuration > Collector Configuration.",
         {"SKIP variables", "SKIP matching"}},
        {"disabled collector",
         setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", QString::number(kDisabledCollector)),
         setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", QString::number(kCollector)),
         {"FAIL collector: collector 'Old Link' (4) was marked as DISABLED"},
         "Fix: enable it in the plant database",
         {"SKIP variables", "SKIP matching"}},
        {"query with a syntax error",
         setItem("K52907\\SOURCE_QUERY", "Selec FINAL from RESULTS"),
         setItem("K52907\\SOURCE_QUERY", query),
         {"FAIL laboratory source: the query over the last day"},
         "the query needs the columns FINAL, SAMPDATE, ANALYTE, SAMPLOC and UNITS",
         {"SKIP matching"}},
        {"query without a required column",
         setItem("K52907\\SOURCE_QUERY", QString(query).replace("RESULTS.FINAL,", "RESULTS.FINAL as VALUE,")),
         setItem("K52907\\SOURCE_QUERY", query),
         {"FAIL laboratory source: the query over the last day"},
         "FINAL",
         {"SKIP matching"}},
        {"no result would match",
         [&] { m_lims->exec("update SAMPLE_PROGRAMS set PROGNAME = 'OUTLET'"); },
         [&] { m_lims->exec("update SAMPLE_PROGRAMS set PROGNAME = 'INLET'"); },
         {"FAIL matching: none of the 2 result(s) of the last day matches a variable."},
         "compare the variables' laboratory locations and tests",
         {}},
        {"CSV folder that cannot be written",
         [&] {
             // Set on the services' CSV settings, not the saved file, and mended by resetting them
             // to defaults.
             m_env->services().csv().CsvOutputEnabled = true;
             m_env->services().csv().CsvOutPath = m_env->home() + "/missing";
         },
         [&] { m_env->services().csv() = CsvSettings(); },
         {"FAIL CSV output folder: '" + m_env->home() + "/missing' is not a folder."},
         "ReadWritePaths=",
         {}},
        {"a setting that is no number",
         setItem("SOURCE\\RECOVERY\\ATTEMPTS", "many"),
         setItem("SOURCE\\RECOVERY\\ATTEMPTS", "99"),
         {"FAIL settings: Setting SOURCE\\RECOVERY\\ATTEMPTS holds 'many', which is no number; using 99 "
          "instead."},
         "Fix: enter a number within the bounds",
         {}},
        {"a configuration others may read",
         [&] { ::chmod(QFile::encodeName(config.path()).constData(), 0644); },
         [&] { ::chmod(QFile::encodeName(config.path()).constData(), 0600); },
         {"FAIL home: " + config.path() + " has mode 0644 and holds passwords that others may read."},
         "Fix: chmod 600 ",
         {}},
    };
    // Taken before any row runs, to show afterwards that no check wrote to the plant database.
    const QStringList before = plantDatabaseContent();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.breakIt();
        bool passed = true;
        const QStringList lines = check(passed);
        // The mend runs right after the check, before any ASSERT below can leave the loop, so a
        // failing row never leaves the configuration broken.
        row.mendIt();
        const std::string shown = lines.join('\n').toStdString();
        EXPECT_FALSE(passed) << shown;
        // The count stays 9 whether every check passes or one fails: a check that cannot run still
        // prints its line.
        EXPECT_EQ(lines.size(), 9) << shown;
        const QStringList failing = lines.filter(QRegularExpression("^FAIL "));
        ASSERT_EQ(failing.size(), row.failing.size()) << shown;
        for (qsizetype i = 0; i < failing.size(); ++i)
            EXPECT_TRUE(failing[i].startsWith(row.failing[i])) << shown;
        // value(0) gives an empty string when nothing failed, so the hint test fails instead of
        // indexing past the end.
        EXPECT_TRUE(failing.value(0).contains(QString::fromUtf8(row.hint))) << shown;
        QStringList skipped;
        for (const QString& line : lines.filter(QRegularExpression("^SKIP ")))
            skipped << line.section(':', 0, 0);
        EXPECT_EQ(skipped, row.skipped) << shown;
    }
    // All runs together must leave every table's count and digest as before.
    EXPECT_EQ(plantDatabaseContent(), before);

    // Mended, it passes again.
    bool passed = false;
    // Every row has been mended by now, so the check must pass as in the first test.
    const QStringList lines = check(passed);
    EXPECT_TRUE(passed) << lines.join('\n').toStdString();
}
