/*
 * Drives the service dialogs: Init must come first, because it sets the initialised flag and gives
 * both timers the window. InitServiceControl creates the ServiceControl, checks that the named
 * service exists and remembers its name and label. InitLogView attaches the log view and refreshes
 * it once. The two timers call statusTick and logTick, which repeat the status query and the log
 * refresh. Start, stop and restart all go through request, which reports a refusal through the
 * services and then shows the new status. The log shown is the one named in a ".log_handle" file
 * beside the executable.
 */
#include "service/ServiceWatcher.h"

#include "core/AppInfo.h"
#include "core/Services.h"
#include "platform/SystemdServiceManager.h"
#include "service/IntervalTimer.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <exception>
#include <optional>

namespace limsbridge {

namespace {

// Both InitServiceControl and InitLogView return this text when Init has not been called.
const QString kNotInitialised =
    QStringLiteral("General Init must be performed before calling InitServiceControl()");

// Skipped when no application object exists, so the watcher can still update its label and view
// without an event loop.
void letPendingEventsRun() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// The colour of a status text; none for a state outside the table.
std::optional<qint32> colourOf(const QString& status) {
    // A status that is neither "Running" nor in this list leaves the label's colour unchanged.
    static const char* const redStates[] = {"Stopped",          "Start Pending", "Stop Pending",
                                            "Continue Pending", "Pause Pending", "Paused"};
    if (status == QLatin1String("Running"))
        return ServiceWatcher::Green;
    for (const char* state : redStates)
        if (status == QLatin1String(state))
            return ServiceWatcher::Red;
    return std::nullopt;
}

} // namespace

// The timers exist from construction on, so StatusTimer and LogTimer return valid pointers even
// before Init; their ids tell them apart.
ServiceWatcher::ServiceWatcher(const Services& services, QObject* parent)
    : QObject(parent), m_services(services),
      m_statusTimer(std::make_unique<IntervalTimer>(services.logger())),
      m_logTimer(std::make_unique<IntervalTimer>(services.logger())) {
    m_statusTimer->setId(QStringLiteral("SVCCOM_Status_Timer"));
    m_logTimer->setId(QStringLiteral("SVCCOM_Log_Timer"));
    connect(m_statusTimer.get(), &IntervalTimer::Timer, this, &ServiceWatcher::statusTick);
    connect(m_logTimer.get(), &IntervalTimer::Timer, this, &ServiceWatcher::logTick);
}

ServiceWatcher::~ServiceWatcher() = default;

// Only stores the window and hands it to both timers; it always returns true.
bool ServiceWatcher::Init(QObject* window) {
    m_window = window;
    m_statusTimer->setHWnd(window);
    m_logTimer->setHWnd(window);
    m_initialised = true;
    return true;
}

bool ServiceWatcher::InitServiceControl(const QString& serviceName, ServiceStatusLabel* label,
                                        QString& errorMessage) {
    if (!m_initialised) {
        errorMessage = kNotInitialised;
        return false;
    }
    try {
        const QString name = serviceName.trimmed();
        if (name.isEmpty()) {
            errorMessage = QStringLiteral("Empty service name provided");
            return false;
        }
        // Each call replaces any earlier ServiceControl, even when the checks below then fail.
        m_serviceManager = std::make_unique<ServiceControl>(m_services.waitingWork());
        // The first argument is passed empty here and in every other request this file makes.
        const QString status = m_serviceManager->ServiceStatus(QString(), name);
        if (status == ServiceControl::kNoServiceManager) {
            errorMessage = QStringLiteral("Unable to connect to service manager");
            return false;
        }
        if (status == ServiceControl::kServiceNotFound) {
            errorMessage = QStringLiteral("Service not found (") + name + QLatin1Char(')');
            return false;
        }
        // The name and label are stored only once the service is found, so a failed call keeps the
        // earlier name.
        m_serviceName = name;
        m_label = label;
        ShowStatus(status);
        errorMessage.clear();
        return true;
    } catch (const std::exception& error) {
        // The exception's message is shown after a fixed prefix; the call then reports failure
        // like any other error.
        errorMessage = QStringLiteral("{Unhandled Exception} : 0 - ") + QString::fromLocal8Bit(error.what());
        return false;
    }
}

bool ServiceWatcher::InitLogView(ServiceLogView* view, QString& errorMessage) {
    if (!m_initialised) {
        errorMessage = kNotInitialised;
        return false;
    }
    m_logView = view;
    // Any earlier log refresh stops here; EnableLogAutoRefresh must be called again to restart it.
    m_logTimer->setEnabled(false);
    if (m_logView)
        m_logView->setText(QString());
    errorMessage.clear();
    RefreshLog();
    return true;
}

void ServiceWatcher::ShowStatus(const QString& status) {
    if (!m_label)
        return;
    // Any status text that contains "ERROR:" is shown as "N/A" on red, whatever else it says.
    if (status.contains(QLatin1String("ERROR:"))) {
        m_label->setCaption(QStringLiteral("N/A"));
        m_label->setBackColor(Red);
    } else {
        if (const std::optional<qint32> colour = colourOf(status))
            m_label->setBackColor(*colour);
        m_label->setCaption(status);
    }
    letPendingEventsRun();
}

void ServiceWatcher::EnableStatusAutoRefresh(qint32 seconds) {
    // Does nothing until InitServiceControl has succeeded. The interval is in milliseconds, so 5
    // seconds gives 5000.
    if (!m_initialised || m_serviceName.isEmpty())
        return;
    m_statusTimer->setInterval(seconds * 1000);
    m_statusTimer->setEnabled(true);
}

void ServiceWatcher::EnableLogAutoRefresh(qint32 seconds, qint32 tailBytes) {
    if (!m_initialised)
        return;
    // The tail size is stored before the timer starts, because RefreshLog reads it on every tick.
    m_tailSize = tailBytes;
    m_logTimer->setInterval(seconds * 1000);
    m_logTimer->setEnabled(true);
}

void ServiceWatcher::statusTick() {
    if (m_serviceManager && !m_serviceName.isEmpty())
        ShowStatus(m_serviceManager->ServiceStatus(QString(), m_serviceName));
}

void ServiceWatcher::logTick() {
    if (m_initialised)
        RefreshLog();
}

QString ServiceWatcher::LastLogFilePath() const {
    // The handle file's first line is cut at its first comma and trimmed: "a.log,rest" gives
    // "a.log".
    QFile handle(App::Path() + QLatin1Char('/') + App::EXEName() + QStringLiteral(".log_handle"));
    if (!handle.open(QIODevice::ReadOnly))
        return {};
    QString line = QString::fromUtf8(handle.readLine());
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    if (comma >= 0)
        line.truncate(comma);
    return line.trimmed();
}

bool ServiceWatcher::ReadTail(const QString& path, qint32 tailBytes, QByteArray& tail) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 length = file.size();
    // A negative tailBytes counts as 0. With a 5000-byte file and 1024 wanted bytes, start is 3976
    // and 1025 bytes are read from 3975.
    const qint64 wanted = qMin<qint64>(length, qMax<qint32>(tailBytes, 0));
    const qint64 start = length - wanted;
    // The byte before the tail tells whether its first line is whole; a cut
    // one would show as a fragment ("ions   :   2406"), so the tail then
    // starts after its first line end.
    const qint64 before = start > 0 ? 1 : 0;
    if (!file.seek(start - before))
        return false;
    tail = file.read(wanted + before);
    // A short read counts as failure, so the view keeps its old text.
    if (tail.size() != wanted + before)
        return false;
    if (before > 0) {
        // When the byte before the tail is '\n', indexOf gives 0 and only that byte is removed.
        // When the tail holds no line end at all, the whole tail is removed and nothing is shown.
        const qsizetype lineStart = tail.indexOf('\n') + 1;
        tail.remove(0, lineStart > 0 ? lineStart : tail.size());
    }
    return true;
}

QString ServiceWatcher::NewestFirst(const QByteArray& tail) {
    QList<QByteArray> lines = tail.split('\n');
    // A tail that ends with its line's end has nothing after it to show.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString text;
    // The lines are walked from last to first, so the newest log line comes first.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        QByteArray bytes = *line;
        // Only a carriage return at the very end of a line is removed.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        text += QString::fromUtf8(bytes) + QLatin1Char('\n');
    }
    return text;
}

void ServiceWatcher::RefreshLog() {
    if (!m_logView)
        return;
    const QString path = LastLogFilePath();
    if (path.isEmpty()) {
        m_logView->setText(QString());
        return;
    }
    QByteArray tail;
    // A failed read returns before setText, so the view keeps what it showed.
    if (!ReadTail(path, m_tailSize, tail))
        return;
    m_logView->setText(NewestFirst(tail));
    letPendingEventsRun();
}

void ServiceWatcher::StartNTservice() {
    // Each verb names the request in the refusal box; the member pointer chooses the
    // ServiceControl call.
    request("start", &ServiceControl::vbStartService);
}

void ServiceWatcher::StopNTservice() {
    request("stop", &ServiceControl::vbStopService);
}

void ServiceWatcher::restartService() {
    request("restart", &ServiceControl::restartService);
}

void ServiceWatcher::request(const char* verb,
                             QString (ServiceControl::*send)(const QString&, const QString&) const) {
    // Returns silently before a successful InitServiceControl, so the buttons then do nothing.
    if (!m_initialised || m_serviceName.isEmpty() || !m_serviceManager)
        return;
    // The request returns an error text; an empty text means it was accepted, and tellRefusal then
    // shows nothing.
    tellRefusal(verb, ((*m_serviceManager).*send)(QString(), m_serviceName));
    // The status is read again after each request, whether or not it was refused.
    ShowStatus(m_serviceManager->ServiceStatus(QString(), m_serviceName));
}

// A request the service manager refused is said, with what it said: a button
// that does nothing would leave the operator guessing.
void ServiceWatcher::tellRefusal(const char* verb, const QString& error) const {
    if (error.isEmpty())
        return;
    QString text = "Unable to " + QString::fromLatin1(verb) + " the service " +
                   SystemdServiceManager::UnitName(m_serviceName) + ":\n" + error;
    // Compiled once and shared by all calls. The match ignores case, so "Access denied" also adds
    // the hint.
    static const QRegularExpression refused(
        QStringLiteral("access denied|authentication|not authorized|permission"),
        QRegularExpression::CaseInsensitiveOption);
    if (refused.match(error).hasMatch())
        text +=
            "\n\nOnly root and the members of the group limsbridge may start and stop the service. A user "
            "who has just been added to the group must log out and log in again.";
    // The message goes to the services' ask with the fixed value 48.
    m_services.ask(text, 48);
}

} // namespace limsbridge
