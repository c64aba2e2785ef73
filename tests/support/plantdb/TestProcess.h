// The process-wide logger, silent message boxes and configuration of a test,
// made in a temporary application home with every configuration key
// registered, as the startup sequence registers them. They are installed as
// the globals on construction and uninstalled (if still installed) on
// destruction; service mode is on while it lives, and afterwards as it was.
#pragma once

#include "support/ScopedChange.h"

#include <QString>

#include <memory>

namespace limsbridge {
class ConfigStore;
class TextLogger;
class MessageBoxHandler;
} // namespace limsbridge

namespace limsbridge::testing {

class TestProcess {
public:
    //! Logs to home + "/log" at verbosity 9, every line flushed; the
    //! configuration file is home + "/limsbridge.xml".
    explicit TestProcess(const QString& home);
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    TextLogger& logger() { return *m_logger; }
    MessageBoxHandler& msgBoxHandler() { return *m_msgBoxHandler; }
    ConfigStore& config() { return *m_config; }

private:
    std::unique_ptr<TextLogger> m_logger;
    std::unique_ptr<MessageBoxHandler> m_msgBoxHandler;
    std::unique_ptr<ConfigStore> m_config;
    ScopedValue<bool> m_serviceMode;
};

} // namespace limsbridge::testing
