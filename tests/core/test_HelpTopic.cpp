// The help location, the page of a topic and where ShowHelpTopic hands it.
#include "core/AppInfo.h"
#include "core/HelpTopic.h"
#include "core/Services.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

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

void writePage(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>page</body></html>");
}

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
        Services services;
        services.setHelpFolder(ProgramHelpFolder());
        EXPECT_EQ(HelpTopicPage(services, "12037"), c.expected) << c.home;
    }
    App::setPath(QString());
}

// With a display (the tests run the offscreen platform) the page goes to the
// desktop's handler, and the caller learns that it was shown.
TEST(HelpTopic, ShowingWithADisplayOpensThePage) {
    QTemporaryDir home;
    writePage(home.path() + "/help/12037.html");
    PageCatcher catcher;
    bool shown = false;
    {
        QGuiApplication application(argumentCount, arguments);
        App::setPath(home.path());
        Services services;
        services.setHelpFolder(ProgramHelpFolder());
        shown = ShowHelpTopic(services, "12037");
        App::setPath(QString());
    }
    EXPECT_TRUE(shown);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl::fromLocalFile(home.path() + "/help/12037.html"));
}

// Each way of not showing a page is a failure the caller sees, so that the
// dialogs can say "Unable to display help"; none of them opens anything.
TEST(HelpTopic, ShowingFailsWithoutAPageOrADisplayOrInServiceMode) {
    QTemporaryDir home;
    writePage(home.path() + "/help/12037.html");
    PageCatcher catcher;
    struct Case {
        const char* what;
        const char* topic;
        bool display;
        bool serviceMode;
    };
    const Case cases[] = {
        {"a topic without a page", "99999", true, false},
        {"an empty topic", "", true, false},
        {"no display", "12037", false, false},
        {"service mode", "12037", true, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QCoreApplication> application;
        if (c.display)
            application = std::make_unique<QGuiApplication>(argumentCount, arguments);
        else
            application = std::make_unique<QCoreApplication>(argumentCount, arguments);
        App::setPath(home.path());
        Services services;
        services.setHelpFolder(ProgramHelpFolder());
        services.setWindowsAllowed(!c.serviceMode);
        EXPECT_FALSE(ShowHelpTopic(services, c.topic)) << c.what;
        App::setPath(QString());
    }
    EXPECT_TRUE(catcher.opened.isEmpty()) << catcher.opened.first().toString().toStdString();
}

// The home's own pages win; without them the pages installed beside the
// program (<prefix>/help for <prefix>/bin) are shown.
TEST(HelpTopic, HelpFolderPrefersTheHomeThenThePagesBesideTheProgram) {
    QTemporaryDir root;
    const QString r = root.path();
    for (const char* folder :
         {"withpages/help", "installed/help", "installed/bin", "flat/bin/help", "bare/bin"})
        ASSERT_TRUE(QDir().mkpath(r + "/" + folder));
    ASSERT_TRUE(QDir().mkpath(r + "/emptyhome"));
    struct Case {
        QString home;
        QString program;
        QString expected;
    };
    const Case cases[] = {
        {r + "/withpages", r + "/installed/bin", r + "/withpages/help"},
        {r + "/withpages/", r + "/installed/bin", r + "/withpages/help"},
        {r + "/emptyhome", r + "/installed/bin", r + "/installed/help"},
        {r + "/emptyhome", r + "/flat/bin", r + "/flat/bin/help"},
        {r + "/emptyhome", r + "/bare/bin", r + "/emptyhome/help"},
        {r + "/emptyhome", QString(), r + "/emptyhome/help"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpFolder(c.home, c.program), c.expected)
            << c.home.toStdString() << " " << c.program.toStdString();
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
    Services services;
    services.setHelpFolder(ProgramHelpFolder());
    EXPECT_FALSE(ShowHelpTopic(services, "12037"));
    EXPECT_FALSE(ShowHelpTopic(services, ""));
    {
        QCoreApplication headless(argumentCount, arguments);
        EXPECT_FALSE(ShowHelpTopic(services, "12037"));
    }
    App::setPath(QString());
    EXPECT_TRUE(catcher.opened.isEmpty()) << catcher.opened.first().toString().toStdString();
}

#include "test_HelpTopic.moc"
