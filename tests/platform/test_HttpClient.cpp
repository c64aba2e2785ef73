// The HTTP exchange's connect: a host that never answers it holds the
// exchange no longer than a stop request lets it.
#include "platform/HttpClient.h"
#include "platform/StopRequest.h"
#include "support/ScopedChange.h"
#include "support/StopTiming.h"
#include "support/UnansweredListener.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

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
        HttpClient::Request request;
        request.url = QString("%1://127.0.0.1:%2/token").arg(scheme).arg(listener.port());
        HttpClient::Response response;
        HttpClient::Failure failure;
        bool answered = true;
        const qint64 late =
            MsFromStopToReturn([&] { return listener.connectWaiting(); },
                               [&] { answered = HttpClient::Exchange(request, response, failure); });

        EXPECT_FALSE(answered);
        EXPECT_LT(late, 1000);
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
