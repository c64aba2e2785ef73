// Saving the configuration after changes: once per change, the encryption
// switch, and the password protection through the password prompt.
#include "core/ConfigPasswordPrompt.h"
#include "core/ConfigStore.h"
#include "core/CoreKeys.h"
#include "core/SaveConfiguration.h"
#include "core/Services.h"
#include "core/TextLogger.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace limsbridge;

namespace {

// Stands in for the password prompt. It counts how often it was asked and always gives the same
// answer, where true means confirmed.
class AnsweringPrompt : public ConfigPasswordPrompt {
public:
    explicit AnsweringPrompt(bool answer) : m_answer(answer) {}
    bool askConfigPassword() override {
        ++asked;
        return m_answer;
    }
    int asked = 0;

private:
    bool m_answer;
};

class SaveConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_logger.setLogPath(m_dir.path() + "/log");
        m_logger.setEnabled(true);
        m_logger.setBufferLength(1);
        m_logger.setVerbosity(0);
        m_config.setLogHandler(&m_logger);
        m_config.setPath(m_dir.path() + "/limsbridge.xml");
        RegisterCoreKeys(m_config, QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
        // Registering the keys may mark a change. Clearing the flag afterwards means each test
        // starts with nothing to save, so only the test's own setItem calls count.
        m_config.setChangeWasMade(false);
        m_services.setWindowsAllowed(false);
    }

    QString file() const { return m_config.path(); }
    QString logText() const {
        QFile log(m_logger.currentFile());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    Services m_services;
    TextLogger& m_logger = m_services.logger();
    ConfigStore& m_config = m_services.config();
};

} // namespace

TEST_F(SaveConfigurationTest, NothingChangedSavesNothing) {
    // With no change pending, the save reports success and writes no file.
    EXPECT_TRUE(SaveConfigurationIfChanged(m_services));
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(SaveConfigurationTest, SavingTwiceAfterOneChangeWritesOnce) {
    m_config.setItem("OPTIONS\\LOG_VERBOSITY", "5");
    ASSERT_TRUE(SaveConfigurationIfChanged(m_services));
    ASSERT_TRUE(QFile::exists(file()));
    // A successful save clears the change flag, and that flag is what stops the second call from
    // writing.
    EXPECT_FALSE(m_config.ChangeWasMade());
    // The log line may end in either "\r\n" or "\n", so both are accepted.
    EXPECT_TRUE(logText().contains(" : Configuration saved to " + file() + "\r\n") ||
                logText().contains(" : Configuration saved to " + file() + "\n"))
        << logText().toStdString();

    // The second call must not touch the file: removed, it stays removed.
    ASSERT_TRUE(QFile::remove(file()));
    EXPECT_TRUE(SaveConfigurationIfChanged(m_services));
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_EQ(logText().count("Configuration saved to "), 1);
}

TEST_F(SaveConfigurationTest, EncryptionFollowsTheSwitchInAnyCase) {
    // Lower-case "yes" turns encryption on and upper-case "NO" turns it off, so this switch is
    // compared without regard to case.
    m_config.setItem("OPTIONS\\ENCRYPT_PROTECT_CONFIG", "yes");
    ASSERT_TRUE(SaveConfigurationIfChanged(m_services));
    EXPECT_TRUE(m_config.EncryptData());
    m_config.setItem("OPTIONS\\ENCRYPT_PROTECT_CONFIG", "NO");
    ASSERT_TRUE(SaveConfigurationIfChanged(m_services));
    EXPECT_FALSE(m_config.EncryptData());
}

TEST_F(SaveConfigurationTest, ProtectedConfigurationAsksForThePassword) {
    m_config.setItem("OPTIONS\\PASSWORD_PROTECT_CONFIG", "YES");

    // No dialog to ask with: the protection holds.
    EXPECT_FALSE(SaveConfigurationIfChanged(m_services));
    EXPECT_FALSE(QFile::exists(file()));

    AnsweringPrompt cancelled(false);
    m_services.setPasswordPrompt(&cancelled);
    EXPECT_FALSE(SaveConfigurationIfChanged(m_services));
    // The prompt is asked once per save attempt. A cancel returns false and writes nothing.
    EXPECT_EQ(cancelled.asked, 1);
    EXPECT_FALSE(QFile::exists(file()));
    // A cancelled save leaves the change pending, so the next call asks again and can still save.
    EXPECT_TRUE(m_config.ChangeWasMade());

    AnsweringPrompt confirmed(true);
    m_services.setPasswordPrompt(&confirmed);
    EXPECT_TRUE(SaveConfigurationIfChanged(m_services));
    EXPECT_EQ(confirmed.asked, 1);
    EXPECT_TRUE(QFile::exists(file()));
}

TEST_F(SaveConfigurationTest, OnlyTheExactWordProtects) {
    AnsweringPrompt cancelled(false);
    m_services.setPasswordPrompt(&cancelled);
    m_config.setItem("OPTIONS\\PASSWORD_PROTECT_CONFIG", "yes");
    // Unlike the encryption switch, lower-case "yes" does not turn password protection on: the
    // file is saved without asking.
    EXPECT_TRUE(SaveConfigurationIfChanged(m_services));
    EXPECT_EQ(cancelled.asked, 0);
    EXPECT_TRUE(QFile::exists(file()));
}

TEST_F(SaveConfigurationTest, FailedWriteReturnsFalse) {
    m_config.setPath(m_dir.path() + "/no/such/folder/limsbridge.xml");
    m_config.setItem("OPTIONS\\LOG_VERBOSITY", "5");
    // Writing into a folder that does not exist fails, so false is returned and no "saved" line is
    // logged.
    EXPECT_FALSE(SaveConfigurationIfChanged(m_services));
    EXPECT_FALSE(logText().contains("Configuration saved to"));
}
