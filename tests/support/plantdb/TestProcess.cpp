/*
 * Builds a test's services in a fixed order: the logger is configured first and then handed to the
 * message boxes and the configuration store, which log through it. The configuration then gets its
 * file under home and has the core, additional-info tree, matching and source keys registered, and
 * windows are disallowed until a test turns them back on.
 */
#include "support/plantdb/TestProcess.h"

#include "core/Clock.h"
#include "core/CoreKeys.h"
#include "plantdb/AdditionalInfoMap.h"
#include "source/MatchingSettings.h"
#include "source/SourceSettings.h"

namespace limsbridge::testing {

TestProcess::TestProcess(const QString& home) : m_services(std::make_unique<Services>()) {
    TextLogger& logger = m_services->logger();
    logger.setLogPath(home + "/log");
    logger.setEnabled(true);
    logger.setBufferLength(1);
    logger.setVerbosity(9);
    MessageBoxHandler& boxes = m_services->messages();
    boxes.setLogHandler(&logger);
    boxes.setSilentOperation(true);
    m_services->setWindowsAllowed(false);
    ConfigStore& config = m_services->config();
    config.setLogHandler(&logger);
    config.setPath(home + "/limsbridge.xml");
    RegisterCoreKeys(config, Clock::now());
    AdditionalInfoMap::DefineTree(config);
    RegisterMatchingDefaults(config);
    RegisterSourceDefaults(config);
}

TestProcess::~TestProcess() = default;

} // namespace limsbridge::testing
