#include "ui/OffWindowThread.h"

#include "platform/WaitingWork.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

namespace limsbridge {

namespace {

// A timer that fires while the window thread waits may itself start work that
// waits; that work runs at once instead of waiting inside the other wait.
int g_waiting = 0;

} // namespace

void RunOffWindowThread(const std::function<void()>& work) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread() || g_waiting > 0) {
        work();
        return;
    }
    ++g_waiting;
    // An exception of the work reaches the caller, as it would on this thread.
    std::exception_ptr failure;
    QEventLoop waiting;
    std::unique_ptr<QThread> worker(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QObject::connect(worker.get(), &QThread::finished, &waiting, &QEventLoop::quit, Qt::QueuedConnection);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    worker->start();
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    QApplication::restoreOverrideCursor();
    --g_waiting;
    if (failure)
        std::rethrow_exception(failure);
}

void InstallOffWindowThreadWaiting() {
    SetWaitingWorkRunner(RunOffWindowThread);
}

} // namespace limsbridge
