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

//! The bytes standard error gets for the text, with a line break at the end.
//! For the journal each line starts with "<N>" and blank lines are left out
//! (the journal would keep a bare priority); otherwise the text is unchanged.
QByteArray Text(JournalPriority priority, const QString& text, bool toJournal);

//! Writes Text(priority, text, toJournal) to standard error in one piece.
void Write(JournalPriority priority, const QString& text, bool toJournal);
//! Gives Qt's own messages (the warnings of its drivers and sockets) the
//! priority of their type on standard error; for a process whose standard
//! error goes to the journal.
void InstallQtMessagePriorities();
} // namespace JournalLine
} // namespace limsbridge
