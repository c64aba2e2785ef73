// Opening a target connection in service and interactive mode, with and
// without the progress window, and the "number - description" of a failure.
#include "core/ActivityLog.h"
#include "core/ConnectProgress.h"
#include "core/PlantConnectionOpen.h"
#include "core/Services.h"
#include "core/TextLogger.h"
#include "platform/DbConnection.h"
#include "platform/RaisedError.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace limsbridge;

namespace {

// Stands in for the on-screen activity list. It collects each appended line so tests can compare
// what would be shown.
class RecordingSink : public ActivitySink {
public:
    int lineCount() const override { return int(lines.size()); }
    void appendLine(const QString& text) override { lines << text; }
    void clear() override { lines.clear(); }
    QStringList lines;
};

// Stands in for the window of interactive mode: records what it was asked and
// connects as the real window does.
class RecordingWindow : public ConnectProgress {
public:
    void showModeless() override {
        calls << "show";
        visible = true;
    }
    void hideWindow() override {
        calls << "hide";
        visible = false;
    }
    explicit RecordingWindow(const Services& services) : m_services(services) {}
    // Records the owner, then connects through ConnectWithListLines with the test's services, so
    // the lines it produces reach the recording sink.
    bool connectModally(DbConnection& connection, QString& errorText, QObject* owner) override {
        calls << "modal";
        lastOwner = owner;
        QString message;
        const bool connected = ConnectWithListLines(m_services, connection, message);
        // The text is copied out on success as well, so a stale value from the caller does not
        // survive a successful connect.
        errorText = message;
        return connected;
    }
    QStringList calls;
    bool visible = false;
    QObject* lastOwner = nullptr;

private:
    const Services& m_services;
};

class TargetConnectionOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // An empty file is an empty SQLite database.
        QFile database(goodDatabase());
        ASSERT_TRUE(database.open(QIODevice::WriteOnly));
        database.close();
        TextLogger& logger = m_services.logger();
        logger.setLogPath(m_dir.path() + "/log");
        logger.setEnabled(true);
        logger.setBufferLength(1);
        logger.setVerbosity(0);
        // Lines meant for the on-screen activity list go to the recording sink instead.
        m_services.setActivitySink(&m_sink);
    }

    QString goodDatabase() const { return m_dir.path() + "/target.db"; }
    void setGood(DbConnection& connection) const {
        // The expected progress lines show this Data Source value, the database path, as the
        // server name.
        connection.setConnectionString("Provider=SQLite;Data Source=" + goodDatabase());
    }
    static void setFailing(DbConnection& connection) {
        // A provider that cannot be loaded makes Open fail without any network. The failure tests
        // expect its number to be 3706.
        connection.setConnectionString("Provider=NoSuchProvider;Data Source=plant-server");
    }
    // The text a failing Open of this connection string gives.
    static QString expectedError(const QString& connectionString) {
        // A separate probe with the same string goes through the same error path as the code under
        // test, so the description is never hard-coded. "opened" marks an unexpected success and
        // makes the comparison fail.
        DbConnection probe;
        probe.setConnectionString(connectionString);
        try {
            probe.Open();
        } catch (const RaisedError& error) {
            return QString::number(error.number()) + " - " + error.description();
        }
        return "opened";
    }
    QStringList logLines() const {
        QFile file(m_services.logger().currentFile());
        QStringList lines;
        if (file.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
                lines << line.mid(11).trimmed();
        return lines;
    }

    QTemporaryDir m_dir;
    Services m_services;
    RecordingSink m_sink;
};

} // namespace

TEST_F(TargetConnectionOpenTest, ServiceModeOpensSilently) {
    m_services.setWindowsAllowed(false);
    RecordingWindow window(m_services);
    m_services.setConnectProgress(&window);
    // A window is registered, yet with windows not allowed neither path may use it, with or
    // without the dialog flag.
    for (const bool useDialog : {false, true}) {
        DbConnection connection;
        setGood(connection);
        QString errorText = "untouched";
        EXPECT_TRUE(OpenTargetConnection(m_services, connection, errorText, useDialog, nullptr));
        EXPECT_TRUE(connection.isOpen());
        // On success the service path leaves errorText untouched rather than clearing it.
        EXPECT_EQ(errorText, "untouched");
    }
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_TRUE(m_sink.lines.isEmpty());
    // Service mode shows, lists and logs nothing. On failure, the log text is streamed to show
    // what was written.
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join('\n').toStdString();
}

TEST_F(TargetConnectionOpenTest, ServiceModeFailureGivesNumberAndDescription) {
    m_services.setWindowsAllowed(false);
    DbConnection connection;
    setFailing(connection);
    QString errorText;
    EXPECT_FALSE(OpenTargetConnection(m_services, connection, errorText, false, nullptr));
    EXPECT_EQ(errorText, expectedError(connection.ConnectionString()));
    // The failure text is the error number, " - ", then its description.
    EXPECT_TRUE(errorText.startsWith("3706 - ")) << errorText.toStdString();
    // A failure in service mode adds nothing to the activity list either.
    EXPECT_TRUE(m_sink.lines.isEmpty());
}

TEST_F(TargetConnectionOpenTest, InteractiveWithProgressShowsHidesAndLogs) {
    RecordingWindow window(m_services);
    m_services.setConnectProgress(&window);
    DbConnection connection;
    setGood(connection);
    QString errorText;
    ASSERT_TRUE(OpenTargetConnection(m_services, connection, errorText, false, nullptr));
    EXPECT_TRUE(connection.isOpen());
    // The window is shown before connecting and hidden afterwards.
    EXPECT_EQ(window.calls, QStringList({"show", "hide"}));
    const QStringList expected = {"Connecting to Vell OXMO server '" + goodDatabase() + "' ...",
                                  "Connection to Vell OXMO was established."};
    // The same two lines go to both the list and the log file, with the server name taken from
    // Data Source.
    EXPECT_EQ(m_sink.lines, expected);
    EXPECT_EQ(logLines(), expected);
    EXPECT_TRUE(errorText.isEmpty());
}

TEST_F(TargetConnectionOpenTest, InteractiveWithProgressFailure) {
    RecordingWindow window(m_services);
    m_services.setConnectProgress(&window);
    DbConnection connection;
    setFailing(connection);
    QString errorText;
    EXPECT_FALSE(OpenTargetConnection(m_services, connection, errorText, false, nullptr));
    EXPECT_EQ(errorText, expectedError(connection.ConnectionString()));
    // The window is hidden on failure too, so it is never left visible.
    EXPECT_EQ(window.calls, QStringList({"show", "hide"}));
    EXPECT_FALSE(window.visible);
    const QStringList expected = {"Connecting to Vell OXMO server 'plant-server' ...",
                                  "Failed to Connect to Vell OXMO."};
    EXPECT_EQ(m_sink.lines, expected);
    EXPECT_EQ(logLines(), expected);
}

TEST_F(TargetConnectionOpenTest, InteractiveWithoutWindowStillLogs) {
    DbConnection connection;
    setGood(connection);
    QString errorText;
    // With no window registered, connecting still writes both progress lines to the log.
    EXPECT_TRUE(OpenConnectionWithProgress(m_services, connection, errorText));
    EXPECT_EQ(logLines().size(), 2);
}

TEST_F(TargetConnectionOpenTest, DialogGoesThroughTheWindowWithItsOwner) {
    RecordingWindow window(m_services);
    m_services.setConnectProgress(&window);
    QObject owner;
    DbConnection connection;
    setFailing(connection);
    QString errorText = "stale";
    EXPECT_FALSE(OpenTargetConnection(m_services, connection, errorText, true, &owner));
    // With the dialog flag, only the window's modal connect is used; show and hide are never
    // called.
    EXPECT_EQ(window.calls, QStringList({"modal"}));
    EXPECT_EQ(window.lastOwner, &owner);
    EXPECT_EQ(errorText, expectedError(connection.ConnectionString()));
    // The window's lines go to the list only.
    EXPECT_EQ(m_sink.lines, QStringList({"Connecting to Vell OXMO server 'plant-server' ...",
                                         "Failed to Connect to Vell OXMO."}));
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(TargetConnectionOpenTest, DialogWithoutWindowConnectsDirectly) {
    DbConnection connection;
    setGood(connection);
    QString errorText = "stale";
    // Without a window, the dialog path connects directly. On success it clears the stale
    // errorText, and its lines reach the list but not the log.
    EXPECT_TRUE(OpenConnectionViaDialog(m_services, connection, errorText, nullptr));
    EXPECT_TRUE(connection.isOpen());
    EXPECT_TRUE(errorText.isEmpty());
    EXPECT_EQ(m_sink.lines, QStringList({"Connecting to Vell OXMO server '" + goodDatabase() + "' ...",
                                         "Connection to Vell OXMO was established."}));
    EXPECT_TRUE(logLines().isEmpty());
}
