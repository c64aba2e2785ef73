/*
 * Builds the texts that service mode shows for its scheduled imports from an ImportOutcome.
 * Waiting and AfterImport produce the status line for the service manager, and Summary produces
 * the journal line with its priority. The helpers above them format times and words; nextText
 * drops the date when the next run falls on the reference day. The status line counts values,
 * rejected and unmatched results, while the journal line also counts comments.
 */
#include "service/ServiceStatusText.h"

namespace limsbridge::ServiceStatusText {

namespace {

using Ending = ImportOutcome::Ending;

// Minutes are what a schedule is made of: the date form of the lines of
// written values, "MM/dd/yyyy HH:mm".
QString minuteText(const QDateTime& when) {
    return when.toString(QStringLiteral("MM/dd/yyyy HH:mm"));
}

// A next run at 10:30 on the same day as the reference gives "10:30"; one on any other day gives
// the full "MM/dd/yyyy HH:mm" form. Only the dates are compared, so a run just after midnight
// shows its date.
QString nextText(const QDateTime& reference, const QDateTime& next) {
    if (next.date() == reference.date())
        return next.toString(QStringLiteral("HH:mm"));
    return minuteText(next);
}

QString importWord(bool testMode) {
    return testMode ? QStringLiteral("test import") : QStringLiteral("import");
}

// An empty text stays empty, because left(1) of it is empty; "test import" becomes "Test import".
QString capitalized(const QString& text) {
    return text.left(1).toUpper() + text.mid(1);
}

// A reason is a sentence of its own in the log; within a status line it ends
// where the next part begins.
QString withoutFullStop(const QString& text) {
    // Only one trailing full stop is removed; the reason is otherwise kept exactly as written.
    return text.endsWith(QLatin1Char('.')) ? text.chopped(1) : text;
}

QString number(qint32 value) {
    return QString::number(value);
}

} // namespace

QString Waiting(const QDateTime& now, const QDateTime& next) {
    return QStringLiteral("No import yet; next ") + nextText(now, next);
}

QString AfterImport(const ImportOutcome& outcome, bool testMode, const QDateTime& started,
                    const QDateTime& next) {
    const QString head =
        QStringLiteral("Last ") + importWord(testMode) + QLatin1Char(' ') + minuteText(started);
    // The status line leaves out the comment count that Summary includes, so that the line stays
    // short.
    const QString figures = number(outcome.values) + QStringLiteral(" values, ") + number(outcome.rejected) +
                            QStringLiteral(" rejected, ") + number(outcome.unmatched) +
                            QStringLiteral(" unmatched");
    const QString nextPart = QStringLiteral("; next ") + nextText(started, next);
    switch (outcome.ending) {
    case Ending::Finished:
        return head + QStringLiteral(": ") + figures + nextPart;
    case Ending::NothingToImport:
        return head + QStringLiteral(": nothing to import into") + nextPart;
    case Ending::Failed:
        return head + QStringLiteral(" failed: ") + withoutFullStop(outcome.reason) + nextPart;
    case Ending::Stopped:
        // A stopped import ends here with its figures and no next time, because the service is
        // ending.
        return head + QStringLiteral(" stopped as the service ends: ") + figures;
    }
    // Reached only when the ending is none of the four cases handled above; only the head and the
    // next time are shown.
    return head + nextPart;
}

JournalSummary Summary(const ImportOutcome& outcome, bool testMode) {
    const QString head = capitalized(importWord(testMode));
    const QString figures = number(outcome.values) + QStringLiteral(" values, ") + number(outcome.comments) +
                            QStringLiteral(" comments, ") + number(outcome.rejected) +
                            QStringLiteral(" rejected, ") + number(outcome.unmatched) +
                            QStringLiteral(" unmatched");
    switch (outcome.ending) {
    case Ending::Finished:
        // Two rejected results give a Warning reading "Import finished, but 2 result(s) were
        // REJECTED: " followed by the full figures.
        if (outcome.rejected > 0)
            return {JournalPriority::Warning, head + QStringLiteral(" finished, but ") +
                                                  number(outcome.rejected) +
                                                  QStringLiteral(" result(s) were REJECTED: ") + figures};
        return {JournalPriority::Info, head + QStringLiteral(" finished: ") + figures};
    case Ending::NothingToImport:
        return {JournalPriority::Info, head + QStringLiteral(" finished: nothing to import into")};
    case Ending::Failed:
        // Unlike the status line, the journal keeps the reason with its full stop.
        return {JournalPriority::Error, head + QStringLiteral(" failed: ") + outcome.reason};
    case Ending::Stopped:
        return {JournalPriority::Warning, head + QStringLiteral(" stopped as the service ends: ") + figures};
    }
    return {JournalPriority::Info, head};
}

} // namespace limsbridge::ServiceStatusText
