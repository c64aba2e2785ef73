// The lines on standard error: for the journal each line carries its
// priority, elsewhere the text stays as it was; events meant for the journal
// only are written nowhere else; Qt's own messages get the priority of their type.
#include "core/JournalLine.h"
#include "core/Services.h"

#include "support/StandardErrorCapture.h"

#include <QtGlobal>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {} // namespace

// Each row holds one priority and one text, with the bytes expected for the journal (third
// argument true) and for elsewhere (false). In the journal form every line gets a "<n>" prefix,
// blank lines are dropped, "\r\n" counts as a line end and the result ends in "\n". The other form
// keeps the text as it is and only adds "\n". The rows give the prefixes: Critical 2, Error 3,
// Warning 4, Info 6, Debug 7.
TEST(JournalLine, TextForTheJournalAndForElsewhere) {
    const struct {
        const char* name;
        JournalPriority priority;
        const char* text;
        const char* journal;
        const char* elsewhere;
    } rows[] = {
        {"info", JournalPriority::Info, "Import finished: 4 values, 0 comments, 0 rejected, 1 unmatched",
         "<6>Import finished: 4 values, 0 comments, 0 rejected, 1 unmatched\n",
         "Import finished: 4 values, 0 comments, 0 rejected, 1 unmatched\n"},
        {"warning", JournalPriority::Warning, "Setting X holds 'y', which is no number; using 1 instead.",
         "<4>Setting X holds 'y', which is no number; using 1 instead.\n",
         "Setting X holds 'y', which is no number; using 1 instead.\n"},
        {"error", JournalPriority::Error,
         "LIMS Bridge: cannot open the log file /h/log/a.log: Not a directory",
         "<3>LIMS Bridge: cannot open the log file /h/log/a.log: Not a directory\n",
         "LIMS Bridge: cannot open the log file /h/log/a.log: Not a directory\n"},
        {"every line, no blank ones", JournalPriority::Error,
         "cannot use the home: gone.\n\nTo use another\r\nset it.",
         "<3>cannot use the home: gone.\n<3>To use another\n<3>set it.\n",
         "cannot use the home: gone.\n\nTo use another\r\nset it.\n"},
        {"debug", JournalPriority::Debug, "x", "<7>x\n", "x\n"},
        {"critical", JournalPriority::Critical, "x", "<2>x\n", "x\n"},
    };
    for (const auto& row : rows) {
        // The loop body is shared by all rows, so SCOPED_TRACE labels any failure with the name of
        // the row that caused it.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(JournalLine::Text(row.priority, QString::fromUtf8(row.text), true),
                  QByteArray(row.journal));
        EXPECT_EQ(JournalLine::Text(row.priority, QString::fromUtf8(row.text), false),
                  QByteArray(row.elsewhere));
    }
}

TEST(JournalLine, WritesCarryThePrefixOnlyWhenStandardErrorIsTheJournal) {
    Services services;
    // The first block expects plain text, and that only means something if a fresh Services does
    // not already send standard error to the journal.
    ASSERT_FALSE(services.standardErrorToJournal());
    {
        // The capture lives only for its block, so each block compares just the lines written
        // inside it.
        StandardErrorCapture captured;
        JournalLine::Write(JournalPriority::Error, "LIMS Bridge: the home is gone",
                           services.standardErrorToJournal());
        // While standard error is not the journal, this journal-only event writes nothing, so the
        // capture holds the Write line alone.
        services.tellJournal(JournalPriority::Info, "Import finished: nothing to import into");
        EXPECT_EQ(captured.text(), "LIMS Bridge: the home is gone\n");
    }
    {
        // Standard error goes to the journal, as in service mode.
        services.setStandardErrorToJournal(true);
        StandardErrorCapture captured;
        JournalLine::Write(JournalPriority::Error, "LIMS Bridge: the home is gone",
                           services.standardErrorToJournal());
        // Now the journal-only event does appear, as an Info line with the "<6>" prefix, and it
        // follows the Error line in call order.
        services.tellJournal(JournalPriority::Info, "Import finished: nothing to import into");
        EXPECT_EQ(captured.text(),
                  "<3>LIMS Bridge: the home is gone\n<6>Import finished: nothing to import into\n");
    }
}

TEST(JournalLine, QtMessagesGetThePriorityOfTheirType) {
    // "%{message}" drops Qt's default decorations, so the captured text can be compared exactly.
    // The empty pattern at the end puts the default back.
    qSetMessagePattern("%{message}");
    {
        // Not for the journal (nothing installed): Qt's own handler writes the text alone.
        StandardErrorCapture captured;
        qWarning("plain warning");
        EXPECT_EQ(captured.text(), "plain warning\n");
    }
    {
        StandardErrorCapture captured;
        // The handler is installed after the capture starts, so its prefixed lines land in the
        // captured stream.
        JournalLine::InstallQtMessagePriorities();
        qWarning("QSqlDatabasePrivate::removeDatabase: connection 'x' is still in use");
        qCritical("a critical one");
        qInfo("some information");
        EXPECT_EQ(captured.text(), "<4>QSqlDatabasePrivate::removeDatabase: connection 'x' is still in use\n"
                                   "<3>a critical one\n"
                                   "<6>some information\n");
        // Passing nullptr restores Qt's default handler, so later tests do not inherit the
        // installed priorities.
        qInstallMessageHandler(nullptr);
    }
    qSetMessagePattern(QString());
}
