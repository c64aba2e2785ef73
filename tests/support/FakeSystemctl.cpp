/*
 * Points a fake systemctl script at a temporary folder: the constructor sets FAKE_SYSTEMCTL_DIR to
 * it and puts the script's folder first on PATH, setUnit() and setMode() write the files the
 * script reports from, and calls() reads what it logged. Every method opens its file afresh, so it
 * sees whatever the script changed in between.
 */
#include "support/FakeSystemctl.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace limsbridge::testing {

FakeSystemctl::FakeSystemctl() : m_path(qgetenv("PATH")) {
    QDir(m_dir.path()).mkpath("units");
    qputenv("FAKE_SYSTEMCTL_DIR", m_dir.path().toUtf8());
    qputenv("PATH", QByteArray(LIMSBRIDGE_TEST_SUPPORT_DIR "/fake-systemctl:") + m_path);
}

FakeSystemctl::~FakeSystemctl() {
    // PATH gets its old value back, but FAKE_SYSTEMCTL_DIR is removed even if it was set before.
    qputenv("PATH", m_path);
    qunsetenv("FAKE_SYSTEMCTL_DIR");
}

QString FakeSystemctl::unitPath(const QString& unit) const {
    return m_dir.path() + "/units/" + unit;
}

bool FakeSystemctl::setUnit(const QString& unit, const QString& active, qint64 mainPid,
                            const QStringList& extra) const {
    QFile file(unitPath(unit));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The fixed keys come first, and unitValue() takes the first matching line, so an extra line
    // repeating one of them is not what it reads.
    QString text =
        QString("LoadState=loaded\nActiveState=%1\nSubState=x\nMainPID=%2\n").arg(active).arg(mainPid);
    for (const QString& line : extra)
        text += line + "\n";
    return file.write(text.toUtf8()) > 0;
}

void FakeSystemctl::removeUnit(const QString& unit) const {
    QFile::remove(unitPath(unit));
}

QString FakeSystemctl::unitValue(const QString& unit, const QString& key) const {
    QFile file(unitPath(unit));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1);
    return {};
}

bool FakeSystemctl::setMode(const char* word) const {
    QFile file(m_dir.path() + "/mode");
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(word) >= 0;
}

QStringList FakeSystemctl::calls() const {
    QFile file(m_dir.path() + "/calls");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList FakeSystemctl::controlCalls() const {
    // Keeps only the lines that start with --no-block.
    return calls().filter(QRegularExpression("^--no-block"));
}

void FakeSystemctl::clearCalls() const {
    QFile::remove(m_dir.path() + "/calls");
}

} // namespace limsbridge::testing
