// The help pages: every topic the program opens has a page, the contents page
// reaches every page, and no link between pages is broken or needs a network.
#include "core/HelpTopic.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>

using namespace limsbridge;

namespace {

// Every path hangs off the source folder given by the macro; the help pages are read from its help
// folder.
const QString sourceDir = QStringLiteral(LIMSBRIDGE_SOURCE_DIR);
const QString helpDir = sourceDir + "/help";

QString readFile(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty string, so a missing contents page stops the test at its
    // ASSERT_FALSE.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The topic ids a piece of source opens: the text literals of every line that
// names a help topic or a help context and looks like an id (five or six
// letters and digits, at least one digit).
QSet<QString> topicIdsIn(const QString& source) {
    // The check for "help" ignores case, so "ShowHelpTopic", "helpFolder" and a plain "help" all
    // qualify a line. Only double-quoted runs of upper-case letters and digits count, and the
    // digit test drops words such as "CANCEL". Because lines are split on newlines, a literal on
    // the next line without "help" is missed, as with "12214".
    static const QRegularExpression helpLine(QStringLiteral("help"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression literal(QStringLiteral("\"([0-9A-Z]{5,6})\""));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    QSet<QString> ids;
    for (const QString& line : source.split('\n')) {
        if (!line.contains(helpLine))
            continue;
        auto matches = literal.globalMatch(line);
        while (matches.hasNext()) {
            const QString id = matches.next().captured(1);
            if (id.contains(digit))
                ids.insert(id);
        }
    }
    return ids;
}

// Topic id -> the first source file that opens it.
std::map<QString, QString> topicIdsOfTheSources() {
    std::map<QString, QString> ids;
    // emplace never overwrites, so an id keeps the first file the iterator yields. The ids from
    // HelpTopicIds are added last, so they only add ids that no source line names.
    QDirIterator files(sourceDir + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        for (const QString& id : topicIdsIn(readFile(file)))
            ids.emplace(id, QDir(sourceDir).relativeFilePath(file));
    }
    for (const QString& id : HelpTopicIds())
        ids.emplace(id, "HelpTopicIds()");
    return ids;
}

QStringList linksOf(const QString& page) {
    // Only href and src values in double quotes are caught; single-quoted or unquoted values are
    // not seen.
    static const QRegularExpression link(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList links;
    auto matches = link.globalMatch(page);
    while (matches.hasNext())
        links << matches.next().captured(1);
    return links;
}

QStringList pagesOfTheHelpFolder() {
    // Only .html files directly in the help folder are listed, sorted by name.
    return QDir(helpDir).entryList({"*.html"}, QDir::Files, QDir::Name);
}

} // namespace

TEST(HelpPages, TopicIdsAreFoundInTheLinesThatOpenHelp) {
    struct Case {
        const char* source;
        QSet<QString> expected;
    };
    const Case cases[] = {
        {"if (!ShowHelpTopic(\"12037\"))", {"12037"}},
        {"ShowHelpTopic(QStringLiteral(\"2T2S2V\"));", {"2T2S2V"}},
        {"{\"help\", \"12044\"}, {\"close\", \"\"}", {"12044"}},
        {"QorMsgBox(text, 16432, title, services.helpFolder(), \"12230\");", {"12230"}},
        {"const QString helpTopic = \"12213\";\nconst QString other = \"12214\";", {"12213"}},
        {"button(\"CANCEL\", \"help\")", {}},
        {"query(\"12345\")", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(topicIdsIn(QString::fromUtf8(c.source)), c.expected) << c.source;
}

TEST(HelpPages, EveryTopicOpenedByTheProgramHasAPage) {
    const auto ids = topicIdsOfTheSources();
    // Every id from HelpTopicIds is included, so the map can never be smaller; a smaller one means
    // the scan went wrong.
    ASSERT_GE(ids.size(), size_t(HelpTopicIds().size()));
    for (const auto& [id, where] : ids)
        EXPECT_TRUE(QFileInfo(helpDir + "/" + id + ".html").isFile())
            << "help topic " << id.toStdString() << " (" << where.toStdString() << ") has no page in help/";
}

TEST(HelpPages, EveryLinkBetweenPagesLeadsToAnExistingFileAndPlace) {
    const QStringList pages = pagesOfTheHelpFolder();
    ASSERT_FALSE(pages.isEmpty());
    for (const QString& name : pages) {
        const QString page = readFile(helpDir + "/" + name);
        EXPECT_TRUE(page.contains("<title>")) << name.toStdString() << " has no title";
        for (const QString& link : linksOf(page)) {
            const std::string where = name.toStdString() + ": " + link.toStdString();
            const QUrl url(link);
            // Pages must read without a network.
            EXPECT_TRUE(url.scheme().isEmpty()) << where;
            if (!url.scheme().isEmpty())
                continue;
            // A bare fragment such as "#x" has an empty path and so refers to the page itself.
            const QString target = url.path().isEmpty() ? name : url.path();
            // cleanPath resolves ".." steps before the file is looked up.
            const QString targetPath = QDir::cleanPath(helpDir + "/" + target);
            const bool exists = QFileInfo(targetPath).isFile();
            EXPECT_TRUE(exists) << where;
            if (exists && url.hasFragment()) {
                // A place counts only as a double-quoted id attribute; a name attribute does not
                // match.
                const QString anchor = "id=\"" + url.fragment() + "\"";
                EXPECT_TRUE(readFile(targetPath).contains(anchor)) << where << " has no such place";
            }
        }
    }
}

// The contents page (Help > Contents) reaches every page, and the folder
// holds no page that nothing opens.
TEST(HelpPages, TheContentsPageLinksEveryTopicAndNoPageIsAnOrphan) {
    const QString contents = readFile(helpDir + "/12036.html");
    ASSERT_FALSE(contents.isEmpty());
    const QStringList links = linksOf(contents);
    QSet<QString> linked;
    for (const QString& link : links)
        linked.insert(QUrl(link).path());
    const auto ids = topicIdsOfTheSources();
    for (const auto& [id, where] : ids) {
        if (id != "12036") {
            EXPECT_TRUE(linked.contains(id + ".html"))
                << "the contents page does not link topic " << id.toStdString();
        }
    }
    for (const QString& name : pagesOfTheHelpFolder()) {
        // completeBaseName turns "12037.html" into the id "12037"; index.html is the one page no
        // topic needs to open.
        const QString id = QFileInfo(name).completeBaseName();
        EXPECT_TRUE(ids.count(id) || name == "index.html") << name.toStdString() << " is opened by no topic";
    }
}
