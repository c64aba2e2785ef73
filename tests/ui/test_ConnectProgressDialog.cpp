// The connect-progress window offscreen: connecting when it becomes active,
// its lines on the main window's list, and its use by the open routines.
#include "core/ActivityLog.h"
#include "core/ConnectProgress.h"
#include "core/PlantConnectionOpen.h"
#include "core/Services.h"
#include "core/TextLogger.h"
#include "platform/DbConnection.h"
#include "ui/ConnectProgressDialog.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace limsbridge;

namespace {

class ConnectProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Creates an empty file so the SQLite provider has a path that opens. goodSource returns
        // this path.
        QFile database(m_dir.path() + "/target.db");
        ASSERT_TRUE(database.open(QIODevice::WriteOnly));
        database.close();
        TextLogger& logger = m_services.logger();
        logger.setLogPath(m_dir.path() + "/log");
        logger.setEnabled(true);
        logger.setBufferLength(1);
        m_services.setWindowsAllowed(true);
        // Activity lines go to the main window. listLines reads them back from its list widget.
        m_services.setActivitySink(&m_mainWindow);
        // A window that never closed would hang the test: end its loop after a while.
        m_watchdog.setSingleShot(true);
        // Hiding the modal widget ends its local event loop, so the blocked call returns and the
        // test carries on to its failure.
        QObject::connect(&m_watchdog, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "the modal window stayed open";
                modal->hide();
            }
        });
        m_watchdog.start(10000);
    }
    // Services holds raw pointers. The main window is destroyed before m_services, and each test's
    // progress window is destroyed when the test body ends. Clearing both pointers keeps Services
    // from pointing at destroyed widgets.
    void TearDown() override {
        m_services.setActivitySink(nullptr);
        m_services.setConnectProgress(nullptr);
    }

    QString goodSource() const { return m_dir.path() + "/target.db"; }
    QStringList listLines() const {
        QStringList lines;
        for (int i = 0; i < m_mainWindow.lstActivityLog()->count(); ++i)
            lines << m_mainWindow.lstActivityLog()->item(i)->text();
        return lines;
    }

    QTemporaryDir m_dir;
    Services m_services;
    MainWindow m_mainWindow{m_services};
    QTimer m_watchdog;
};

} // namespace

// Sorting the label texts makes the comparison independent of the order in which findChildren
// returns the labels.
TEST_F(ConnectProgressTest, ShowsItsLabels) {
    ConnectProgressDialog window(m_services);
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts << label->text();
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Connecting to Vell OXMO...", "Vell OXMO"}));
}

TEST_F(ConnectProgressTest, ModalWindowConnectsOnceActiveAndCloses) {
    ConnectProgressWindow progress(m_services);
    DbConnection connection;
    connection.setConnectionString("Provider=SQLite;Data Source=" + goodSource());
    // The text starts out non-empty, so the empty check below shows that a successful connection
    // clears it.
    QString errorText = "stale";
    EXPECT_TRUE(progress.connectModally(connection, errorText, &m_mainWindow));
    EXPECT_TRUE(connection.isOpen());
    EXPECT_TRUE(errorText.isEmpty());
    EXPECT_EQ(listLines(), QStringList({"Connecting to Vell OXMO server '" + goodSource() + "' ...",
                                        "Connection to Vell OXMO was established."}));
    // No modal widget remains, so the window closed by itself once the connection was made.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// An unknown provider makes the open fail. Passing true routes the attempt through the registered
// modal progress window. It must end with the failure line and an error text that starts with its
// code and " - ".
TEST_F(ConnectProgressTest, ModalFailureThroughOpenTargetConnection) {
    ConnectProgressWindow progress(m_services);
    m_services.setConnectProgress(&progress);
    DbConnection connection;
    connection.setConnectionString("Provider=NoSuchProvider;Data Source=plant-server");
    QString errorText;
    EXPECT_FALSE(OpenTargetConnection(m_services, connection, errorText, true, &m_mainWindow));
    EXPECT_TRUE(errorText.startsWith("3706 - ")) << errorText.toStdString();
    EXPECT_EQ(listLines(), QStringList({"Connecting to Vell OXMO server 'plant-server' ...",
                                        "Failed to Connect to Vell OXMO."}));
}

// Passing false with no parent takes the modeless path. Exactly one progress dialog must exist
// among the top-level widgets, it must be hidden afterwards, and the usual two lines must still be
// written.
TEST_F(ConnectProgressTest, ModelessWindowIsHiddenAfterTheConnection) {
    ConnectProgressWindow progress(m_services);
    m_services.setConnectProgress(&progress);
    DbConnection connection;
    connection.setConnectionString("Provider=SQLite;Data Source=" + goodSource());
    QString errorText;
    EXPECT_TRUE(OpenTargetConnection(m_services, connection, errorText, false, nullptr));
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<ConnectProgressDialog*>(widget)) {
            ++shown;
            EXPECT_FALSE(widget->isVisible());
        }
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(listLines().size(), 2);
}
