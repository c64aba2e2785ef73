// What the program writes on standard error. In service mode the service
// manager's journal keeps those lines, and a "<N>" at the start of each one
// gives the journal its priority (3 error, 4 warning, 6 info), so that
// `journalctl -p warning` shows what went wrong and nothing else. Elsewhere
// (a terminal, a desktop session, `--check`) the lines are written as they
// are. The log file stays the detailed record: the journal gets one line per
// event.
#pragma once

#include <QByteArray>
#include <QString>

namespace limsbridge {

//! The priorities of syslog(3) that the program's lines carry.
enum class JournalPriority { Critical = 2, Error = 3, Warning = 4, Info = 6, Debug = 7 };

namespace JournalLine {

//! Says that standard error goes to the journal: service mode sets it at
//! its start. Off until then.
void SetStandardErrorToJournal(bool on);
bool StandardErrorToJournal();

//! The bytes standard error gets for the text, with a line break at the end.
//! For the journal each line starts with "<N>" and blank lines are left out
//! (the journal would keep a bare priority); otherwise the text is unchanged.
QByteArray Text(JournalPriority priority, const QString& text, bool toJournal);

//! Writes Text(priority, text, StandardErrorToJournal()) to standard error in one piece.
void Write(JournalPriority priority, const QString& text);

//! Writes only when standard error goes to the journal: events that the
//! journal is told of besides the log (an import's summary, a replaced
//! setting), which a window or a terminal has no use for.
void WriteToJournal(JournalPriority priority, const QString& text);

//! When standard error goes to the journal, gives Qt's own messages (the
//! warnings of its drivers and sockets) the priority of their type.
void InstallQtMessagePriorities();

} // namespace JournalLine
} // namespace limsbridge
