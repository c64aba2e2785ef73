/*
 * Builds one run's state from the services and hands out its date-range question, falling back to
 * a headless one when whoever started the run gave none.
 */
#include "import/RunContext.h"

#include "import/DateRangeQuestion.h"

namespace limsbridge {

RunContext::RunContext(const Services& services, Options options, RunQuestions questions)
    : m_services(services), m_settings(services.config().snapshot()), m_csv(services.csv()),
      m_settingReports(services), m_options(std::move(options)), m_questions(questions),
      m_progress(questions.progress) {}

RunContext::~RunContext() = default;

DateRangeQuestion& RunContext::dateRangeQuestion() {
    if (m_questions.dateRange)
        return *m_questions.dateRange;
    // Made on first need and reused by later calls.
    if (!m_headlessDateRange)
        m_headlessDateRange = std::make_unique<HeadlessDateRangeQuestion>();
    return *m_headlessDateRange;
}

} // namespace limsbridge
