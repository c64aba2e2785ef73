// What the process has once: the log, the message boxes, the configuration
// store, the host's identity, the CSV settings loaded at start, and the hooks
// through which the window (when there is one) shows the activity list, the
// connect progress and the configuration password question. The program's
// start makes one and hands it to whatever needs it; a test makes its own.
#pragma once

#include "core/ConfigStore.h"
#include "core/CsvSettings.h"
#include "core/JournalLine.h"
#include "core/MessageBoxHandler.h"
#include "core/TextLogger.h"
#include "platform/NetInfo.h"
#include "platform/WaitingWork.h"

#include <QString>

#include <memory>
#include <optional>

namespace limsbridge {

class ActivitySink;
class ConnectProgress;
class ConfigPasswordPrompt;

class Services {
public:
    Services() = default;
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // The objects are the process's, whatever the constness of the bundle.
    TextLogger& logger() const { return m_logger; }
    MessageBoxHandler& messages() const { return m_messages; }
    ConfigStore& config() const { return m_config; }
    NetInfo& host() const { return *m_host; }
    //! Replaces the host's identity: a test feeds chosen facts through its own NetInfo.
    void setHost(std::unique_ptr<NetInfo> host) { m_host = std::move(host); }
    //! The CSV settings loaded at start.
    CsvSettings& csv() const { return m_csv; }

    //! The folder of the help pages, found at start.
    const QString& helpFolder() const { return m_helpFolder; }
    void setHelpFolder(const QString& folder) { m_helpFolder = folder; }

    //! False for the service and the configuration check: no window may be shown.
    bool windowsAllowed() const { return m_windowsAllowed; }
    void setWindowsAllowed(bool allowed) { m_windowsAllowed = allowed; }
    //! Standard error goes to the service manager's journal (the service).
    bool standardErrorToJournal() const { return m_toJournal; }
    void setStandardErrorToJournal(bool on) {
        m_toJournal = on;
        m_logger.setStandardErrorToJournal(on);
    }

    //! The window's activity list; null without a window.
    ActivitySink* activitySink() const { return m_activitySink; }
    void setActivitySink(ActivitySink* sink) { m_activitySink = sink; }
    //! The connect-progress window; null: connections open without one.
    ConnectProgress* connectProgress() const { return m_connectProgress; }
    void setConnectProgress(ConnectProgress* progress) { m_connectProgress = progress; }
    //! How work that waits on the network or the service manager waits: the
    //! window keeps painting meanwhile; empty: on the calling thread.
    const WaitingWorkRunner& waitingWork() const { return m_waitingWork; }
    void setWaitingWork(WaitingWorkRunner runner) { m_waitingWork = std::move(runner); }
    //! The configuration password dialog; null: nobody can give the password.
    ConfigPasswordPrompt* passwordPrompt() const { return m_passwordPrompt; }
    void setPasswordPrompt(ConfigPasswordPrompt* prompt) { m_passwordPrompt = prompt; }

    //! Writes a line of the level (0..9) to the log.
    void log(const QString& text, int level) const { m_logger.WriteLog(text, level); }
    //! Writes an activity line of the level to the log and, when its level is
    //! wanted, to the activity list.
    void logActivity(const QString& text, int level) const;
    //! True when an activity line of the level would be written anywhere, so
    //! that callers on a hot path can skip building a line nobody reads.
    bool activityWanted(int level) const;
    //! Empties the activity list.
    void clearActivity() const;
    //! Shows (or, silently, answers) a message box.
    int ask(const QString& prompt, int buttons, const QString& title = QString(),
            const QString& helpFile = QString(), std::optional<int> context = std::nullopt) const {
        return m_messages.QorMsgBox(prompt, buttons, title, helpFile, context);
    }
    //! Writes the line to standard error when it goes to the journal: events
    //! the journal is told of besides the log.
    void tellJournal(JournalPriority priority, const QString& text) const;

private:
    mutable TextLogger m_logger;
    mutable MessageBoxHandler m_messages;
    mutable ConfigStore m_config;
    std::unique_ptr<NetInfo> m_host = std::make_unique<NetInfo>();
    mutable CsvSettings m_csv;
    QString m_helpFolder;
    bool m_windowsAllowed = true;
    bool m_toJournal = false;
    ActivitySink* m_activitySink = nullptr;
    ConnectProgress* m_connectProgress = nullptr;
    ConfigPasswordPrompt* m_passwordPrompt = nullptr;
    WaitingWorkRunner m_waitingWork;
};

} // namespace limsbridge
