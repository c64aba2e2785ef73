// What the CSV tests share: an activity sink that keeps the lines, a scratch
// folder, and reading a file back as its raw bytes.
#pragma once

#include "core/ActivityLog.h"
#include "support/plantdb/TestProcess.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << '"';
}

namespace limsbridge::testing {

class LineSink : public ActivitySink {
public:
    int lineCount() const override { return int(lines.size()); }
    void appendLine(const QString& text) override { lines << text; }
    void clear() override { lines.clear(); }
    bool has(const QString& text) const { return lines.contains(text); }
    QStringList lines;
};

//! A logger, silent message boxes and the configuration in a temporary home,
//! with activity lines collected as the main window would show them: services
//! that may show windows.
class InteractiveProcess {
public:
    InteractiveProcess() : m_process(m_home.path()) {
        services().setWindowsAllowed(true);
        services().setActivitySink(&sink);
    }
    QString home() const { return m_home.path(); }
    TestProcess& process() { return m_process; }
    Services& services() { return m_process.services(); }
    //! The CSV settings the services hold, as loaded at the program's start.
    CsvSettings& csv() { return m_process.csv(); }
    LineSink sink;

private:
    QTemporaryDir m_home;
    TestProcess m_process;
};

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace limsbridge::testing
