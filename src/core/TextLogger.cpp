#include "core/TextLogger.h"

#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/FileModes.h"
#include "core/JournalLine.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace limsbridge {

namespace {

constexpr int MinLevel = 0;
constexpr int MaxLevel = 9;
constexpr int MinRetentionDays = 7;
constexpr int MaxRetentionDays = 1000;

// Regional settings are US English throughout the program, whatever the host's locale.
const QLocale& usEnglish() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

TextLogger::TextLogger() : m_logPath(App::Path() + "/log") {}

TextLogger::~TextLogger() = default;

void TextLogger::setLogPath(const QString& path) {
    m_logPath = path;
    makeFolder(path);
}

void TextLogger::makeFolder(const QString& path) const {
    // Log lines can name plant data, so the folder is closed to other users.
    FileModes::prepareLogFolder(QFileInfo(path).absolutePath(), path);
}

void TextLogger::closeLog() {
    if (!m_enabled || !m_open)
        return;
    m_file.reset();
    m_open = false;
    m_unflushed = 0;
}

void TextLogger::AssertVerbosity() {
    const QString today = Clock::now().date().toString(QStringLiteral("M/d/yyyy"));
    WriteLog("[Log Verbosity is set to " + QString::number(m_verbosity) + ", Log Date is " + today + "]", 0);
}

void TextLogger::WriteLog(const QString& text, int level) {
    level = qBound(MinLevel, level, MaxLevel);
    if (m_lineObserver)
        m_lineObserver(text, level);
    if (!m_enabled)
        return;
    // The file is opened whatever the level, so that a quiet logger still
    // leaves a (possibly empty) file that shows the process ran.
    if (!m_open)
        openLog();
    if (m_verbosity >= level && m_open)
        writeLine(text);
}

bool TextLogger::openLog() {
    const QDateTime now = Clock::now();
    // The constructor's default folder has not been created yet; make it now
    // rather than silently logging nothing.
    if (!QFileInfo(m_logPath).isDir())
        makeFolder(m_logPath);

    const QString path = m_logPath + "/" + m_prefix + now.toString(QStringLiteral("MM_dd_yyyy__HH_mm_ss")) +
                         m_postfix + ".log";
    auto file = std::make_unique<QFile>(path);
    const bool isNew = !QFileInfo::exists(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append, FileModes::LogFile)) {
        reportFailure("cannot open the log file " + path + ": " + file->errorString());
        return false;
    }
    // The umask may have taken bits from the mode given to open; a new file
    // gets exactly its mode.
    if (isNew)
        file->setPermissions(FileModes::LogFile);

    m_file = std::move(file);
    m_currentFile = path;
    m_logDate = now.date();
    m_unflushed = 0;
    if (m_logHandleAssertion)
        writeHandleFile();
    m_open = true;
    return true;
}

QString TextLogger::effectiveLogHandlePath() const {
    if (!m_logHandlePath.isEmpty())
        return m_logHandlePath;
    return App::Path() + "/" + App::EXEName() + ".log_handle";
}

void TextLogger::writeHandleFile() const {
    // The service monitor finds the current log through this file; a failure
    // here must not stop the logging itself. The new content replaces the old
    // in one rename, so a reader never finds the file missing or half written.
    QSaveFile handle(effectiveLogHandlePath());
    if (!handle.open(QIODevice::WriteOnly))
        return;
    // Names the log, so it is no more open than the log itself.
    handle.setPermissions(FileModes::LogFile);
    handle.write((m_currentFile + "\n").toUtf8());
    handle.commit();
}

void TextLogger::writeLine(const QString& text) {
    const QDateTime now = Clock::now();
    if (now.date() != m_logDate) {
        // First write after midnight: start a new file and chain it to the old one.
        const QString previous = m_currentFile;
        m_file.reset();
        m_open = false;
        WriteLog("Previous log file for this session = " + previous, 0);
        if (!m_open)
            return;
    }

    const QByteArray line = (now.time().toString(QStringLiteral("HH:mm:ss")) + " : " + text + "\n").toUtf8();
    bool written = m_file->write(line) == line.size();
    m_unflushed += line.size();
    // A buffer of one character means every line must reach the disk at once,
    // so that a crash loses nothing that was already logged.
    if (m_bufferLength <= 1 || m_unflushed >= m_bufferLength) {
        written = m_file->flush() && written;
        m_unflushed = 0;
        // Only a line that reached the file shows that the log works again.
        if (written)
            m_failureReported = false;
    }
    if (!written)
        reportFailure("cannot write the log file " + m_currentFile + ": " + m_file->errorString());
}

void TextLogger::reportFailure(const QString& message) {
    // The program keeps running without its log; say so once, not on every
    // line it cannot write.
    if (m_failureReported)
        return;
    m_failureReported = true;
    const QString text = "LIMS Bridge: " + message + ". The program goes on without this log.";
    if (m_failureReporter) {
        m_failureReporter(text);
        return;
    }
    // Without its log, a service leaves no record of its imports but the journal's.
    JournalLine::Write(JournalPriority::Error, text, m_toJournal);
}

void TextLogger::LSM_Init(int days) {
    m_retentionDays = qint16(qBound(MinRetentionDays, days, MaxRetentionDays));
    m_retentionFolder = m_logPath.toUpper();
    m_retentionPath = m_logPath;
    WriteLog("Logs in '" + m_retentionFolder + "' will be removed after they are older than " +
                 QString::number(m_retentionDays) + " days.",
             0);
    m_retentionLastHour = QDateTime();
    m_retentionReady = true;
}

void TextLogger::LSM_Run() {
    if (!m_retentionReady)
        return;
    const QDateTime now = Clock::now();
    const QDateTime clockHour(now.date(), QTime(now.time().hour(), 0, 0));
    if (m_retentionLastHour.isValid() && clockHour <= m_retentionLastHour)
        return;
    m_retentionLastHour = clockHour;

    const QDateTime threshold = now.addDays(-m_retentionDays);
    const QStringList names = QDir(m_retentionPath).entryList(QDir::Files | QDir::NoSymLinks);
    int removed = 0;
    qint64 freedBytes = 0;
    for (const QString& name : names) {
        const QString path = m_retentionPath + "/" + name;
        const QDateTime modified = GetLastModifiedFileTime(path);
        const qint32 size = GetFileSizeInBytes(path);
        if (modified.isValid() && modified < threshold && KillFileAndDiscardError(path)) {
            ++removed;
            freedBytes += size;
        }
    }

    if (removed > 0 && m_enabled && m_open) {
        const QString kilobytes = usEnglish().toString(double(freedBytes) / 1024.0, 'f', 2);
        writeLine("Removed " + QString::number(removed) + " logs. Freed " + kilobytes + " kB of disk space.");
    }
}

QDateTime TextLogger::GetLastModifiedFileTime(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QDateTime();
    return info.lastModified().toLocalTime();
}

qint32 TextLogger::GetFileSizeInBytes(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    // Only the low 32 bits of the size are reported.
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(info.size()) & 0xFFFFFFFFu));
}

bool TextLogger::KillFileAndDiscardError(const QString& path) {
    return QFile::remove(path);
}

} // namespace limsbridge
