// The help location, the page of a topic and where ShowHelpTopic hands it.
#include "core/AppInfo.h"
#include "core/HelpTopic.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

using namespace limsbridge;

namespace {

// Takes the place of the desktop's handler for local files, so a test sees
// every page that would have been opened in a browser.
class PageCatcher : public QObject {
    Q_OBJECT
public:
    PageCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~PageCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// argc and argv outlive the application object, as Qt requires.
int argumentCount = 1;
char programName[] = "test_HelpTopic";
char* arguments[] = {programName, nullptr};

} // namespace

TEST(HelpTopic, PageOfATopicInTheHomesHelpFolder) {
    struct Case {
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/opt/limsbridge", "/opt/limsbridge/help/12037.html"},
        {"/opt/limsbridge/", "/opt/limsbridge/help/12037.html"},
    };
    for (const Case& c : cases) {
        App::setPath(c.home);
        SetHelpFile();
        EXPECT_EQ(HelpTopicPage("12037"), c.expected) << c.home;
    }
    App::setPath(QString());
}

// With a display (the tests run the offscreen platform) the page goes to the
// desktop's handler.
TEST(HelpTopic, ShowingWithADisplayOpensThePage) {
    PageCatcher catcher;
    {
        QGuiApplication application(argumentCount, arguments);
        App::setPath("/opt/limsbridge");
        SetHelpFile();
        ShowHelpTopic("12037");
        App::setPath(QString());
    }
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl::fromLocalFile("/opt/limsbridge/help/12037.html"));
}

// Service mode runs without a display: nothing may be opened there, not even
// a page that does not exist.
TEST(HelpTopic, ShowingWithoutADisplayOpensNothing) {
    PageCatcher catcher;
    // The catcher sees a page handed to the desktop even without a display.
    QDesktopServices::openUrl(QUrl::fromLocalFile("/probe.html"));
    ASSERT_EQ(catcher.opened.size(), 1);
    catcher.opened.clear();

    App::setPath("/nonexistent");
    SetHelpFile();
    ShowHelpTopic("12037");
    ShowHelpTopic("");
    {
        QCoreApplication headless(argumentCount, arguments);
        ShowHelpTopic("12037");
    }
    App::setPath(QString());
    EXPECT_TRUE(catcher.opened.isEmpty()) << catcher.opened.first().toString().toStdString();
}

#include "test_HelpTopic.moc"
