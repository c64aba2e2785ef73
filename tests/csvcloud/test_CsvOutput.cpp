// The CSV output file: the date tokens of its name, its path, its header, the
// bytes of its lines and how a writer reports a file it cannot open.
#include "csvcloud/CsvTestSupport.h"

#include "csvcloud/CsvDateTokens.h"
#include "csvcloud/CsvFacilityWriter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Hour 7 and minute 5 are single digits, so padded tokens ("07", "05") and short tokens ("7", "5")
// give different results.
const QDateTime kMarch5 = QDateTime(QDate(2024, 3, 5), QTime(7, 5));
const QByteArray kHeader = "\"StartTime\",\"StopTime\",\"SampleLocation\",\"Analyte\",\"Value\"\r\n";

struct TokenCase {
    const char* fileNameTemplate;
    QDateTime moment;
    const char* expected;
};

class DateTokens : public ::testing::TestWithParam<TokenCase> {};

// ReplaceDateTokens fills tokens from the moment given. The table shows tokens are read regardless
// of case ({M}, {YY}, {HH}{NN}), only the first occurrence of a group is replaced ("x{mm}{mm}"
// gives "x03{mm}"), and a name without tokens, case included, is left alone.
TEST_P(DateTokens, ExpandTheFirstTokenOfEachGroup) {
    EXPECT_EQ(ReplaceDateTokens(QString::fromUtf8(GetParam().fileNameTemplate), GetParam().moment),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Templates, DateTokens,
    ::testing::Values(TokenCase{"Results-{yyyy}{mm}{dd}-{hh}{nn}.csv", kMarch5, "Results-20240305-0705.csv"},
                      TokenCase{"lab{d}-{m}.csv", kMarch5, "lab5-3.csv"},
                      TokenCase{"data-{M}.csv", kMarch5, "data-3.csv"},
                      TokenCase{"x{mm}{mm}.csv", kMarch5, "x03{mm}.csv"},
                      // Both forms of a group: only the short one is replaced.
                      TokenCase{"{m}{mm}", kMarch5, "3{mm}"}, TokenCase{"Y{YY}-{h}h{n}", kMarch5, "Y24-7h5"},
                      TokenCase{"{HH}{NN}", QDateTime(QDate(2024, 12, 31), QTime(23, 59)), "2359"},
                      TokenCase{"Plain.CSV", kMarch5, "Plain.CSV"}));

// Points the settings into a temporary folder. The InteractiveProcess supplies the services and
// the sink in which the writer's messages are collected.
class CsvWriter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        CsvSettings& csv = m_process.csv();
        csv.CsvOutPath = m_dir.path() + "/";
        csv.CsvOutFileName = "out.csv";
        csv.CsvOutOverwrite = false;
    }

    QString path() const { return m_dir.path() + "/out.csv"; }
    // The target is the file path plus the overwrite flag for that writer.
    CsvOutputTarget target(bool overwrite = false) const { return {path(), overwrite}; }

    // One writer, one facility, the given values written.
    //! Writes the values and closes the file; the path of the file written.
    QString writeValues(const CsvOutputTarget& where, const QList<QStringList>& values) {
        CsvFacilityWriter writer(m_process.services(), where);
        writer.setfacilID("FAC1");
        for (const QStringList& v : values)
            EXPECT_TRUE(
                writer.WriteToZuriVARU(v[0], 7, kMarch5, v[1].toDouble(), v[2], 0, nullptr, v[3], v[4]));
        return writer.FullPath();
    }

    QTemporaryDir m_dir;
    InteractiveProcess m_process;
    LineSink& m_sink = m_process.sink;
};

// Fields are quoted, but inner quotes and commas are not escaped. ü is written as the single byte
// 0xFC. A P value with empty text writes its number, so 0 gives "0".
TEST_F(CsvWriter, WritesQuotedUnescapedFieldsWithCrLfInTheAnsiCodePage) {
    const QString written = writeValues(target(), {{"P", "1.25", "1.25", "PLANT1-INF", "NH3-N"},
                                                   {"P", "0", "", "Z\u00fcrich, \"Nord\"", "pH"}});
    EXPECT_EQ(fileBytes(path()),
              kHeader + "\"2024/3/5 7:05\",\"2024/3/5 7:05\",\"PLANT1-INF\",\"NH3-N\",\"1.25\"\r\n"
                        "\"2024/3/5 7:05\",\"2024/3/5 7:05\",\"Z\xfcrich, \"Nord\"\",\"pH\",\"0\"\r\n");
    EXPECT_EQ(written, path());
}

struct ValueCase {
    const char* vartype;
    double number;
    const char* text;
    const char* written;
};

class CsvValueText : public CsvWriter, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(CsvValueText, FollowsTheVariableType) {
    const ValueCase& c = GetParam();
    {
        // The writer lives in its own scope so it is gone before the file is read below.
        CsvFacilityWriter writer(m_process.services(), target());
        writer.setfacilID("FAC1");
        ASSERT_TRUE(writer.WriteToZuriVARU(c.vartype, 1, QDateTime(QDate(2024, 3, 5), QTime(0, 0)), c.number,
                                           QString::fromUtf8(c.text), 0, nullptr, "L", "T"));
        EXPECT_TRUE(writer.PerfromedPhysicalWrite);
        EXPECT_TRUE(writer.PerfromedLogicalWrite);
    }
    // Per the table: T and E write the text as given ("12.50", "<5"). P and H write the number in
    // general form ("12.5", "1E-05", 15 significant digits for 1.23456789012346E+17). A P value
    // keeps non-numeric text such as "n/a", and uses the number when the text is empty.
    EXPECT_EQ(fileBytes(path()), kHeader + "\"2024/3/5 0:00\",\"2024/3/5 0:00\",\"L\",\"T\",\"" +
                                     QByteArray(c.written) + "\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Types, CsvValueText,
    ::testing::Values(ValueCase{"T", 12.5, "12.50", "12.50"}, ValueCase{"E", 0, "<5", "<5"},
                      ValueCase{"P", 12.5, "12.50", "12.5"}, ValueCase{"P", 0, "n/a", "n/a"},
                      ValueCase{"P", 3, "", "3"}, ValueCase{"H", 1e-5, "0.00001", "1E-05"},
                      ValueCase{"P", 123456789012345678.0, "1", "1.23456789012346E+17"}));

// Without overwrite, the second writer appends: one header and two lines give three CRLFs. With
// overwrite on, the third writer leaves only a header and its own line.
TEST_F(CsvWriter, AnExistingFileGetsNoSecondHeaderUnlessOverwriteIsOn) {
    writeValues(target(), {{"P", "1", "1", "A", "X"}});
    writeValues(target(), {{"P", "2", "2", "B", "X"}});
    const QByteArray appended = fileBytes(path());
    EXPECT_EQ(appended.count("StartTime"), 1);
    EXPECT_EQ(appended.count("\r\n"), 3);

    writeValues(target(true), {{"P", "3", "3", "C", "X"}});
    EXPECT_EQ(fileBytes(path()), kHeader + "\"2024/3/5 7:05\",\"2024/3/5 7:05\",\"C\",\"X\",\"3\"\r\n");
}

TEST_F(CsvWriter, TheFolderIsAPlainPrefix) {
    CsvSettings& csv = m_process.csv();
    csv.CsvOutPath = m_dir.path() + "/pre";
    csv.CsvOutFileName = "a-{yyyy}.csv";
    // The prefix and the expanded name are joined with no separator, giving "/pre" + "a-2024.csv"
    // = "/prea-2024.csv".
    EXPECT_EQ(ConfiguredCsvOutputTarget(csv, kMarch5).fullPath, m_dir.path() + "/prea-2024.csv");
}

// With an empty facility, the write fails without logging anything and without counting a logical
// write.
TEST_F(CsvWriter, WithoutAFacilityNothingIsWritten) {
    CsvFacilityWriter writer(m_process.services(), target());
    writer.setfacilID("");
    EXPECT_FALSE(writer.WriteToZuriVARU("P", 1, kMarch5, 1, "1", 0, nullptr, "L", "T"));
    EXPECT_FALSE(writer.PerfromedLogicalWrite);
    EXPECT_TRUE(m_sink.lines.isEmpty());
}

// The writer opens its file when it is built, so the failure and its path reach the sink before
// any write. FullPath still reports the path, and each later write fails with an error line of its
// own.
TEST_F(CsvWriter, AFileThatCannotBeOpenedIsNamedAndEveryWriteFails) {
    const QString missing = m_dir.path() + "/no/such/folder/out.csv";
    CsvFacilityWriter writer(m_process.services(), CsvOutputTarget{missing, false});
    writer.setfacilID("FAC1");
    EXPECT_FALSE(writer.FileCreated());
    EXPECT_EQ(writer.FullPath(), missing);
    ASSERT_FALSE(m_sink.lines.isEmpty());
    EXPECT_TRUE(m_sink.lines.first().startsWith("Unable to open the CSV output file '" + missing + "'"))
        << m_sink.lines.first().toStdString();
    EXPECT_FALSE(writer.WriteToZuriVARU("P", 1, kMarch5, 1, "1", 0, nullptr, "L", "T"));
    EXPECT_TRUE(m_sink.lines.last().startsWith("Error in WriteToZuriVARU (Writing to Text File): "));
}

} // namespace
