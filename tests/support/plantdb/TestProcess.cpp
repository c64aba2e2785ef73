#include "support/plantdb/TestProcess.h"

#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/CoreKeys.h"
#include "core/Globals.h"
#include "core/MessageBoxHandler.h"
#include "core/TextLogger.h"
#include "plantdb/AdditionalInfoMap.h"
#include "source/MatchingSettings.h"
#include "source/SourceSettings.h"

namespace limsbridge::testing {

TestProcess::TestProcess(const QString& home) : m_serviceMode(ServiceMode, true) {
    m_logger = std::make_unique<TextLogger>();
    m_logger->setLogPath(home + "/log");
    m_logger->setEnabled(true);
    m_logger->setBufferLength(1);
    m_logger->setVerbosity(9);
    m_msgBoxHandler = std::make_unique<MessageBoxHandler>();
    m_msgBoxHandler->setLogHandler(m_logger.get());
    m_msgBoxHandler->setSilentOperation(true);
    m_config = std::make_unique<ConfigStore>();
    m_config->setLogHandler(m_logger.get());
    m_config->setPath(home + "/limsbridge.xml");
    RegisterCoreKeys(*m_config, Clock::now());
    AdditionalInfoMap::DefineTree(*m_config);
    RegisterMatchingDefaults(*m_config);
    RegisterSourceDefaults(*m_config);

    Logger = m_logger.get();
    MsgBoxHandler = m_msgBoxHandler.get();
    Config = m_config.get();
}

TestProcess::~TestProcess() {
    if (Logger == m_logger.get())
        Logger = nullptr;
    if (MsgBoxHandler == m_msgBoxHandler.get())
        MsgBoxHandler = nullptr;
    if (Config == m_config.get())
        Config = nullptr;
}

} // namespace limsbridge::testing
