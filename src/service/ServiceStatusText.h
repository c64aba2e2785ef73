// The texts with which service mode reports its scheduled imports outside its
// log: the status line the service manager shows (`systemctl status`) and the
// one journal line of each import. A status line names the import's start,
// its figures or why it failed, and when the next one is due:
//
//   Last import 05/15/2024 10:00: 141 values, 0 rejected, 36 unmatched; next 10:30
//   Last import 05/15/2024 10:00 failed: Failed to connect to Vell OXMO: ...; next 10:30
//
// The next import is named by its time alone on the day of the last one, by
// its date and time on another day.
#pragma once

#include "core/JournalLine.h"
#include "import/ImportOutcome.h"

#include <QDateTime>
#include <QString>

namespace limsbridge::ServiceStatusText {

//! "No import yet; next 10:15": from the start until the first import.
QString Waiting(const QDateTime& now, const QDateTime& next);

//! The status after an import that started at `started`; a test run is a
//! "test import". A stopped import names no next one: the service is ending.
QString AfterImport(const ImportOutcome& outcome, bool testMode, const QDateTime& started,
                    const QDateTime& next);

//! The journal line of an import and its priority: a run that went through
//! is information, one with rejected results or one that was stopped a
//! warning, one that failed an error.
struct JournalSummary {
    JournalPriority priority = JournalPriority::Info;
    QString text;
};
JournalSummary Summary(const ImportOutcome& outcome, bool testMode);

} // namespace limsbridge::ServiceStatusText
