// The status line and the journal line of each kind of import ending, and
// how the next import is named.
#include "service/ServiceStatusText.h"

#include <gtest/gtest.h>

using namespace limsbridge;
using Ending = ImportOutcome::Ending;

namespace {

// Builds a time in December 2026, so the rows differ only in day and clock.
QDateTime at(int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second));
}

// Fills every field of ImportOutcome; reason stays empty unless the ending is a failure.
ImportOutcome outcome(Ending ending, qint32 values, qint32 comments, qint32 rejected, qint32 unmatched,
                      const QString& reason = QString()) {
    ImportOutcome result;
    result.ending = ending;
    result.values = values;
    result.comments = comments;
    result.rejected = rejected;
    result.unmatched = unmatched;
    result.reason = reason;
    return result;
}

} // namespace

TEST(ServiceStatusText, EachEndingHasItsStatusAndJournalLine) {
    // The status line shows values, rejected and unmatched but never comments; the journal line
    // shows all four. A rejected count above 0 raises the journal priority to Warning and adds the
    // REJECTED wording. Test mode puts "test" into both lines. A failure's status line drops the
    // reason's final period ("information." becomes "information;") while the journal keeps it. A
    // stopped import names no next run. The next run is shown as a clock only when it falls on the
    // import's day, and its seconds are dropped (02:00:17 shows as 02:00).
    const struct {
        const char* name;
        ImportOutcome outcome;
        bool testMode;
        QDateTime next;
        const char* status;
        JournalPriority priority;
        const char* journal;
    } rows[] = {
        {"went through", outcome(Ending::Finished, 141, 3, 0, 36), false, at(13, 2, 0, 17),
         "Last import 12/13/2026 01:00: 141 values, 0 rejected, 36 unmatched; next 02:00",
         JournalPriority::Info, "Import finished: 141 values, 3 comments, 0 rejected, 36 unmatched"},
        {"results rejected", outcome(Ending::Finished, 139, 3, 2, 36), false, at(13, 2, 0),
         "Last import 12/13/2026 01:00: 139 values, 2 rejected, 36 unmatched; next 02:00",
         JournalPriority::Warning,
         "Import finished, but 2 result(s) were REJECTED: 139 values, 3 comments, 2 "
         "rejected, 36 unmatched"},
        {"test run", outcome(Ending::Finished, 5, 0, 0, 1), true, at(13, 1, 10),
         "Last test import 12/13/2026 01:00: 5 values, 0 rejected, 1 unmatched; next 01:10",
         JournalPriority::Info, "Test import finished: 5 values, 0 comments, 0 rejected, 1 unmatched"},
        {"nothing to import into", outcome(Ending::NothingToImport, 0, 0, 0, 0), false, at(13, 2, 0),
         "Last import 12/13/2026 01:00: nothing to import into; next 02:00", JournalPriority::Info,
         "Import finished: nothing to import into"},
        {"failed", outcome(Ending::Failed, 0, 0, 0, 0, "Cannot import without valid collector information."),
         false, at(13, 2, 0),
         "Last import 12/13/2026 01:00 failed: Cannot import without valid collector information; next 02:00",
         JournalPriority::Error, "Import failed: Cannot import without valid collector information."},
        {"failed test run", outcome(Ending::Failed, 0, 0, 0, 0, "Failed to connect to Vell OXMO: refused"),
         true, at(13, 2, 0),
         "Last test import 12/13/2026 01:00 failed: Failed to connect to Vell OXMO: refused; next 02:00",
         JournalPriority::Error, "Test import failed: Failed to connect to Vell OXMO: refused"},
        {"stopped", outcome(Ending::Stopped, 12, 1, 0, 3), false, at(13, 2, 0),
         "Last import 12/13/2026 01:00 stopped as the service ends: 12 values, 0 rejected, 3 unmatched",
         JournalPriority::Warning,
         "Import stopped as the service ends: 12 values, 1 comments, 0 rejected, 3 unmatched"},
        {"next one tomorrow", outcome(Ending::Finished, 1, 0, 0, 0), false, at(14, 0, 1),
         "Last import 12/13/2026 01:00: 1 values, 0 rejected, 0 unmatched; next 12/14/2026 00:01",
         JournalPriority::Info, "Import finished: 1 values, 0 comments, 0 rejected, 0 unmatched"},
    };
    // Each row checks both texts built from the same outcome.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The import time 01:00:42 appears as 12/13/2026 01:00: month first and no seconds.
        EXPECT_EQ(ServiceStatusText::AfterImport(row.outcome, row.testMode, at(13, 1, 0, 42), row.next),
                  QString::fromUtf8(row.status));
        // The journal summary takes no times, only the outcome and test mode.
        const ServiceStatusText::JournalSummary summary =
            ServiceStatusText::Summary(row.outcome, row.testMode);
        EXPECT_EQ(summary.priority, row.priority);
        EXPECT_EQ(summary.text, QString::fromUtf8(row.journal));
    }
}

TEST(ServiceStatusText, BeforeTheFirstImportTheStatusSaysWhenItIsDue) {
    // Same day: clock only, seconds dropped (10:15:00 as 10:15).
    EXPECT_EQ(ServiceStatusText::Waiting(at(13, 10, 5, 30), at(13, 10, 15)), "No import yet; next 10:15");
    // Next day: the full date is given, as in the status after an import.
    EXPECT_EQ(ServiceStatusText::Waiting(at(13, 23, 30), at(14, 0, 1)),
              "No import yet; next 12/14/2026 00:01");
}
