// The timer wrapper and the GUIDs that name timers.
#include "core/TextLogger.h"
#include "service/IntervalTimer.h"
#include "service/UniqueId.h"

#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Returns the QTimer children of the wrapper. The tests below treat this count as the number of
// running Qt timers: none while disabled or without an interval, and one while it runs.
QList<QTimer*> runningTimers(const IntervalTimer& timer) {
    return timer.findChildren<QTimer*>();
}

} // namespace

TEST(UniqueId, NewGuidsAreUpperCaseWithoutBraces) {
    // Eight, four, four, four and twelve upper-case hex digits joined by dashes, with no braces:
    // 32 digits plus 4 dashes make the 36 characters checked below.
    const QRegularExpression form("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const QString first = UniqueId().GetNewGUID();
    const QString second = UniqueId().GetNewGUID();
    EXPECT_EQ(first.size(), 36);
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    // Each new UniqueId gives a different GUID.
    EXPECT_NE(first, second);
}

TEST(IntervalTimer, StartsDisabledWithAGuidAsItsId) {
    application();
    TextLogger log;
    IntervalTimer timer(log);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 0);
    // The default id is a fresh 36-character GUID, so two timers made in a row never share an id.
    EXPECT_EQ(timer.id().size(), 36);
    EXPECT_EQ(timer.timerId(), 0);
    EXPECT_NE(IntervalTimer(log).id(), timer.id());
}

TEST(IntervalTimer, RunsOnlyWhenEnabledWithAPositiveInterval) {
    application();
    TextLogger log;
    QObject owner;
    auto* timer = new IntervalTimer(log, &owner);
    timer->setHWnd(&owner);

    timer->setEnabled(true);
    EXPECT_TRUE(timer->Enabled());
    // Enabling alone starts nothing: with interval 0 there is no QTimer and timerId stays 0.
    EXPECT_EQ(timer->timerId(), 0) << "no interval yet";
    EXPECT_TRUE(runningTimers(*timer).isEmpty());

    // A positive interval on an enabled timer starts exactly one QTimer with that period in
    // milliseconds.
    timer->setInterval(60000);
    ASSERT_EQ(runningTimers(*timer).size(), 1);
    EXPECT_NE(timer->timerId(), 0);
    EXPECT_EQ(runningTimers(*timer).front()->interval(), 60000);

    // A negative interval is ignored; a new one restarts the running timer.
    timer->setInterval(-5);
    EXPECT_EQ(timer->Interval(), 60000);
    timer->setInterval(30000);
    ASSERT_EQ(runningTimers(*timer).size(), 1);
    EXPECT_EQ(runningTimers(*timer).front()->interval(), 30000);

    // Enabling again never leaves a second timer behind.
    for (int i = 0; i < 50; ++i)
        timer->setEnabled(true);
    EXPECT_EQ(runningTimers(*timer).size(), 1);

    // Disabling removes the QTimer and resets timerId to 0, but the last accepted interval is
    // kept.
    timer->setEnabled(false);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(timer->timerId(), 0);
    EXPECT_TRUE(runningTimers(*timer).isEmpty());
    EXPECT_EQ(timer->Interval(), 30000);
}

TEST(IntervalTimer, RaiseTimerRaisesTheEvent) {
    application();
    TextLogger log;
    IntervalTimer timer(log);
    int raised = 0;
    QObject::connect(&timer, &IntervalTimer::Timer, [&] { ++raised; });
    // RaiseTimer emits Timer directly, with no QTimer running, so two calls give two emissions.
    timer.RaiseTimer();
    timer.RaiseTimer();
    EXPECT_EQ(raised, 2);
}

TEST(IntervalTimer, TheCallbackLogsAroundTheEvent) {
    application();
    QTemporaryDir home;
    TextLogger logger;
    logger.setLogPath(home.path() + "/log");
    logger.setEnabled(true);
    logger.setBufferLength(1);
    logger.setVerbosity(2);

    IntervalTimer timer(logger);
    // The id is the prefix of the wrapper's log lines, as in "Probe callback entered." below.
    timer.setId("Probe");
    int raised = 0;
    QObject::connect(&timer, &IntervalTimer::Timer, [&] {
        ++raised;
        logger.WriteLog("event", 0);
        timer.setEnabled(false); // one tick is enough
    });
    // A 1 ms period makes the first tick come almost at once. The loop below waits for it in 50 ms
    // slices, for at most 5 seconds.
    timer.setInterval(1);
    timer.setEnabled(true);
    QElapsedTimer clock;
    clock.start();
    while (raised == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(raised, 1);

    QFile file(logger.currentFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        lines << line.mid(11);
    // The handler's own line sits between the entered and exited lines, so the wrapper logs before
    // and after it emits Timer.
    EXPECT_EQ(lines, QStringList({"Probe callback entered.", "event", "Probe callback exited."}));
}
