// The main window's activity list as it comes up, and the questions and
// progress of the lower layers that it answers while it lives.
#include "core/ActivityLog.h"
#include "core/ConfigPasswordPrompt.h"
#include "core/ConfigStore.h"
#include "core/Services.h"
#include "core/TextLogger.h"
#include "import/DateRangeQuestion.h"
#include "import/ImportProgress.h"
#include "import/ImportSelected.h"
#include "import/ImportWorkflows.h"
#include "ui/MainWindow.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace limsbridge;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        TextLogger& logger = m_services.logger();
        logger.setLogPath(m_dir.path() + "/log");
        logger.setEnabled(true);
        logger.setBufferLength(1);
        ConfigStore& config = m_services.config();
        config.setPath(m_dir.path() + "/limsbridge.xml");
        config.DefineTree("ZURIVARU\\G2_SERVER_INTERFACE_ID", "0");
        m_services.setWindowsAllowed(true);
    }

    QStringList listLines(const MainWindow& window) const {
        QStringList lines;
        for (int i = 0; i < window.lstActivityLog()->count(); ++i)
            lines << window.lstActivityLog()->item(i)->text();
        return lines;
    }
    QString logText() const {
        QFile file(m_services.logger().currentFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    Services m_services;
};

const QString kDesignationWarning = "WARNING : No designation has been made for this collector instance. Use "
                                    "'Configuration\\Collector Configuration' to set it.";

} // namespace

TEST_F(MainWindowTest, WithoutCollectorTheHintsFollowTheFirstLineButStayOutOfTheLog) {
    MainWindow window(m_services);
    window.prepareWindow();
    const QStringList lines = listLines(window);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Configuration loaded from " + m_dir.path() + "/limsbridge.xml");
    EXPECT_EQ(lines[1], kDesignationWarning);
    EXPECT_EQ(lines[2],
              "Go to 'Help\\Chapters\\Step-by-step Configuration Instructions' for configuration help");
    EXPECT_EQ(window.lstActivityLog()->currentRow(), 2);
    EXPECT_TRUE(logText().contains("Configuration loaded from "));
    EXPECT_FALSE(logText().contains("WARNING"));
}

TEST_F(MainWindowTest, WithCollectorOnlyTheFirstLine) {
    m_services.config().setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", "7");
    MainWindow window(m_services);
    window.prepareWindow();
    EXPECT_EQ(listLines(window).size(), 1);
}

TEST_F(MainWindowTest, ActivityListIsCappedAndSkipsLinesAboveTheVerbosity) {
    MainWindow window(m_services);
    window.prepareWindow();
    m_services.logActivity("detail", 1);
    EXPECT_FALSE(listLines(window).contains("detail"));
    // Three lines from loading; the list is emptied as soon as it holds more than 20000.
    for (int i = 0; i < 19997; ++i)
        m_services.logActivity("line", 0);
    EXPECT_EQ(window.lstActivityLog()->count(), 20000);
    m_services.logActivity("line", 0);
    EXPECT_EQ(window.lstActivityLog()->count(), 0);
    m_services.logActivity("after", 0);
    EXPECT_EQ(listLines(window), QStringList{"after"});
}

// Lines are shown whole: TABs expanded to stops that keep the columns of each
// kind of line aligned, no "..." for a long line but a sideways scroll, the
// line as shown in a tooltip, and a clicked line whole in the status bar.
TEST_F(MainWindowTest, LinesAreShownWholeWithAlignedColumns) {
    m_services.config().setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", "7");
    MainWindow window(m_services);
    window.prepareWindow();
    window.resize(900, 600);
    window.show();
    const QString longLine =
        "Result rejected: sample 'S-1' of 05/01/2024 10:00:00, location 'INLET', test "
        "'PH', variable NORTH:12 (Influent pH) : " +
        QString("the result text is no number and matches no symbol of the variable ").repeated(4);
    const struct {
        QString line;
        QString shown;
    } rows[] = {
        {"Wrote Data 05/01/2024 10:00  NORTH:12\tInfluent pH\t7.2 SU",
         "Wrote Data 05/01/2024 10:00  NORTH:12              Influent pH       7.2 SU"},
        {"Wrote Data 05/01/2024 10:00  NORTHWEST_PLANT:1234\tpH\t7.25 SU",
         "Wrote Data 05/01/2024 10:00  NORTHWEST_PLANT:1234  pH                7.25 SU"},
        {"Wrote Comment 05/01/2024 10:00  NORTH:12\tInfluent Ammonia\tsample taken late",
         "Wrote Comment 05/01/2024 10:00  NORTH:12           Influent Ammonia  sample taken late"},
        {" # of Logical Write Transactions   : \t5", " # of Logical Write Transactions   :   5"},
        {" # Seconds Elapsed                 : \t12", " # Seconds Elapsed                 :   12"},
        {longLine, longLine},
    };
    for (const auto& row : rows)
        m_services.logActivity(row.line, 0);
    QApplication::processEvents();
    QListWidget* list = window.lstActivityLog();
    auto* lines = qobject_cast<QStyledItemDelegate*>(list->itemDelegate());
    ASSERT_NE(lines, nullptr);
    // The first line is "Configuration loaded from ...".
    ASSERT_EQ(list->count(), 1 + int(std::size(rows)));
    const QFontMetrics metrics(list->font());
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(i);
        QListWidgetItem* item = list->item(i + 1);
        EXPECT_EQ(lines->displayText(item->text(), QLocale()), rows[i].shown);
        EXPECT_GE(list->visualItemRect(item).width(), metrics.horizontalAdvance(rows[i].shown));
    }
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    EXPECT_GE(list->horizontalScrollBar()->maximum(),
              metrics.horizontalAdvance(longLine) - list->viewport()->width());

    // The tooltip of a line holds it as shown.
    QListWidgetItem* wrote = list->item(1);
    list->scrollToItem(wrote);
    const QPoint at = list->visualItemRect(wrote).center();
    QHelpEvent tip(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &tip);
    EXPECT_EQ(QToolTip::text(), rows[0].shown);

    // A click shows the line whole in the status bar, over as many rows as it takes.
    QListWidgetItem* longest = list->item(int(std::size(rows)));
    list->scrollToItem(longest);
    const QPoint on = list->visualItemRect(longest).topLeft() + QPoint(4, 4);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, on, list->viewport()->mapToGlobal(on), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &click);
    }
    QApplication::processEvents();
    auto* status = window.statusBar()->findChild<QLabel*>("lblActivityLine");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), longLine);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->toolTip(), longLine);
    EXPECT_GE(status->height(), status->heightForWidth(status->width()));
    EXPECT_GT(status->heightForWidth(status->width()), 2 * QFontMetrics(status->font()).height());
}

// The activity list and the configuration password prompt are the prepared
// window's while it lives; a window going away takes back only what is still
// its own, and once none is left the lower layers find nobody to ask rather
// than a window that is gone. (A run's questions and progress are not
// installed at all: each run is handed its window's.)
TEST_F(MainWindowTest, TheWindowAnswersForTheLowerLayersOnlyWhileItLives) {
    struct Installed {
        ActivitySink* sink;
        ConfigPasswordPrompt* configPassword;
        bool operator==(const Installed&) const = default;
    };
    const auto installed = [this] {
        return Installed{m_services.activitySink(), m_services.passwordPrompt()};
    };
    const Installed none = installed();
    EXPECT_EQ(none.sink, nullptr);
    EXPECT_EQ(none.configPassword, nullptr);

    auto first = std::make_unique<MainWindow>(m_services);
    first->prepareWindow();
    auto second = std::make_unique<MainWindow>(m_services);
    second->prepareWindow();
    const Installed seconds = installed();
    EXPECT_EQ(seconds.sink, second.get());
    EXPECT_NE(seconds.configPassword, nullptr);

    first.reset();
    EXPECT_TRUE(installed() == seconds) << "the first window took back what the second had installed";
    second.reset();
    EXPECT_TRUE(installed() == none) << "a window that is gone is still installed";
}
