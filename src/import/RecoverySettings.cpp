#include "import/RecoverySettings.h"

#include "core/ConfigStore.h"
#include "core/SettingValues.h"
#include "core/TextConversions.h"
#include "platform/StopRequest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace limsbridge {

namespace {

// Short enough that a window repaints and answers clicks while the run waits.
constexpr qint64 kWaitSliceMilliseconds = 20;

void letPendingEventsRun() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

RecoverySettings RecoverySettings::Read(const ConfigStore& config, const QString& branch,
                                        SettingReports& reports) {
    // The ranges and fallbacks of the advanced configuration, except that no
    // pause at all stays allowed.
    constexpr NumberRule kAttempts{99, 0, 999, 0};
    constexpr NumberRule kSeconds{5, 0, 59, 0};
    RecoverySettings settings;
    const QString attemptsKey = branch + QStringLiteral("\\RECOVERY\\ATTEMPTS");
    const QString secondsKey = branch + QStringLiteral("\\RECOVERY\\SECONDS");
    // Whole attempts, halves to even as every conversion to a whole number.
    settings.attempts =
        qint32(std::nearbyint(SettingValues::Number(config, attemptsKey, kAttempts, reports)));
    const QString secondsText = config.item(secondsKey);
    const double seconds = SettingValues::Number(secondsKey, secondsText, kSeconds, reports);
    // The "Waiting for ..." line shows the text as configured, or the value used in its place.
    const std::optional<double> given =
        TextConversions::IsNumeric(secondsText) ? TextConversions::ToDouble(secondsText) : std::nullopt;
    settings.secondsText = given && *given == seconds ? secondsText : QString::number(seconds, 'g', 15);
    settings.waitMilliseconds = qint64(std::llround(seconds * 1000));
    return settings;
}

void RecoveryWait(qint64 milliseconds) {
    QDeadlineTimer deadline(std::max<qint64>(milliseconds, 0));
    while (!deadline.hasExpired() && !StopRequested()) {
        letPendingEventsRun();
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            break;
        QThread::msleep(quint64(std::min(remaining, kWaitSliceMilliseconds)));
    }
    letPendingEventsRun();
}

} // namespace limsbridge
