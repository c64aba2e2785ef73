#include "support/StopTiming.h"

#include "platform/StopRequest.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace limsbridge::testing {

qint64 MsFromStopToReturn(const std::function<bool()>& ready, const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> stoppedAt{-1};
    std::thread stopper([&] {
        // ready() reads another thread's state, so it is looked at in short
        // slices up to the deadline.
        const QDeadlineTimer deadline(10000);
        while (!ready() && !deadline.hasExpired())
            QThread::msleep(10);
        stoppedAt = clock.elapsed();
        RequestStop();
    });
    work();
    const qint64 returnedAt = clock.elapsed();
    stopper.join();
    ClearStopRequest();
    EXPECT_GE(stoppedAt.load(), 0);
    return returnedAt - stoppedAt;
}

} // namespace limsbridge::testing
