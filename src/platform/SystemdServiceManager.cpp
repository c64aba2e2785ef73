/*
 * Every public call builds an argument list, runs it through run() and reduces the resulting Run
 * to an answer: Query parses the key=value lines that "show" prints, and the control and signal
 * calls go through accepted(). run() finds systemctl on PATH and hands runProgram to the
 * waiting-work runner. A Run records how far the process got (started, finished normally, exit
 * code), so callers can tell a missing program from a time-out or a refusal. ProcessIsStopped
 * reads /proc and UnitName normalises a name; neither runs systemctl.
 */
#include "platform/SystemdServiceManager.h"

#include "platform/WaitingWork.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace limsbridge {

namespace {

const QString kProgram = QStringLiteral("systemctl");

// What systemctl says when it has no manager to talk to (no systemd as the
// first process, no bus).
bool saysNoManager(const QString& errors) {
    // Matched as substrings of standard error, ignoring letter case.
    static const QStringList signs = {QStringLiteral("System has not been booted with systemd"),
                                      QStringLiteral("Failed to connect to bus"),
                                      QStringLiteral("Failed to connect to system scope bus")};
    for (const QString& sign : signs)
        if (errors.contains(sign, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

SystemdServiceManager::Run SystemdServiceManager::run(const QStringList& arguments) const {
    Run result;
    // No systemctl on PATH gives a Run with started false, which Query turns into NoManager and
    // accepted() reports as "could not be run".
    const QString program = QStandardPaths::findExecutable(kProgram);
    if (program.isEmpty())
        return result;
    // result is captured by reference; the runner returns only after the work has finished, so it
    // is filled when read below.
    RunWaitingWork(m_waitingWork, [&] { result = runProgram(program, arguments); });
    return result;
}

SystemdServiceManager::Run SystemdServiceManager::runProgram(const QString& program,
                                                             const QStringList& arguments) {
    Run result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // No terminal to ask on, and no pager.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SYSTEMD_PAGER"), QString());
    environment.insert(QStringLiteral("SYSTEMD_COLORS"), QStringLiteral("0"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    // Read-only: nothing is ever written to systemctl's standard input.
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(TimeoutMilliseconds))
        return result;
    result.started = true;
    // A process still running after 5000 ms is killed and given up to one more second to exit;
    // started is true and finished false, which accepted() reports as no answer in time.
    if (!process.waitForFinished(TimeoutMilliseconds)) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    // A crash leaves finished false, even though an exit code is read.
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QStringList SystemdServiceManager::QueryArguments(const QString& unit) {
    // show prints one Key=Value line for each listed property.
    return {QStringLiteral("show"), QStringLiteral("--property=LoadState,ActiveState,SubState,MainPID"),
            QStringLiteral("--"), unit};
}

QStringList SystemdServiceManager::ControlArguments(const QString& verb, const QString& unit) {
    // --no-block makes systemctl return once the job is queued, so success means the request was
    // accepted, not that the unit has reached its new state.
    return {QStringLiteral("--no-block"), QStringLiteral("--no-ask-password"), verb, QStringLiteral("--"),
            unit};
}

QStringList SystemdServiceManager::SignalArguments(const QString& signal, const QString& unit) {
    // --kill-whom=main signals only the unit's main process, not the rest of its control group.
    return {QStringLiteral("kill"), QStringLiteral("--kill-whom=main"),
            QStringLiteral("-s"),   signal,
            QStringLiteral("--"),   unit};
}

SystemdServiceManager::UnitState SystemdServiceManager::Query(const QString& unit) const {
    UnitState state;
    const Run result = run(QueryArguments(unit));
    if (!result.started) {
        state.outcome = Outcome::NoManager;
        return state;
    }
    if (!result.finished || result.exitCode != 0) {
        // A failure is classed as NoManager only when standard error carries one of the known
        // signs; any other non-zero exit is QueryFailed.
        state.outcome = saysNoManager(result.errors) ? Outcome::NoManager : Outcome::QueryFailed;
        return state;
    }
    QString loadState;
    // Lines without "=" are skipped; a MainPID that is not a number gives 0 from toLongLong.
    for (const QString& line : result.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("LoadState"))
            loadState = value;
        else if (key == QLatin1String("ActiveState"))
            state.activeState = value;
        else if (key == QLatin1String("SubState"))
            state.subState = value;
        else if (key == QLatin1String("MainPID"))
            state.mainPid = value.toLongLong();
    }
    // Exit code 0 without a LoadState line still counts as QueryFailed; only "not-found" gives
    // NotFound, and any other load state, such as "loaded" or "masked", counts as Found.
    if (loadState.isEmpty())
        state.outcome = Outcome::QueryFailed;
    else if (loadState == QLatin1String("not-found"))
        state.outcome = Outcome::NotFound;
    else
        state.outcome = Outcome::Found;
    return state;
}

bool SystemdServiceManager::accepted(const Run& result, QString* error) {
    const bool ok = result.finished && result.exitCode == 0;
    if (!ok && error) {
        // Not started is tested first because a process that never started also never finished.
        if (!result.started)
            *error = QStringLiteral("systemctl could not be run");
        else if (!result.finished)
            *error = QStringLiteral("systemctl did not answer in time");
        else
            *error = result.errors.trimmed().isEmpty()
                         ? "systemctl ended with exit code " + QString::number(result.exitCode)
                         : result.errors.trimmed();
    }
    return ok;
}

bool SystemdServiceManager::Start(const QString& unit, QString* error) const {
    return accepted(run(ControlArguments(QStringLiteral("start"), unit)), error);
}

bool SystemdServiceManager::Stop(const QString& unit, QString* error) const {
    return accepted(run(ControlArguments(QStringLiteral("stop"), unit)), error);
}

bool SystemdServiceManager::Restart(const QString& unit, QString* error) const {
    return accepted(run(ControlArguments(QStringLiteral("restart"), unit)), error);
}

bool SystemdServiceManager::Pause(const QString& unit, QString* error) const {
    // SIGSTOP halts the main process through a signal rather than a systemd job; Continue sends
    // SIGCONT to resume it.
    return accepted(run(SignalArguments(QStringLiteral("SIGSTOP"), unit)), error);
}

bool SystemdServiceManager::Continue(const QString& unit, QString* error) const {
    return accepted(run(SignalArguments(QStringLiteral("SIGCONT"), unit)), error);
}

bool SystemdServiceManager::ProcessIsStopped(qint64 pid) {
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (command) state ...": the command may hold blanks and parentheses,
    // so the state follows the last ")".
    const QByteArray text = stat.readAll();
    // For "1234 (a) b) S 1 ...", the last ")" ends the command, and the state is two characters
    // on, past the blank.
    const qsizetype close = text.lastIndexOf(')');
    // Guards the read at close + 2, which must lie inside the text.
    if (close < 0 || close + 2 >= text.size())
        return false;
    const char state = text.at(close + 2);
    // Both "T" (stopped by a signal) and "t" (stopped while traced) count as stopped.
    return state == 'T' || state == 't';
}

QString SystemdServiceManager::UnitName(const QString& serviceName) {
    QString name = serviceName.toLower();
    // \s removes every kind of whitespace, tabs and line breaks included, not only spaces.
    name.remove(QRegularExpression(QStringLiteral("\\s")));
    if (name.isEmpty())
        return {};
    static const QStringList suffixes = {
        QStringLiteral(".service"), QStringLiteral(".socket"),   QStringLiteral(".target"),
        QStringLiteral(".timer"),   QStringLiteral(".scope"),    QStringLiteral(".slice"),
        QStringLiteral(".mount"),   QStringLiteral(".path"),     QStringLiteral(".device"),
        QStringLiteral(".swap"),    QStringLiteral(".automount")};
    bool suffixed = false;
    // A name that is only a suffix does not count as suffixed: ".service" becomes
    // ".service.service" and is then refused for its leading dot.
    for (const QString& suffix : suffixes)
        suffixed = suffixed || (name.endsWith(suffix) && name.size() > suffix.size());
    if (!suffixed)
        name += QStringLiteral(".service");
    // The characters systemd takes in a unit name; a name it cannot take
    // would be refused by systemctl anyway, or read as something else.
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9:_.\\\\@-]+$"));
    // A leading "-" could be read as an option and a leading "." as a hidden name; names longer
    // than 255 characters are refused as well.
    if (!valid.match(name).hasMatch() || name.startsWith(QLatin1Char('-')) ||
        name.startsWith(QLatin1Char('.')) || name.size() > 255)
        return {};
    return name;
}

} // namespace limsbridge
