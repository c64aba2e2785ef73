/*
 * Turns text into the bytes standard error gets and writes them in a single call. For the journal,
 * each non-blank line carries a "<N>" priority prefix. Once the handler is installed, Qt's own
 * messages go through the same Write, with a priority taken from their message type. A fatal Qt
 * message aborts the process only after its line has been written.
 */
#include "core/JournalLine.h"

#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace limsbridge::JournalLine {

namespace {

QByteArray prefix(JournalPriority priority) {
    return '<' + QByteArray::number(int(priority)) + '>';
}

JournalPriority priorityOf(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return JournalPriority::Debug;
    case QtInfoMsg:
        return JournalPriority::Info;
    case QtWarningMsg:
        return JournalPriority::Warning;
    case QtCriticalMsg:
        return JournalPriority::Error;
    case QtFatalMsg:
        return JournalPriority::Critical;
    }
    // Any message type the switch does not list falls back to Warning.
    return JournalPriority::Warning;
}

void writeQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    Write(priorityOf(type), qFormatLogMessage(type, context, message), true);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

QByteArray Text(JournalPriority priority, const QString& text, bool toJournal) {
    if (!toJournal)
        return (text + QLatin1Char('\n')).toLocal8Bit();
    QByteArray bytes;
    // "\r\n" becomes "\n" first so that no carriage return ends up inside a journal line. For
    // example, Warning with "a\r\n\r\nb" splits into "a", "" and "b", and gives "<4>a\n<4>b\n".
    const QString lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        bytes += prefix(priority) + line.toLocal8Bit() + '\n';
    }
    return bytes;
}

void Write(JournalPriority priority, const QString& text, bool toJournal) {
    const QByteArray bytes = Text(priority, text, toJournal);
    // One call, so that lines written by a signal's end or a driver's
    // warning cannot come between the lines of one message.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void InstallQtMessagePriorities() {
    qInstallMessageHandler(writeQtMessage);
}

} // namespace limsbridge::JournalLine
