// The program's start and its two run modes. A Program owns what the process
// has once (the services, the home's lock, the window or the scheduler) and
// hands the services down to everything it makes; main makes one.
#pragma once

#include "app/HomeLock.h"
#include "core/JournalLine.h"

#include <QString>

#include <memory>

class QTextStream;

namespace limsbridge {

class ConnectProgressWindow;
class MainWindow;
class QtMessageBoxPresenter;
class ServiceRunner;
class Services;

class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    //! Runs the startup sequence and starts the chosen mode. False when the
    //! program must end at once (its configuration could not be read).
    bool start(const QString& commandLine);

    //! `limsbridge --check`: checks the home's configuration and what an import
    //! needs, one line per check on out; 0 when every check passed, else 1.
    int check(QTextStream& out);

    //! Ends the process's event loop; in service mode only once no scheduled
    //! import is running, so that a run in progress finishes its writes.
    void requestEnd(int signal);
    //! True once an end was requested; the event loop is then not started.
    bool endRequested() const;

    //! Closes the log and releases the window, the scheduler and the lock
    //! (at the end of the process, or before a start anew).
    void shutdown();

    //! The services of the last start; null before one.
    Services* services() const { return m_services.get(); }

private:
    void startInteractiveMode();
    void startServiceMode();

    QString modePostfix();
    void configureLogger(bool maintainHandle);
    void tellOperator(const QString& message, JournalPriority priority = JournalPriority::Error);
    HomeLock::Result lockHome();
    void refuseToStart(const QString& message);
    QString refusalMessage();
    void warnAboutReadableSecrets();
    void closeHomeToOthers();
    void writeBanner();
    void registerKeys();
    qint16 clampedSetting(const QString& key, int low, int high, int fallback);
    void applyLogSettings();
    void writeDiagnostics();
    void loadCsvValues();

    std::unique_ptr<Services> m_services;
    //! The command line after the program's name.
    QString m_commandLine;
    bool m_serviceMode = false;
    bool m_endRequested = false;
    std::unique_ptr<HomeLock> m_homeLock;
    std::unique_ptr<QtMessageBoxPresenter> m_presenter;
    std::unique_ptr<ConnectProgressWindow> m_connectProgress;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<ServiceRunner> m_serviceForm;
};

} // namespace limsbridge
