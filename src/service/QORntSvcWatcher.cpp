/*
 * Watches a named service for an interactive window: it shows the service's status text and colour
 * on a label and the newest lines of the current log in a view, each refreshed on demand or by its
 * own timer. Init must run first; until then the service and log set-up calls fail with
 * kNotInitialised, and the auto-refresh, start and stop calls do nothing. InitServiceControl
 * checks the name with a fresh manager object, and the status timer and the start and stop calls
 * then reuse that object. InitLogView and the log timer both go through RefreshLog, which finds
 * the log through a handle file beside the program and shows its tail, newest line first.
 */
#include "service/QORntSvcWatcher.h"

#include "core/AppInfo.h"
#include "service/QORTimer.h"

#include <QCoreApplication>
#include <QFile>

#include <exception>
#include <optional>

namespace limsbridge {

namespace {

const QString kNotInitialised =
    QStringLiteral("General Init must be performed before calling InitServiceControl()");

// Lets queued events run so that the new text is painted at once. It is skipped when no
// application object exists.
void letPendingEventsRun() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// The colour of a status text; none for a state outside the table.
std::optional<qint32> colourOf(const QString& status) {
    // Running is green and the pending or paused states are red. Any other text, such as the empty
    // status for an unlisted state, has no colour, so the label keeps its previous colour.
    static const char* const redStates[] = {"Stopped",          "Start Pending", "Stop Pending",
                                            "Continue Pending", "Pause Pending", "Paused"};
    if (status == QLatin1String("Running"))
        return QORntSvcWatcher::Green;
    for (const char* state : redStates)
        if (status == QLatin1String(state))
            return QORntSvcWatcher::Red;
    return std::nullopt;
}

} // namespace

// Both timers exist from construction and are connected to the tick slots, but they do not start
// here. Only the Enable...AutoRefresh calls start them.
QORntSvcWatcher::QORntSvcWatcher(QObject* parent)
    : QObject(parent), m_statusTimer(std::make_unique<QORTimer>()), m_logTimer(std::make_unique<QORTimer>()) {
    m_statusTimer->setId(QStringLiteral("SVCCOM_Status_Timer"));
    m_logTimer->setId(QStringLiteral("SVCCOM_Log_Timer"));
    connect(m_statusTimer.get(), &QORTimer::Timer, this, &QORntSvcWatcher::statusTick);
    connect(m_logTimer.get(), &QORTimer::Timer, this, &QORntSvcWatcher::logTick);
}

QORntSvcWatcher::~QORntSvcWatcher() = default;

// Sets the window as the owner for both timers and marks the watcher ready. It always returns
// true.
bool QORntSvcWatcher::Init(QObject* window) {
    m_window = window;
    m_statusTimer->setHWnd(window);
    m_logTimer->setHWnd(window);
    m_initialised = true;
    return true;
}

bool QORntSvcWatcher::InitServiceControl(const QString& serviceName, ServiceStatusLabel* label,
                                         QString& errorMessage) {
    if (!m_initialised) {
        errorMessage = kNotInitialised;
        return false;
    }
    // Anything the service manager throws becomes an error message instead of leaving this call.
    try {
        const QString name = serviceName.trimmed();
        if (name.isEmpty()) {
            errorMessage = QStringLiteral("Empty service name provided");
            return false;
        }
        // A fresh manager replaces any earlier one before the name is checked. The name and the
        // label are kept only after the status shows that the service exists.
        m_serviceManager = std::make_unique<QORntSvcCM>();
        const QString status = m_serviceManager->ServiceStatus(QString(), name);
        if (status == QORntSvcCM::kNoServiceManager) {
            errorMessage = QStringLiteral("Unable to connect to service manager");
            return false;
        }
        if (status == QORntSvcCM::kServiceNotFound) {
            // For example, " myservice " is trimmed, and a missing service gives "Service not
            // found (myservice)".
            errorMessage = QStringLiteral("Service not found (") + name + QLatin1Char(')');
            return false;
        }
        m_serviceName = name;
        m_label = label;
        ShowStatus(status);
        errorMessage.clear();
        return true;
    } catch (const std::exception& error) {
        errorMessage = QStringLiteral("{Unhandled Exception} : 0 - ") + QString::fromLocal8Bit(error.what());
        return false;
    }
}

// A log view is passed in.
bool QORntSvcWatcher::InitLogView(ServiceLogView* view, QString& errorMessage) {
    if (!m_initialised) {
        errorMessage = kNotInitialised;
        return false;
    }
    m_logView = view;
    // Any running log auto-refresh stops here. The view is cleared and filled once, and
    // EnableLogAutoRefresh must be called again to resume the timer.
    m_logTimer->setEnabled(false);
    if (m_logView)
        m_logView->setText(QString());
    errorMessage.clear();
    RefreshLog();
    return true;
}

void QORntSvcWatcher::ShowStatus(const QString& status) {
    if (!m_label)
        return;
    // Any error text, for example "ERROR: Service not found!", shows as "N/A" on red instead of
    // the text itself.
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

void QORntSvcWatcher::EnableStatusAutoRefresh(qint32 seconds) {
    if (!m_initialised || m_serviceName.isEmpty())
        return;
    // Converts seconds to milliseconds, so 30 becomes 30000.
    m_statusTimer->setInterval(seconds * 1000);
    m_statusTimer->setEnabled(true);
}

void QORntSvcWatcher::EnableLogAutoRefresh(qint32 seconds, qint32 tailBytes) {
    if (!m_initialised)
        return;
    // Kept for every later RefreshLog, including the one InitLogView makes.
    m_tailSize = tailBytes;
    m_logTimer->setInterval(seconds * 1000);
    m_logTimer->setEnabled(true);
}

void QORntSvcWatcher::statusTick() {
    if (m_serviceManager && !m_serviceName.isEmpty())
        ShowStatus(m_serviceManager->ServiceStatus(QString(), m_serviceName));
}

void QORntSvcWatcher::logTick() {
    if (m_initialised)
        RefreshLog();
}

// Reads the first line of the handle file up to its first comma, then trims it. For example,
// "/var/log/x.log, 12" gives "/var/log/x.log". A missing or unreadable file gives an empty path.
QString QORntSvcWatcher::LastLogFilePath() const {
    QFile handle(App::Path() + QLatin1Char('/') + App::EXEName() + QStringLiteral(".log_handle"));
    if (!handle.open(QIODevice::ReadOnly))
        return {};
    QString line = QString::fromUtf8(handle.readLine());
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    if (comma >= 0)
        line.truncate(comma);
    return line.trimmed();
}

bool QORntSvcWatcher::ReadTail(const QString& path, qint32 tailBytes, QByteArray& tail) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 length = file.size();
    // A negative size reads nothing. For a 5000-byte file and a tail of 2000, the read starts at
    // offset 3000. For a 500-byte file, the whole file is read from offset 0. A short read returns
    // false.
    const qint64 wanted = qMin<qint64>(length, qMax<qint32>(tailBytes, 0));
    if (!file.seek(length - wanted))
        return false;
    tail = file.read(wanted);
    return tail.size() == wanted;
}

// For example, "a\r\nb\n" splits into "a\r", "b" and "". The empty last piece is dropped and the
// order reversed, giving "b\na\n". The tail can start in the middle of a line, so the last line
// shown may be partial.
QString QORntSvcWatcher::NewestFirst(const QByteArray& tail) {
    QList<QByteArray> lines = tail.split('\n');
    // A tail that ends with its line's end has nothing after it to show.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString text;
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        QByteArray bytes = *line;
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        text += QString::fromUtf8(bytes) + QLatin1Char('\n');
    }
    return text;
}

// An empty path clears the view. A failed read leaves the previous text in place.
void QORntSvcWatcher::RefreshLog() {
    if (!m_logView)
        return;
    const QString path = LastLogFilePath();
    if (path.isEmpty()) {
        m_logView->setText(QString());
        return;
    }
    QByteArray tail;
    if (!ReadTail(path, m_tailSize, tail))
        return;
    m_logView->setText(NewestFirst(tail));
    letPendingEventsRun();
}

// The result of the request is ignored. The status read straight after it shows whatever the
// manager reports then, which may be a pending state.
void QORntSvcWatcher::StartNTservice() {
    if (!m_initialised || m_serviceName.isEmpty() || !m_serviceManager)
        return;
    m_serviceManager->vbStartService(QString(), m_serviceName);
    ShowStatus(m_serviceManager->ServiceStatus(QString(), m_serviceName));
}

void QORntSvcWatcher::StopNTservice() {
    if (!m_initialised || m_serviceName.isEmpty() || !m_serviceManager)
        return;
    m_serviceManager->vbStopService(QString(), m_serviceName);
    ShowStatus(m_serviceManager->ServiceStatus(QString(), m_serviceName));
}

} // namespace limsbridge
