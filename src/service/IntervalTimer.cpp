#include "service/IntervalTimer.h"

#include "service/UniqueId.h"

#include "core/TextLogger.h"

#include <QTimer>

namespace limsbridge {

IntervalTimer::IntervalTimer(TextLogger& log, QObject* parent)
    : QObject(parent), m_log(log), m_id(UniqueId().GetNewGUID()) {}

IntervalTimer::~IntervalTimer() {
    m_timer.reset();
}

void IntervalTimer::setEnabled(bool enabled) {
    m_timer.reset();
    m_enabled = enabled;
    if (m_interval > 0 && enabled) {
        m_timer = std::make_unique<QTimer>();
        // A child of this object, so that the owner can see every timer it runs.
        m_timer->setParent(this);
        // A coarse timer may fire seconds early, which would let a due time slip
        // to the following tick.
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(m_interval);
        connect(m_timer.get(), &QTimer::timeout, this, &IntervalTimer::timerCallback);
        m_timer->start();
    }
}

void IntervalTimer::setInterval(qint32 milliseconds) {
    if (milliseconds < 0)
        return;
    m_interval = milliseconds;
    setEnabled(m_enabled);
}

void IntervalTimer::RaiseTimer() {
    emit Timer();
}

int IntervalTimer::timerId() const {
    return m_timer ? m_timer->timerId() : 0;
}

void IntervalTimer::timerCallback() {
    m_log.WriteLog(m_id + " callback entered.", 2);
    RaiseTimer();
    m_log.WriteLog(m_id + " callback exited.", 2);
}

} // namespace limsbridge
