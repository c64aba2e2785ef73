#include "core/Services.h"

#include "core/ActivityLog.h"

namespace limsbridge {

namespace {
// The list is emptied before it grows past these sizes, so that a window that
// stays open for weeks does not hold millions of lines.
constexpr int kClearBeforeAppendAbove = 32000;
constexpr int kClearAfterAppendAbove = 20000;
} // namespace

void Services::logActivity(const QString& text, int level) const {
    if (m_activitySink && m_logger.Verbosity() >= level) {
        if (m_activitySink->lineCount() > kClearBeforeAppendAbove)
            clearActivity();
        m_activitySink->appendLine(text);
        if (m_activitySink->lineCount() > kClearAfterAppendAbove)
            clearActivity();
    }
    m_logger.WriteLog(text, level);
}

bool Services::activityWanted(int level) const {
    return m_logger.Enabled() && m_logger.Verbosity() >= qBound(0, level, 9);
}

void Services::clearActivity() const {
    if (m_activitySink)
        m_activitySink->clear();
}

void Services::tellJournal(JournalPriority priority, const QString& text) const {
    if (m_toJournal)
        JournalLine::Write(priority, text, true);
}

} // namespace limsbridge
