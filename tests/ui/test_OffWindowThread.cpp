// Work that waits, run off the window thread: where it runs, what reaches the
// caller, and work started by a timer while the window thread already waits.
#include "ui/OffWindowThread.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace limsbridge;

TEST(OffWindowThread, WorkRunsOnAnotherThreadAndItsExceptionReachesTheCaller) {
    QThread* ranOn = nullptr;
    RunOffWindowThread([&ranOn] { ranOn = QThread::currentThread(); });
    EXPECT_NE(ranOn, nullptr);
    EXPECT_NE(ranOn, QThread::currentThread());

    EXPECT_THROW(RunOffWindowThread([] { throw std::runtime_error("lost"); }), std::runtime_error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A timer's work that would wait inside the wait runs at once on the window
// thread; the outer work still finishes first on its own thread.
TEST(OffWindowThread, WorkStartedWhileWaitingRunsAtOnce) {
    QThread* innerRanOn = nullptr;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&innerRanOn] {
        RunOffWindowThread([&innerRanOn] { innerRanOn = QThread::currentThread(); });
    });
    timer.start(10);
    RunOffWindowThread([] { QThread::msleep(300); });
    EXPECT_EQ(innerRanOn, QThread::currentThread());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
