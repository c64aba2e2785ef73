// Everything one import run has of its own, made by whoever starts the run
// (the main window's menu, the scheduler's tick, a benchmark, a test) and
// passed by reference to every step of it: the run's options, the questions
// it may ask and the progress it reports, the server's clock as this run
// measured it, the additional-info map it reads its results with, and the
// outcome it ends with. Nothing of a run outlives it, and two runs in one
// process never see each other's.
#pragma once

#include "core/ConfigStore.h"
#include "core/ServerClock.h"
#include "core/Services.h"
#include "core/SettingValues.h"
#include "import/ImportOutcome.h"
#include "import/ImportProgress.h"
#include "plantdb/AdditionalInfoMap.h"

#include <functional>
#include <memory>
#include <optional>

namespace limsbridge {

class DateRangeQuestion;
class VariablePickerQuestion;
class SuperUserLogin;
class VariableGatherer;

//! What a run may ask and tell whoever started it; a null member is a
//! question nobody answers (a headless run): the date range is then the
//! preselected one, a pick of variables or a super-user login is cancelled,
//! and progress goes nowhere.
struct RunQuestions {
    DateRangeQuestion* dateRange = nullptr;
    VariablePickerQuestion* picker = nullptr;
    SuperUserLogin* superUserLogin = nullptr;
    ImportProgress* progress = nullptr;
};

class RunContext;

//! The run that writes a CSV file instead of the plant database, when CSV output is on.
using CsvOutputRun = std::function<void(RunContext& run, VariableGatherer& gatherer)>;

//! What kind of run it is, fixed when it starts.
struct RunOptions {
    //! Check and count everything, store nothing.
    bool testMode = false;
    //! Started by the scheduler: nobody is asked anything, and the date
    //! range comes from the settings.
    bool scheduled = false;
    //! The CSV writer of a program that has one; without it a run meant
    //! for a CSV file only says that it cannot write one.
    CsvOutputRun csvOutput;
};

class RunContext {
public:
    using Options = RunOptions;

    //! The run reads a snapshot of the services' configuration as it is now:
    //! a change saved while it runs is for the next run.
    explicit RunContext(const Services& services, Options options = {}, RunQuestions questions = {});
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    const Options& options() const { return m_options; }
    //! The process's log, message boxes, host information and window hooks.
    const Services& services() const { return m_services; }
    //! The CSV settings as they were when the run started.
    const CsvSettings& csv() const { return m_csv; }
    //! Writes a line of the level to the run's log.
    void log(const QString& text, int level) const { m_services.log(text, level); }
    //! Writes an activity line (the log, and the window's list when there is one).
    void logActivity(const QString& text, int level) const { m_services.logActivity(text, level); }
    //! True when an activity line of the level would be written anywhere.
    bool activityWanted(int level) const { return m_services.activityWanted(level); }
    //! Settings replaced by their fallback or bound, told once per run.
    SettingReports& settingReports() { return m_settingReports; }
    //! The settings as they were when the run started.
    const ConfigStore& settings() const { return m_settings; }
    bool testMode() const { return m_options.testMode; }
    bool scheduled() const { return m_options.scheduled; }

    //! The date-range dialogs of whoever started the run, or the headless answer.
    DateRangeQuestion& dateRangeQuestion();
    //! Null: nobody can choose variables.
    VariablePickerQuestion* variablePicker() const { return m_questions.picker; }
    //! Null: nobody can log in, so a protected import is cancelled.
    SuperUserLogin* superUserLogin() const { return m_questions.superUserLogin; }
    //! Where the run reports how far it is.
    ImportProgressReporter& progress() { return m_progress; }

    //! The database server's clock, as measured during this run (no offset until then).
    ServerClock& serverClock() { return m_serverClock; }
    //! The run's additional-info map, loaded by the workflow that starts the engine.
    AdditionalInfoMap& additionalInfo() { return m_additionalInfo; }

    //! Records how the run ended; the last record wins.
    void recordOutcome(const ImportOutcome& outcome) { m_outcome = outcome; }
    //! Nothing when the run recorded nothing (it did not get as far as a workflow).
    const std::optional<ImportOutcome>& outcome() const { return m_outcome; }

private:
    const Services& m_services;
    ConfigStore m_settings;
    CsvSettings m_csv;
    SettingReports m_settingReports;
    Options m_options;
    RunQuestions m_questions;
    std::unique_ptr<DateRangeQuestion> m_headlessDateRange;
    ImportProgressReporter m_progress;
    ServerClock m_serverClock;
    AdditionalInfoMap m_additionalInfo;
    std::optional<ImportOutcome> m_outcome;
};

} // namespace limsbridge
