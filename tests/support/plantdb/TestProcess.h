// The services of a test, made as the program's start makes them: a logger
// writing to home + "/log" at verbosity 9 (every line flushed), silent
// message boxes, and a configuration store (home + "/limsbridge.xml") with
// every key registered. No window may be shown unless a test allows it. A
// test hands services() to whatever it builds; nothing is installed anywhere.
#pragma once

#include "core/Services.h"

#include <QString>

#include <memory>

namespace limsbridge::testing {

class TestProcess {
public:
    explicit TestProcess(const QString& home);
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    Services& services() { return *m_services; }
    TextLogger& logger() { return m_services->logger(); }
    MessageBoxHandler& msgBoxHandler() { return m_services->messages(); }
    ConfigStore& config() { return m_services->config(); }
    CsvSettings& csv() { return m_services->csv(); }

private:
    std::unique_ptr<Services> m_services;
};

} // namespace limsbridge::testing
