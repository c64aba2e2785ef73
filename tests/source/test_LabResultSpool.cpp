// The spool of one source read: every record comes back field for field as
// it went in, in memory and from its temporary file, walked more than once,
// with repeated texts shared.
#include "source/LabResult.h"
#include "source/LabResultSpool.h"

#include <gtest/gtest.h>

using namespace limsbridge;

namespace {

// One record together with the two values handed to Append beside it; Next must give both back
// unchanged.
struct Stored {
    LabResult record;
    bool hasAdditionalInfo = false;
    QStringList additionalInfo;
};

// 300 records whose fields repeat at different periods, so many combinations occur. The date moves
// a day every 24 records, with hour i % 24 and 250 ms kept. Units are empty every fifth, there is
// no sample id at multiples of 3, and the result is "<5 ND" every eleventh, otherwise i / 4 (i =
// 10 gives "2.5"). Additional info is absent when i % 4 is 3 and present but empty at multiples of
// 8.
std::vector<Stored> records() {
    std::vector<Stored> list;
    for (int i = 0; i < 300; ++i) {
        Stored stored;
        LabResult& record = stored.record;
        record.LimsCollectedDate = QDateTime(QDate(2024, 3, 1).addDays(i / 24), QTime(i % 24, 15, 30, 250));
        record.LimsLocation = i % 2 ? "Influent" : "Effluent";
        record.LimsTest = "T" + QString::number(i % 7);
        record.LimsUnits = i % 5 ? QStringLiteral("mg/L") : QString();
        if (i % 3)
            record.LimsSampleIdentifier = "S-" + QString::number(i / 7);
        record.LimsResult = i % 11 ? QString::number(i / 4.0) : QStringLiteral("<5 ND");
        // The status is text "1" to "3", or the integer 1 at multiples of 4, so the spool must
        // keep a variant's type and not only its text.
        if (i % 4)
            record.LimsResultStatus = QString::number(i % 4);
        else
            record.LimsResultStatus = 1;
        if (i % 6 == 0)
            record.LimsUD1 = "ud " + QString::number(i);
        record.LimsResultFLAG = QString();
        record.LIMSResultComment = QString();
        stored.hasAdditionalInfo = i % 4 != 3;
        if (stored.hasAdditionalInfo && i % 8)
            stored.additionalInfo = {"LAB", "North " + QString::number(i), "SAMPLEDBY", QString()};
        list.push_back(stored);
    }
    return list;
}

// Type id, value and validity are compared for each variant, so an unset field must come back
// invalid rather than as empty text. LimsAINFO must be null, because additional info comes back
// through Next's out parameters.
void expectSame(const LabResult& a, const LabResult& b, int i) {
    EXPECT_EQ(a.LimsCollectedDate, b.LimsCollectedDate) << i;
    EXPECT_EQ(a.LimsCollectedDate.timeSpec(), b.LimsCollectedDate.timeSpec()) << i;
    EXPECT_EQ(a.LimsLocation, b.LimsLocation) << i;
    EXPECT_EQ(a.LimsTest, b.LimsTest) << i;
    for (const auto& [x, y] : {std::pair{&a.LimsUnits, &b.LimsUnits},
                               {&a.LimsSampleIdentifier, &b.LimsSampleIdentifier},
                               {&a.LimsResult, &b.LimsResult},
                               {&a.LimsResultStatus, &b.LimsResultStatus},
                               {&a.LimsUD1, &b.LimsUD1},
                               {&a.LimsUD2, &b.LimsUD2},
                               {&a.LimsResultFLAG, &b.LimsResultFLAG}}) {
        EXPECT_EQ(x->typeId(), y->typeId()) << i;
        EXPECT_EQ(*x, *y) << i;
        EXPECT_EQ(x->isValid(), y->isValid()) << i;
    }
    EXPECT_EQ(a.LIMSResultComment, b.LIMSResultComment) << i;
    EXPECT_FALSE(b.LimsAINFO);
}

class Spool : public ::testing::TestWithParam<qint64> {
protected:
    void SetUp() override { LabResultSpool::SetMemoryLimit(GetParam()); }
    // 8 << 20 is 8,388,608 bytes; the limit is class-wide, so it is put back for later tests.
    void TearDown() override { LabResultSpool::SetMemoryLimit(qint64(8) << 20); }
};

} // namespace

TEST_P(Spool, GivesBackEveryRecordAsItWentIn) {
    const std::vector<Stored> list = records();
    LabResultSpool spool;
    for (const Stored& stored : list)
        spool.Append(stored.record, stored.hasAdditionalInfo, stored.additionalInfo);
    ASSERT_EQ(spool.Count(), int(list.size()));
    for (int walk = 0; walk < 2; ++walk) {
        spool.Rewind();
        QString firstInfluent;
        for (size_t i = 0; i < list.size(); ++i) {
            bool hasAdditionalInfo = true;
            // Pre-filled with stale values to show that Next overwrites both out parameters,
            // including false and an empty list.
            QStringList additionalInfo{"stale"};
            const std::shared_ptr<LabResult> record = spool.Next(hasAdditionalInfo, additionalInfo);
            ASSERT_TRUE(record) << i;
            expectSame(list[i].record, *record, int(i));
            EXPECT_EQ(hasAdditionalInfo, list[i].hasAdditionalInfo) << i;
            EXPECT_EQ(additionalInfo, list[i].additionalInfo) << i;
            if (record->LimsLocation == "Influent") {
                // One text for every record of the location.
                if (firstInfluent.isNull())
                    firstInfluent = record->LimsLocation;
                EXPECT_TRUE(record->LimsLocation.isSharedWith(firstInfluent)) << i;
            }
        }
        // Past the last record Next gives null; the second walk shows Rewind starts over from the
        // first record.
        bool hasAdditionalInfo = false;
        QStringList additionalInfo;
        EXPECT_FALSE(spool.Next(hasAdditionalInfo, additionalInfo));
    }
    // After Clear the spool is empty even after a Rewind.
    spool.Clear();
    EXPECT_EQ(spool.Count(), 0);
    spool.Rewind();
    bool hasAdditionalInfo = false;
    QStringList additionalInfo;
    EXPECT_FALSE(spool.Next(hasAdditionalInfo, additionalInfo));
}

// 0: in the temporary file from the first record; 8 MiB: in memory.
INSTANTIATE_TEST_SUITE_P(MemoryAndFile, Spool, ::testing::Values(qint64(0), qint64(8) << 20),
                         [](const auto& info) { return info.param == 0 ? "File" : "Memory"; });
