// The CSV variable list: its line ends, separators, field count and empty
// lines, the rows the gatherer keeps, its pseudo-facility and the
// lines of a list that cannot be used.
#include "csvcloud/CsvTestSupport.h"

#include "csvcloud/CsvVariableGatherer.h"
#include "plantdb/RunDates.h"

#include "platform/StopRequest.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <iostream>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Fixture that writes a CSV list to a file under the process home and reads it back through a
// gatherer, so every test starts from the same settings.
class CsvList : public ::testing::Test {
protected:
    void SetUp() override {
        CsvSettings& csv = m_process.csv();
        // Path and file name are joined without a separator, giving "<home>/in-list.csv". path()
        // builds the same text for writing the file and for the expected messages.
        csv.CsvInPath = m_process.home() + "/in-";
        csv.CsvInFileName = "list.csv";
        // Made only after the settings are filled in, because the gatherer is handed the CSV
        // settings it reads from.
        m_gatherer = makeGatherer();
    }

    // A gatherer of the list the CSV settings name.
    std::unique_ptr<CsvVariableGatherer> makeGatherer() {
        return std::make_unique<CsvVariableGatherer>(m_process.services(), m_process.process().config(),
                                                     m_process.csv());
    }

    QString path() { return m_process.csv().CsvInPath + m_process.csv().CsvInFileName; }
    // Overwrites the list file, then reads it with the fixture's gatherer and returns that read's
    // success flag.
    bool read(const QByteArray& bytes) {
        writeBytes(path(), bytes);
        return m_gatherer->ReadZuriVARU();
    }
    // Walks every facility and, inside each, every variable, giving one "facility|variable" text
    // per entry, such as "CSVLIMS|a;b;c;2;P".
    QStringList entries() {
        QStringList list;
        for (m_gatherer->MoveFirst(); !m_gatherer->EOF_Facility(); m_gatherer->MoveNext_Facility())
            for (; !m_gatherer->EOF_Variable(); m_gatherer->MoveNext_Variable())
                list << m_gatherer->Current_Facility() + "|" + m_gatherer->Current_Variable();
        return list;
    }
    QStringList row(size_t i) const {
        // An index past the last row gives a marker list, so a missing row fails the comparison
        // instead of indexing out of range.
        if (i >= m_gatherer->Rows().size())
            return {"<no row>"};
        // Index 0 is the header line, so row(1) is the first data line. Only the first five fields
        // are compared.
        const CsvVariableRow& r = m_gatherer->Rows()[i];
        return {r[0], r[1], r[2], r[3], r[4]};
    }

    InteractiveProcess m_process;
    std::unique_ptr<CsvVariableGatherer> m_gatherer;
};

TEST_F(CsvList, CommasAndSemicolonsGiveTheSameEntryAndRow) {
    // The header uses semicolons and the first data line uses commas. Both come out as entries
    // joined with semicolons.
    ASSERT_TRUE(read("Location;Test;UD1;Dec;Type\r\na,b,c,2,P\r\nd;e;f;3;H\r\n"));
    EXPECT_EQ(entries(), QStringList({"CSVLIMS|a;b;c;2;P", "CSVLIMS|d;e;f;3;H"}));
    EXPECT_EQ(row(1), QStringList({"a", "b", "c", "2", "P"}));
    EXPECT_EQ(row(2), QStringList({"d", "e", "f", "3", "H"}));
    EXPECT_EQ(m_gatherer->TotalVariable(), 2);
    EXPECT_EQ(m_gatherer->TotalFacility(), 1);
    // All entries sit in the one pseudo-facility CSVLIMS, whose name is its own ID. There is no
    // additional-info hash, and the collector ID is 0.
    EXPECT_EQ(m_gatherer->FacilID2FacilNameHash->Item("CSVLIMS"), "CSVLIMS");
    EXPECT_EQ(m_gatherer->FacilID2ainfoHash, nullptr);
    EXPECT_EQ(m_gatherer->CollectorID(), 0);
}

TEST_F(CsvList, LinesEndingWithLineFeedAloneAreReadToo) {
    ASSERT_TRUE(read("header\na;b;;2;P\nc;d;;1;P\n"));
    EXPECT_EQ(m_gatherer->TotalVariable(), 2);
    // An empty third field stays an empty string in the row.
    EXPECT_EQ(row(2), QStringList({"c", "d", "", "1", "P"}));
}

TEST_F(CsvList, EmptyLinesKeepTheRowsOfLaterLinesAtTheirPositions) {
    ASSERT_TRUE(read("h\r\na;b;c\r\n\r\n\r\n\"x\";y;;9999;T\r\n"));
    // Five rows: the header, "a;b;c", two empty lines and the quoted line. A line with three
    // fields gets empty strings for the last two.
    ASSERT_EQ(m_gatherer->Rows().size(), 5u);
    EXPECT_EQ(row(1), QStringList({"a", "b", "c", "", ""}));
    EXPECT_EQ(row(2), QStringList({"", "", "", "", ""}));
    // Quotes are part of the field.
    EXPECT_EQ(row(4), QStringList({"\"x\"", "y", "", "9999", "T"}));
}

TEST_F(CsvList, AHeaderAloneIsAListWithoutVariables) {
    // With its line end, a header alone is accepted. The "OneLine" case below has the same kind of
    // text without a line end and is refused.
    ASSERT_TRUE(read("only a header\r\n"));
    EXPECT_EQ(m_gatherer->TotalVariable(), 0);
    EXPECT_TRUE(m_process.sink.lines.isEmpty());
}

TEST_F(CsvList, RepeatedEntriesCountOnceExceptAfterTheLastEntry) {
    // The list is searched as text with a trailing comma, which the last
    // entry never has.
    ASSERT_TRUE(read("h\r\na;b\r\nc;d\r\na;b\r\nc;d\r\n"));
    // Traced: at the third line the text is "a;b,c;d", so "a;b," is found and the line is skipped.
    // At the fourth line "c;d," is not found, so "c;d" is added a second time.
    EXPECT_EQ(entries(), QStringList({"CSVLIMS|a;b", "CSVLIMS|c;d", "CSVLIMS|c;d"}));
    // Every line keeps its row, repeated or not.
    EXPECT_EQ(row(4), QStringList({"c", "d", "", "", ""}));
}

// A list of half a million lines is read in time proportional to its
// length, and a stop request ends the read.
TEST_F(CsvList, AListOfHalfAMillionLinesIsReadQuicklyAndCanBeStopped) {
    QByteArray list = "Location;Test;UD1;Dec;Type\r\n";
    // The last line has i = 499999, and 499999 = 97 × 5154 + 61, so it carries "T61". It is
    // row(500000) because row 0 is the header.
    for (int i = 0; i < 500000; ++i)
        list += "LOC" + QByteArray::number(i) + ";T" + QByteArray::number(i % 97) + ";;2;P\r\n";
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(read(list));
    const qint64 elapsed = timer.elapsed();
    std::cout << "read 500,000 list lines in " << elapsed << " ms\n";
    EXPECT_LT(elapsed, 30000);
    EXPECT_EQ(m_gatherer->TotalVariable(), 500000);
    EXPECT_EQ(row(500000), QStringList({"LOC499999", "T61", "", "2", "P"}));

    RequestStop();
    const std::unique_ptr<CsvVariableGatherer> stopped = makeGatherer();
    const bool read = stopped->ReadZuriVARU();
    // Cleared at once so the stop request cannot reach later tests of the fixture.
    ClearStopRequest();
    EXPECT_FALSE(read);
    EXPECT_EQ(m_process.sink.lines.last(),
              "Reading the variable list '" + path() + "' was stopped because the program is ending.");
    EXPECT_LT(stopped->TotalVariable(), 5000);
}

struct RefusedCase {
    const char* name;
    QByteArray bytes;
    const char* line;
};

class CsvListRefused : public CsvList, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(CsvListRefused, IsReportedAndRefused) {
    const RefusedCase& c = GetParam();
    if (c.bytes != "<none>")
        writeBytes(path(), c.bytes);
    EXPECT_FALSE(m_gatherer->ReadZuriVARU());
    const QString line = QString::fromUtf8(c.line).replace("PATH", path());
    // An empty expected line means the list is refused without any message, as it is for a line of
    // six fields.
    if (line.isEmpty())
        EXPECT_TRUE(m_process.sink.lines.isEmpty()) << m_process.sink.lines.join("\n").toStdString();
    else
        EXPECT_EQ(m_process.sink.lines, QStringList{line});
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CsvListRefused,
    ::testing::Values(RefusedCase{"Missing", "<none>", "Importfile 'PATH' Does not exist!"},
                      RefusedCase{"Empty", "", "Importfile 'PATH' does not contain any variables!"},
                      RefusedCase{"OneLine", "header only",
                                  "Importfile 'PATH' does not contain any variables!"},
                      RefusedCase{"SixFields", "h\r\na;b;c;2;P;extra\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
