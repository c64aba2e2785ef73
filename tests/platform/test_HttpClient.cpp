// The HTTP exchange's connect: a host that never answers it holds the
// exchange no longer than a stop request lets it.
#include "platform/HttpClient.h"
#include "platform/StopRequest.h"
#include "support/ScopedChange.h"
#include "support/UnansweredListener.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace limsbridge;
using namespace limsbridge::testing;

// The connect waits for an answer that never comes; the stop request (a
// termination signal, the window closing) ends it at once, not at the
// time-out, and the failure says why.
TEST(HttpClient, AStopRequestEndsAConnectThatIsNeverAnswered) {
    UnansweredListener listener;
    ASSERT_NE(listener.port(), 0) << listener.failure().toStdString();
    HttpClient::setTestTimeoutMs(15000);
    RestoreAtExit settings([] {
        HttpClient::clearTestSettings();
        ClearStopRequest();
    });

    for (const char* scheme : {"http", "https"}) {
        SCOPED_TRACE(scheme);
        ClearStopRequest();
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> stoppedAt{-1};
        std::thread stopper([&] {
            const QDeadlineTimer deadline(10000);
            while (!listener.connectWaiting() && !deadline.hasExpired())
                QThread::msleep(10);
            stoppedAt = clock.elapsed();
            RequestStop();
        });
        HttpClient::Request request;
        request.url = QString("%1://127.0.0.1:%2/token").arg(scheme).arg(listener.port());
        HttpClient::Response response;
        HttpClient::Failure failure;
        const bool answered = HttpClient::Exchange(request, response, failure);
        const qint64 returnedAt = clock.elapsed();
        stopper.join();

        EXPECT_FALSE(answered);
        ASSERT_GE(stoppedAt.load(), 0);
        EXPECT_LT(returnedAt - stoppedAt, 1000) << "returned " << returnedAt << " ms, stop at " << stoppedAt;
        EXPECT_EQ(failure.number, 12017);
        EXPECT_EQ(failure.description.toStdString(),
                  "The operation was canceled because the program is ending (connecting)");
    }
}

// Without a stop the connect ends at the time-out, as every other step does.
TEST(HttpClient, AConnectThatIsNeverAnsweredEndsAtTheTimeOut) {
    UnansweredListener listener;
    ASSERT_NE(listener.port(), 0) << listener.failure().toStdString();
    HttpClient::setTestTimeoutMs(700);
    RestoreAtExit settings([] { HttpClient::clearTestSettings(); });
    HttpClient::Request request;
    request.url = QString("http://127.0.0.1:%1/").arg(listener.port());
    HttpClient::Response response;
    HttpClient::Failure failure;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(HttpClient::Exchange(request, response, failure));
    EXPECT_GE(clock.elapsed(), 700);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(failure.number, 12002);
    EXPECT_EQ(failure.description.toStdString(), "The operation timed out (connecting)");
}
