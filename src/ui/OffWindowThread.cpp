/*
 * Runs the work on a temporary QThread while the window thread spins a local event loop that skips
 * user input, under the wait cursor. An exception from the work is carried back and rethrown.
 */
#include "ui/OffWindowThread.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

namespace limsbridge {

void OffWindowThread::run(const std::function<void()>& work) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread() || m_waiting > 0) {
        work();
        return;
    }
    ++m_waiting;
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
    // The connection is queued, so a finish that comes before exec starts still quits the loop
    // once it runs.
    QObject::connect(worker.get(), &QThread::finished, &waiting, &QEventLoop::quit, Qt::QueuedConnection);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    worker->start();
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    // finished can come just before the thread has ended; wait makes sure it has ended before the
    // QThread is deleted.
    worker->wait();
    QApplication::restoreOverrideCursor();
    --m_waiting;
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace limsbridge
