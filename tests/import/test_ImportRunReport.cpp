// The run report's count of results that matched no facility: a result read
// by several facilities, or twice by one, counts once, and is unmatched only
// when no reading matched it; its location and test are listed in the order
// their first unmatched result was read. Long runs merge what they hold as
// they go, with the same outcome.
#include "import/ImportRunReport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace limsbridge;

namespace {

QDateTime at(int hour) {
    return QDateTime(QDate(2024, 3, 5), QTime(hour, 0));
}

struct Read {
    const char* sample;
    int hour;
    const char* location;
    const char* test;
    bool matched;
};

struct ReportCase {
    const char* name;
    //! The results each facility reads.
    std::vector<std::vector<Read>> facilities;
    QStringList unmatchedLines;
};

//! The lines from "Results that matched no variable…" on.
QStringList unmatchedLines(const ImportRunReport& report) {
    const QStringList lines = report.Lines(false, true);
    return lines.mid(lines.indexOf(QRegularExpression("^ Results that matched.*")));
}

class ReportCases : public ::testing::TestWithParam<ReportCase> {};

} // namespace

TEST_P(ReportCases, CountsEachResultOnce) {
    ImportRunReport report;
    int facility = 0;
    for (const std::vector<Read>& reads : GetParam().facilities) {
        report.BeginFacility("F" + QString::number(++facility));
        for (const Read& read : reads)
            report.CountRead(read.sample, at(read.hour), read.location, read.test, read.matched);
    }
    EXPECT_EQ(unmatchedLines(report), GetParam().unmatchedLines);
    EXPECT_EQ(report.RunTotals().unmatched,
              GetParam().unmatchedLines.first().section(':', 1).trimmed().toInt());
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ReportCases,
    ::testing::Values(
        ReportCase{
            "one_facility",
            {{{"S1", 1, "In", "pH", false}, {"S2", 1, "In", "Fe", true}, {"S1", 2, "In", "pH", false}}},
            {" Results that matched no variable of any facility: 2", "  In / pH : 2"}},
        ReportCase{"the_same_row_twice_in_one_read",
                   {{{"S1", 1, "In", "pH", false}, {"S1", 1, "In", "pH", false}}},
                   {" Results that matched no variable of any facility: 1", "  In / pH : 1"}},
        ReportCase{"matched_by_the_second_facility",
                   {{{"S1", 1, "In", "pH", false}, {"S2", 1, "Out", "Fe", false}},
                    {{"S1", 1, "In", "pH", true}, {"S2", 1, "Out", "Fe", false}}},
                   {" Results that matched no variable of any facility: 1", "  Out / Fe : 1"}},
        // In / pH is met first, but its first result is matched later: Out / Fe
        // has the first unmatched result.
        ReportCase{
            "pairs_in_the_order_of_their_first_unmatched_result",
            {{{"S1", 1, "In", "pH", false}, {"S2", 1, "Out", "Fe", false}, {"S3", 1, "In", "pH", false}},
             {{"S1", 1, "In", "pH", true}}},
            {" Results that matched no variable of any facility: 2", "  Out / Fe : 1", "  In / pH : 1"}},
        ReportCase{"samples_times_locations_and_tests_tell_results_apart",
                   {{{"S1", 1, "In", "pH", false},
                     {"S1", 2, "In", "pH", false},
                     {"S1", 1, "Out", "pH", false},
                     {"S1", 1, "In", "Fe", false},
                     {"S2", 1, "In", "pH", false}}},
                   {" Results that matched no variable of any facility: 5", "  In / pH : 3", "  Out / pH : 1",
                    "  In / Fe : 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImportRunReport, ManyResultsReadByEveryFacilityAreMergedAsTheyCome) {
    // Three facilities read the same 20,000 results: the second matches the
    // even ones, the third those whose number ends in 5.
    constexpr int kResults = 20000;
    ImportRunReport report;
    for (int facility = 0; facility < 3; ++facility) {
        report.BeginFacility("F" + QString::number(facility + 1));
        for (int i = 0; i < kResults; ++i) {
            const bool matched = (facility == 1 && i % 2 == 0) || (facility == 2 && i % 10 == 5);
            report.CountRead("S" + QString::number(i), at(i % 24), i % 3 ? "In" : "Out", "T", matched);
        }
    }
    // Odd numbers not ending in 5, 8,000 of them; 2,666 of those are
    // multiples of 3 (Out). Result 1 (In) is the first unmatched one.
    EXPECT_EQ(report.RunTotals().unmatched, 8000);
    EXPECT_EQ(unmatchedLines(report), (QStringList{" Results that matched no variable of any facility: 8000",
                                                   "  In / T : 5334", "  Out / T : 2666"}));
}
