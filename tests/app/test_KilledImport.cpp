// The service killed (SIGKILL) while a batch of its writes is open, and the
// service started again: what the killed run had not committed is not stored
// and its facility keeps its last-run date, so the next run reads the same
// results and writes them all. The plant database then holds what one clean
// run leaves, and the second run counts what a clean run counts.
#include "app/ProgramProcess.h"
#include "app/ServicePlantTest.h"
#include "core/ConfigStore.h"
#include "source/LimsFixture.h"
#include "support/HeldRow.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

constexpr int kValues = 12;
constexpr int kBatch = 5;

class KilledImport : public ServicePlantTest {
protected:
    void SetUp() override {
        ServicePlantTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // One daily value for each of twelve variables, taken yesterday.
        const QDateTime taken(QDate::currentDate().addDays(-1), QTime(6, 0));
        for (int i = 0; i < kValues; ++i) {
            PlantVariable variable;
            variable.facility = "North";
            variable.name = "V" + QString::number(i);
            variable.limsLoc = "INLET";
            variable.limsTest = "T" + QString::number(i);
            variable.collector = kCollector;
            ASSERT_GT(plant().addVariable(variable), 0);
            const QString order = "S" + QString::number(i);
            m_lims->addOrder(order, taken.addSecs(i * 60).toString("yyyy-MM-dd HH:mm:ss"), "IN", 1);
            m_lims->addResult(order, "T" + QString::number(i), QString::number(i + 0.25), "",
                              taken.addSecs(3600));
        }
        m_env->config().setItem("OPTIONS\\WRITE_BATCH\\VALUES", QString::number(kBatch));
        m_env->config().setItem("OPTIONS\\WRITE_BATCH\\MILLISECONDS", "60000");
        configureMinutelyService(5, QDate::currentDate().addDays(-4));
    }

    QList<QVariantMap> stored() {
        return plant().rows(
            "SELECT varid, datestamp, curvalue, textvalue, status, audituser FROM north.datatbl "
            "ORDER BY varid, datestamp");
    }
    int count(const QString& table) { return plant().scalar("SELECT count(*) FROM " + table).toInt(); }
    int otherSessions() {
        return plant()
            .scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
                    "pg_backend_pid() AND backend_type = 'client backend'")
            .toInt();
    }

    //! The size of each log file now. Each run of the program starts a file
    //! named after the second it starts in, or appends to that file.
    QHash<QString, qint64> logSizes() const {
        QHash<QString, qint64> sizes;
        for (const QFileInfo& file : QDir(m_env->home() + "/log").entryInfoList({"*.log"}, QDir::Files))
            sizes.insert(file.filePath(), file.size());
        return sizes;
    }
    //! The counters and run report that the log has received since the
    //! sizes were taken (the lines of elapsed time and speed left out).
    QString countersLoggedSince(const QHash<QString, qint64>& before) const {
        QStringList lines;
        for (const QString& path : logSizes().keys()) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || !file.seek(before.value(path, 0)))
                continue;
            bool inReport = false;
            for (const QString& stamped : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
                const QString line = stamped.mid(11);
                if (line.startsWith("Run Report"))
                    inReport = true;
                if (inReport || line.startsWith(" # of ") || line.startsWith(" # Read Total"))
                    lines << line;
                if (line.startsWith(" Results that matched no variable"))
                    inReport = false;
            }
        }
        return lines.join('\n');
    }

    //! Starts the service, kills it once its write of the held row waits, and
    //! lets the server end the killed run's session; the rows committed by then.
    int importUntilHeldAndKill() {
        QProcess service;
        EXPECT_TRUE(startProgram(service, m_env->home(), {"NTSERVICE"}, Display::None));
        const bool held = waitFor([&] { return plant().scalar(kSessionsAtHeldRow).toInt() == 1; }, 60000);
        EXPECT_TRUE(held) << service.readAllStandardError().toStdString();
        // This session sees only what the service has committed.
        const int committed = count("north.datatbl");
        service.kill();
        EXPECT_TRUE(service.waitForFinished(10000));
        EXPECT_EQ(service.exitStatus(), QProcess::CrashExit);
        // The held write goes on, and its session finds its client gone.
        EXPECT_TRUE(releaseHeldRow(plant()));
        EXPECT_TRUE(waitFor([&] { return otherSessions() == 0; }, 30000));
        return committed;
    }
};

} // namespace

TEST_F(KilledImport, TheRunAfterAKillMidBatchWritesWhatWasNotCommittedAndEndsAsACleanRun) {
    // Batches of 5: rows 1-5, 6-10 and 11-12; row 0 is the clean run.
    QList<QVariantMap> cleanRows;
    QString cleanJournal;
    QString cleanCounters;
    for (int row : {0, 3, 8, 12}) {
        SCOPED_TRACE("killed at row " + std::to_string(row));
        ASSERT_TRUE(plant().exec("DELETE FROM north.datatbl"));
        ASSERT_TRUE(plant().exec("DELETE FROM qorroot.g2_server_run"));
        ASSERT_TRUE(holdInsertedRow(plant(), "north.datatbl", row)) << plant().lastError().toStdString();
        if (row > 0) {
            // The batches before the held row's are stored, nothing of its own.
            EXPECT_EQ(importUntilHeldAndKill(), (row - 1) / kBatch * kBatch);
            EXPECT_EQ(count("north.datatbl"), (row - 1) / kBatch * kBatch);
            EXPECT_EQ(count("qorroot.g2_server_run"), 0);
        }

        const QHash<QString, qint64> logsBefore = logSizes();
        const QString journal = standardErrorOfOneImport().trimmed();
        const QString counters = countersLoggedSince(logsBefore);
        if (row == 0) {
            cleanRows = stored();
            cleanJournal = journal;
            cleanCounters = counters;
            ASSERT_EQ(cleanRows.size(), kValues);
            for (int i = 0; i < kValues; ++i)
                EXPECT_DOUBLE_EQ(cleanRows[i]["curvalue"].toDouble(), i + 0.25) << i;
            EXPECT_EQ(journal, "<6>Import finished: 12 values, 0 comments, 0 rejected, 0 unmatched");
            EXPECT_TRUE(counters.contains(" # of Logical Write Transactions   : \t12\n"))
                << counters.toStdString();
            EXPECT_TRUE(counters.contains(" Transactions committed to the plant database: 3\n"))
                << counters.toStdString();
        }
        EXPECT_EQ(stored(), cleanRows);
        EXPECT_EQ(journal, cleanJournal);
        EXPECT_EQ(counters, cleanCounters);
        EXPECT_EQ(count("qorroot.g2_server_run"), 1);
    }
}
