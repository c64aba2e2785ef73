// Work that waits, run off the window thread: where it runs, what reaches the
// caller, and work started by a timer while the window thread already waits.
#include "ui/OffWindowThread.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

using namespace limsbridge;

TEST(OffWindowThread, WorkRunsOnAnotherThreadAndItsExceptionReachesTheCaller) {
    OffWindowThread offWindow;
    QThread* ranOn = nullptr;
    offWindow.run([&ranOn] { ranOn = QThread::currentThread(); });
    EXPECT_NE(ranOn, nullptr);
    EXPECT_NE(ranOn, QThread::currentThread());

    EXPECT_THROW(offWindow.run([] { throw std::runtime_error("lost"); }), std::runtime_error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A timer's work that would wait inside the wait runs at once on the window
// thread; the outer work still finishes first on its own thread.
TEST(OffWindowThread, WorkStartedWhileWaitingRunsAtOnce) {
    OffWindowThread offWindow;
    QThread* innerRanOn = nullptr;
    std::promise<void> innerDone;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        offWindow.run([&innerRanOn] { innerRanOn = QThread::currentThread(); });
        innerDone.set_value();
    });
    timer.start(10);
    // The outer work lasts until the inner work has run, or 20 s at most.
    bool innerRanWhileWaiting = false;
    offWindow.run([&] {
        innerRanWhileWaiting =
            innerDone.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    });
    EXPECT_TRUE(innerRanWhileWaiting);
    EXPECT_EQ(innerRanOn, QThread::currentThread());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
