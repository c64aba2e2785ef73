// The configuration store against real files in a temporary folder, logging
// through a real logger whose file the tests read back.
#include "core/ConfigStore.h"
#include "core/TextLogger.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace limsbridge;

// Readable failure messages for texts.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The separator line the store writes before and after each multi-line block, such as error
// details and the configuration dump; tests compare whole log lines against it, so it must match
// character for character.
const QString kDashes = ">>>--------------------------------------------------------------";

// One catalogue entry: a key whose parts are separated by backslashes, and its default text. The
// fixture passes each entry to DefineTree in array order.
struct KeyDefault {
    const char* key;
    const char* value;
};

// A small catalogue like the one startup registers.
constexpr KeyDefault kDefaults[] = {
    {"OPTIONS", ""},
    {"OPTIONS\\LOG_VERBOSITY", "0"},
    {"OPTIONS\\KEEP_LOGS_FOR", "30"},
    {"OPTIONS\\ENCRYPT_PROTECT_CONFIG", "NO"},
    {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_HOUR", "6"},
    {"CSV\\CSV_EXP_PWD", ""},
    {"SOURCE\\DB_CONN_PASSWORD", "secret-default"},
    {"UNITS\\DEGREE", "°C"},
};

// Returns the whole file. When the file cannot be opened it returns the marker text "<unreadable>"
// instead of an empty array, so a comparison with expected content fails with a value that is easy
// to read.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// Truncates the file and then writes it. An ASSERT inside a void helper ends only this helper, so
// after a failed write the calling test still goes on and reports its own failures.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Builds an unencrypted file whose data element holds the given markup. Version and root name are
// parameters so the rejection tests can vary each one. For example, fileWithData("", "2") yields a
// root qorconfigurationxml holding spec with version="2" and encrypted="False", followed by an
// empty data element.
QString fileWithData(const QString& dataXml, const QString& version = "1",
                     const QString& root = "qorconfigurationxml") {
    return "<" + root + "><spec version=\"" + version + "\" encrypted=\"False\">ref</spec><data>" + dataXml +
           "</data></" + root + ">";
}

// Parses into the caller's document because a QDomElement is only a handle into its document. It
// returns the data child of the root element, or a null element when there is none.
QDomElement dataElementOf(const QString& path, QDomDocument& document) {
    EXPECT_TRUE(document.setContent(readBytes(path)));
    return document.documentElement().firstChildElement("data");
}

// Collects the tag names of the direct child elements in document order; text nodes are skipped.
QStringList childNames(const QDomElement& element) {
    QStringList names;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        names << child.tagName();
    return names;
}

// Each test gets a new temporary folder, a logger writing into its log subfolder, and m_config
// pointed at limsbridge.xml in that folder with the catalogue already defined.
class Configuration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The log goes into a subfolder, so listings of the folder filtered with QDir::Files show
        // only configuration files.
        m_logger.setLogPath(m_dir.path() + "/log");
        m_logger.setBufferLength(1);
        // Verbosity 9 lets every verbosity-gated line through; tests that check the gating lower
        // it themselves.
        m_logger.setVerbosity(9);
        m_logger.setEnabled(true);
        m_path = m_dir.path() + "/limsbridge.xml";
        setUp(m_config);
    }

    // Logger and path are set before the keys are defined. The keys are defined in catalogue
    // order, so every store built here holds the same table as m_config.
    void setUp(ConfigStore& config) {
        config.setLogHandler(&m_logger);
        config.setPath(m_path);
        for (const KeyDefault& entry : kDefaults)
            config.DefineTree(QString::fromUtf8(entry.key), QString::fromUtf8(entry.value));
    }

    // The log lines written so far, without their "hh:mm:ss : " time stamps.
    QStringList logLines() const {
        // logLines returns an empty list while the logger has no current file, that is, before
        // anything has been logged.
        QStringList lines;
        if (m_logger.currentFile().isEmpty())
            return lines;
        const QString text = QString::fromUtf8(readBytes(m_logger.currentFile()));
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
            lines << line.mid(11);
        return lines;
    }

    // A fresh store with the same catalogue reading the same file.
    std::unique_ptr<ConfigStore> reread() {
        // A separate store with the same logger, path and catalogue. It proves what a later
        // program start would read from the file. EXPECT is used rather than ASSERT so the pointer
        // is still returned.
        auto other = std::make_unique<ConfigStore>();
        setUp(*other);
        EXPECT_TRUE(other->ReadConfig());
        return other;
    }

    // Declared first, so it is destroyed last: the folder outlives the logger and the stores that
    // write into it.
    QTemporaryDir m_dir;
    TextLogger m_logger;
    ConfigStore m_config;
    QString m_path;
};

} // namespace

TEST_F(Configuration, MissingFileIsCreatedWithTheDefaultsAndRead) {
    // Set before the read, yet the file created here must carry encrypted="False".
    m_config.setEncryptData(true); // a default file is never encrypted
    // A value set before ReadConfig ends up in the default file that the read creates.
    m_config.setItem("OPTIONS\\LOG_VERBOSITY", "3");
    ASSERT_TRUE(m_config.ReadConfig());
    // Creating the default file leaves the change flag cleared, even though setItem set it above.
    EXPECT_FALSE(m_config.ChangeWasMade());
    EXPECT_EQ(logLines(), (QStringList{"Configuration file does not exist at " + m_path,
                                       "Attempting to create a default configuration file...",
                                       "Default configuration file successfully created."}));

    // Raw text checks: the XML declaration and the root element sit on lines of their own, and an
    // empty value is written as a self-closing element.
    const QString text = QString::fromUtf8(readBytes(m_path));
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qorconfigurationxml>\n"));
    EXPECT_TRUE(text.contains("<spec version=\"1\" encrypted=\"False\">")) << text.toStdString();
    EXPECT_TRUE(text.contains("<LOG_VERBOSITY>3</LOG_VERBOSITY>")) << text.toStdString();
    EXPECT_TRUE(text.contains("<CSV_EXP_PWD/>")) << text.toStdString();

    QDomDocument document;
    const QDomElement data = dataElementOf(m_path, document);
    // spec must come before data.
    EXPECT_EQ(document.documentElement().firstChildElement().tagName(), "spec");
    EXPECT_EQ(data.firstChildElement("UNITS").firstChildElement("DEGREE").text(), QString::fromUtf8("°C"));
    EXPECT_EQ(m_config.item("OPTIONS\\LOG_VERBOSITY"), "3");
}

// Two paths where the default file cannot be written. The blank path is trimmed to empty by
// setPath, as the next check shows.
TEST_F(Configuration, DefaultFileThatCannotBeWrittenFailsTheRead) {
    const struct {
        const char* name;
        QString path;
    } rows[] = {{"missing folder", m_dir.path() + "/no/such/folder/limsbridge.xml"}, {"empty path", "   "}};
    for (const auto& row : rows) {
        ConfigStore config;
        setUp(config);
        config.setPath(row.path);
        EXPECT_EQ(config.path(), row.path.trimmed()) << row.name;
        // Counting lines first lets each row check only the lines it added to the shared log.
        const qsizetype before = logLines().size();
        EXPECT_FALSE(config.ReadConfig()) << row.name;
        const QStringList lines = logLines().mid(before);
        // Eight lines: the missing-file line, the attempt line, a five-line dashed block with a
        // free-form detail line, and the final failure line; the attempt line is not checked here.
        ASSERT_EQ(lines.size(), 8) << row.name;
        EXPECT_EQ(lines[0], "Configuration file does not exist at " + row.path.trimmed()) << row.name;
        EXPECT_EQ(lines[2], kDashes) << row.name;
        EXPECT_EQ(lines[3], "XMLTree.SaveXML returned 0 in QORConfiguration.SaveXML()") << row.name;
        EXPECT_EQ(lines[4], "    Details:") << row.name;
        EXPECT_FALSE(lines[5].isEmpty()) << row.name;
        EXPECT_EQ(lines[6], kDashes) << row.name;
        EXPECT_EQ(lines[7], "Unable to create default configuration file in QORConfiguration.ReadConfig().")
            << row.name;
    }
    // A failed save does not create the missing parent folders.
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + "/no"));
}

TEST_F(Configuration, FileIsReadOverTheDefaults) {
    // The file holds FOO, which no defined key names; it holds an empty SOURCE branch and lacks
    // KEEP_LOGS_FOR.
    writeBytes(m_path, fileWithData("<OPTIONS><LOG_VERBOSITY>5</LOG_VERBOSITY><FOO>bar</FOO>"
                                    "<AUTOMATED_IMPORT><SCHEDULE><DAILY_HOUR>17</DAILY_HOUR></SCHEDULE>"
                                    "</AUTOMATED_IMPORT></OPTIONS><SOURCE/>")
                           .toUtf8());
    m_config.setItem("OPTIONS\\KEEP_LOGS_FOR", "45");
    ASSERT_TRUE(m_config.ReadConfig());
    EXPECT_FALSE(m_config.ChangeWasMade());
    // A successful read of an existing file logs nothing.
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join('\n').toStdString();
    EXPECT_EQ(m_config.item("OPTIONS\\LOG_VERBOSITY"), "5");
    EXPECT_EQ(m_config.item("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_HOUR"), "17");
    EXPECT_EQ(m_config.item("OPTIONS\\KEEP_LOGS_FOR"), "45")
        << "missing from the file: keeps its current value";
    // The empty SOURCE element leaves the password at its default.
    EXPECT_EQ(m_config.item("SOURCE\\DB_CONN_PASSWORD"), "secret-default");
    EXPECT_EQ(m_config.item("OPTIONS"), "") << "a branch holds no text of its own";
    // Undefined elements are never added to the table.
    EXPECT_FALSE(m_config.ItemExists("OPTIONS\\FOO"));

    // A save writes the table, not the tree that was read.
    ASSERT_TRUE(m_config.SaveConfig());
    QDomDocument document;
    const QDomElement options = dataElementOf(m_path, document).firstChildElement("OPTIONS");
    EXPECT_TRUE(options.firstChildElement("FOO").isNull()) << "elements of no defined key disappear on save";
    EXPECT_EQ(options.firstChildElement("KEEP_LOGS_FOR").text(), "45") << "and missing ones are written";
    EXPECT_EQ(options.firstChildElement("LOG_VERBOSITY").text(), "5");
}

// Expected top-level order: the first appearance of each key's first part among Keys() of a
// HashTable filled with the catalogue keys in catalogue order. The save must follow that table
// order, not the order of kDefaults.
TEST_F(Configuration, ElementOrderFollowsTheKeyTable) {
    ASSERT_TRUE(m_config.SaveConfig());
    QStringList expected;
    HashTable<QString> table;
    table.SetSize(4096);
    for (const KeyDefault& entry : kDefaults)
        table.Add(QString::fromUtf8(entry.key), QString());
    for (const QString& key : table.Keys()) {
        const QString top = key.section('\\', 0, 0);
        if (!expected.contains(top))
            expected << top;
    }
    QDomDocument document;
    EXPECT_EQ(childNames(dataElementOf(m_path, document)), expected);
    // The root holds exactly spec, then data.
    EXPECT_EQ(childNames(document.documentElement()), (QStringList{"spec", "data"}));
}

TEST_F(Configuration, ValuesSurviveASaveAndARead) {
    const struct {
        const char* name;
        QString value;
    } rows[] = {
        {"empty", ""},
        {"blanks around", "  padded  "},
        {"blanks only", "   "},
        {"markup characters", "a < b & c > d \"quoted\" 'single'"},
        {"line breaks", "SELECT *\r\nFROM RESULTS\nWHERE X = '#SD#'\t"},
        {"code page characters", QString::fromUtf8("°C µg/l € ‰")},
        {"control characters of a scrambled password", QString::fromLatin1("|~\x01\x7f\x1f\x0b\x80zz")},
        {"CDATA end", "]]>"},
    };
    // The same m_config saves every value in both modes, so each row also overwrites the file the
    // previous row left.
    for (const bool encrypted : {false, true}) {
        for (const auto& row : rows) {
            const std::string name = std::string(row.name) + (encrypted ? " (encrypted)" : "");
            m_config.setEncryptData(encrypted);
            m_config.setItem("CSV\\CSV_EXP_PWD", row.value);
            ASSERT_TRUE(m_config.SaveConfig()) << name;
            // A successful save clears the change flag that setItem raised.
            EXPECT_FALSE(m_config.ChangeWasMade()) << name;
            const auto other = reread();
            EXPECT_EQ(other->item("CSV\\CSV_EXP_PWD"), row.value) << name;
            // Checks that a non-ASCII default survives next to the row's value.
            EXPECT_EQ(other->item("UNITS\\DEGREE"), QString::fromUtf8("°C")) << name;
        }
    }
    // No round trip in either mode logs anything.
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join('\n').toStdString();
}

TEST_F(Configuration, EncryptedFileHidesTheKeysAndReadsBack) {
    m_config.setItem("SOURCE\\DB_CONN_PASSWORD", "Top$ecret");
    m_config.setEncryptData(true);
    ASSERT_TRUE(m_config.SaveConfig());

    const QByteArray bytes = readBytes(m_path);
    // Encrypted output hides both the value and the key names.
    EXPECT_FALSE(bytes.contains("Top$ecret"));
    EXPECT_FALSE(bytes.contains("DB_CONN_PASSWORD"));
    EXPECT_TRUE(bytes.contains("<spec version=\"1\" encrypted=\"True\">")) << bytes.toStdString();
    QDomDocument document;
    const QDomElement data = dataElementOf(m_path, document);
    // The data element holds only the encrypted text, no elements.
    EXPECT_TRUE(data.firstChildElement().isNull()) << "data holds no child elements";
    EXPECT_FALSE(data.text().trimmed().isEmpty());

    const auto other = reread();
    EXPECT_EQ(other->item("SOURCE\\DB_CONN_PASSWORD"), "Top$ecret");
    // Keys left at their defaults are encrypted and read back too.
    EXPECT_EQ(other->item("OPTIONS\\KEEP_LOGS_FOR"), "30");
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join('\n').toStdString();
}

TEST_F(Configuration, UndecryptableDataKeepsTheCurrentValues) {
    m_config.setItem("SOURCE\\DB_CONN_PASSWORD", "Top$ecret");
    m_config.setItem("OPTIONS\\LOG_VERBOSITY", "7");
    m_config.setEncryptData(true);
    ASSERT_TRUE(m_config.SaveConfig());
    QDomDocument document;
    const QString cipherText = dataElementOf(m_path, document).text().trimmed();
    // Over 80 characters ensures index 60 exists and that cutting to 40 really shortens the data.
    ASSERT_GT(cipherText.size(), 80);

    const struct {
        const char* name;
        QString data;
    } rows[] = {
        {"one character changed",
         cipherText.left(60) + (cipherText[60] == 'A' ? "B" : "A") + cipherText.mid(61)},
        {"cut short", cipherText.left(40)},
        {"not base64", "<<plain text>>"},
        {"empty", ""},
    };
    for (const auto& row : rows) {
        // The encrypted file is kept so each row can restore it afterwards.
        QString fileText = QString::fromUtf8(readBytes(m_path));
        const QString original = fileText;
        // toHtmlEscaped keeps a row such as "<<plain text>>" as text inside data rather than
        // markup.
        writeBytes(m_path, (R"(<qorconfigurationxml><spec version="1" encrypted="True">r</spec><data>)" +
                            row.data.toHtmlEscaped() + "</data></qorconfigurationxml>")
                               .toUtf8());
        ConfigStore config;
        setUp(config);
        // A value set before the read must survive the failed decryption.
        config.setItem("OPTIONS\\KEEP_LOGS_FOR", "99");
        const qsizetype before = logLines().size();
        // Undecryptable data still counts as a successful read: one line is logged and every value
        // stays as it was before the read, so defaults and set values remain.
        EXPECT_TRUE(config.ReadConfig()) << row.name;
        EXPECT_EQ(logLines().mid(before),
                  QStringList{"Failed to decrypt XML data in QORConfiguration.ValidateXMLformat()"})
            << row.name;
        EXPECT_EQ(config.item("SOURCE\\DB_CONN_PASSWORD"), "secret-default") << row.name;
        EXPECT_EQ(config.item("OPTIONS\\LOG_VERBOSITY"), "0") << row.name;
        EXPECT_EQ(config.item("OPTIONS\\KEEP_LOGS_FOR"), "99") << row.name;
        // The read clears the change flag even though setItem raised it.
        EXPECT_FALSE(config.ChangeWasMade()) << row.name;
        writeBytes(m_path, original.toUtf8());
    }

    // The next save writes the values the store kept.
    ConfigStore config;
    setUp(config);
    // spec here is self-closing and data holds short text that cannot be decrypted.
    writeBytes(
        m_path,
        R"(<qorconfigurationxml><spec version="1" encrypted="True"/><data>xyz</data></qorconfigurationxml>)");
    ASSERT_TRUE(config.ReadConfig());
    // Saving right after such a read writes the kept defaults over the file, so rereading gives
    // the default password rather than "Top$ecret".
    ASSERT_TRUE(config.SaveConfig());
    EXPECT_EQ(reread()->item("SOURCE\\DB_CONN_PASSWORD"), "secret-default");
}

TEST_F(Configuration, BadFilesAreRejectedAndLeftUntouched) {
    // The last line a validation failure logs; load failures end with the LoadXML line.
    const QString validated = "ValidateXMLFormat failed in QORConfiguration.ReadConfig().";
    const struct {
        const char* name;
        QString content;
        QString lastLine;
    } rows[] = {
        {"root name differs in case", fileWithData("", "1", "QORConfigurationXML"), validated},
        {"other root name", fileWithData("", "1", "configuration"), validated},
        {"version 2", fileWithData("", "2"), validated},
        {"version 1.0", fileWithData("", "1.0"), validated},
        {"no version", "<qorconfigurationxml><spec encrypted=\"False\"/><data/></qorconfigurationxml>",
         validated},
        {"no spec", "<qorconfigurationxml><data/></qorconfigurationxml>", validated},
        {"no data", "<qorconfigurationxml><spec version=\"1\"/></qorconfigurationxml>", validated},
        {"data only deeper down",
         "<qorconfigurationxml><spec version=\"1\"/><x><data/></x></qorconfigurationxml>", validated},
        {"not well-formed", fileWithData("<OPTIONS><LOG_VERBOSITY>5</OPTIONS>"),
         "LoadXML() failed in QORConfiguration.ReadConfig()."},
        {"empty file", "", "LoadXML() failed in QORConfiguration.ReadConfig()."},
    };
    for (const auto& row : rows) {
        // A trailing newline makes the compared bytes differ from anything the store would write
        // itself.
        const QByteArray content = (row.content + "\n").toUtf8();
        writeBytes(m_path, content);
        ConfigStore config;
        setUp(config);
        // Set before the read, so the change flag is raised and must stay raised.
        config.setItem("OPTIONS\\LOG_VERBOSITY", "4");
        const qsizetype before = logLines().size();
        EXPECT_FALSE(config.ReadConfig()) << row.name;
        const QStringList lines = logLines().mid(before);
        ASSERT_FALSE(lines.isEmpty()) << row.name;
        EXPECT_EQ(lines.last(), row.lastLine) << row.name;
        // Load failures log a six-line dashed block before the final line; validation failures log
        // only the final line.
        if (row.lastLine.startsWith("LoadXML")) {
            ASSERT_EQ(lines.size(), 6) << row.name;
            EXPECT_EQ(lines[0], kDashes) << row.name;
            EXPECT_EQ(lines[1], "DocumentRoot.LoadXmlFile returned 0 in QORConfiguration.LoadXML()")
                << row.name;
            EXPECT_EQ(lines[2], "    Details:") << row.name;
            EXPECT_FALSE(lines[3].isEmpty()) << row.name;
            EXPECT_EQ(lines[4], kDashes) << row.name;
        } else {
            EXPECT_EQ(lines.size(), 1) << row.name;
        }
        // A rejected file changes no value.
        EXPECT_EQ(config.item("OPTIONS\\LOG_VERBOSITY"), "4") << row.name << ": the table keeps its values";
        // Unlike a successful read, a rejected one leaves the change flag as setItem left it.
        EXPECT_TRUE(config.ChangeWasMade()) << row.name;
        // The store never rewrites a file it rejected.
        EXPECT_EQ(readBytes(m_path), content) << row.name << ": the file is not touched";
    }
}

TEST_F(Configuration, LoadFailureDetailsAreLoggedFromVerbosityTwo) {
    // An unclosed root fails at load.
    writeBytes(m_path, "<qorconfigurationxml>");
    // At verbosity 1 only the final line appears; the dashed detail block needs verbosity 2 or
    // more.
    m_logger.setVerbosity(1);
    EXPECT_FALSE(m_config.ReadConfig());
    EXPECT_EQ(logLines(), QStringList{"LoadXML() failed in QORConfiguration.ReadConfig()."});
}

TEST_F(Configuration, SaveReplacesTheFileInsteadOfWritingIntoIt) {
    ASSERT_TRUE(m_config.SaveConfig());
    const QByteArray before = readBytes(m_path);
    // A second name for the same file: a save that wrote into the file would
    // change what it shows, a save that renames a new file over it does not.
    const QString link = m_dir.path() + "/hardlink.xml";
    // POSIX link returns 0 when it has created the second name.
    ASSERT_EQ(::link(QFile::encodeName(m_path).constData(), QFile::encodeName(link).constData()), 0);

    m_config.setItem("OPTIONS\\LOG_VERBOSITY", "8");
    ASSERT_TRUE(m_config.SaveConfig());
    // The hard link still shows the old bytes, so the store wrote a new file and renamed it over
    // the old name.
    EXPECT_EQ(readBytes(link), before);
    EXPECT_TRUE(readBytes(m_path).contains("<LOG_VERBOSITY>8</LOG_VERBOSITY>"));
    // Only these two names may remain; the log folder is a directory and is filtered out by
    // QDir::Files.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), (QStringList{"hardlink.xml", "limsbridge.xml"}))
        << "no temporary file is left behind";
}

TEST_F(Configuration, FailedSaveLeavesTheOldFileAndResetsChangeWasMade) {
    // The target is a folder: nothing can be renamed over it.
    const QString folder = m_dir.path() + "/taken.xml";
    // A folder stands at the target path.
    ASSERT_TRUE(QDir().mkdir(folder));
    m_config.setPath(folder);
    m_config.setItem("OPTIONS\\LOG_VERBOSITY", "8");
    ASSERT_TRUE(m_config.ChangeWasMade());
    EXPECT_FALSE(m_config.SaveConfig());
    // The change flag is cleared even when the save fails.
    EXPECT_FALSE(m_config.ChangeWasMade());
    const QStringList lines = logLines();
    // Five lines: dashes, the SaveXML line, "    Details:", a detail line, dashes.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[1], "XMLTree.SaveXML returned 0 in QORConfiguration.SaveXML()");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The temporary file is removed after the rename fails.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{}) << "no temporary file is left behind";
}

TEST_F(Configuration, KeysAreDefinedOnceInUpperCase) {
    // DefineTree trims blanks and upper-cases the key.
    m_config.DefineTree("  options\\new_key  ", "first");
    EXPECT_TRUE(m_config.ItemExists("OPTIONS\\NEW_KEY"));
    // ItemExists compares keys exactly, unlike item and setItem.
    EXPECT_FALSE(m_config.ItemExists("options\\new_key")) << "callers pass keys in upper case";
    m_config.DefineTree("OPTIONS\\NEW_KEY", "second");
    // Redefining a key keeps its current value, whether that is the first default or a value set
    // later.
    EXPECT_EQ(m_config.item("OPTIONS\\NEW_KEY"), "first");
    m_config.setItem("OPTIONS\\NEW_KEY", "set");
    m_config.DefineTree("OPTIONS\\NEW_KEY", "third");
    EXPECT_EQ(m_config.item("OPTIONS\\NEW_KEY"), "set");
}

TEST_F(Configuration, CatalogueIsDefinedInItsOrder) {
    // The array overload defines the entries in order, upper-casing each key like the single-key
    // form.
    static constexpr ConfigStore::KeyDefault catalogue[] = {
        {"target\\unitconvert\\enabled", "TRUE"},
        {"TARGET\\UNITCONVERT\\UNIT1\\FROMUNIT", "µg/l"},
        {"OPTIONS\\KEEP_LOGS_FOR", "7"},
    };
    m_config.DefineTree(catalogue);
    EXPECT_EQ(m_config.item("TARGET\\UNITCONVERT\\ENABLED"), "TRUE");
    // A deep key is defined without its intermediate branch UNIT1 being defined first.
    EXPECT_EQ(m_config.item("TARGET\\UNITCONVERT\\UNIT1\\FROMUNIT"), QString::fromUtf8("µg/l"));
    // An existing key keeps its value; the catalogue's 7 is ignored.
    EXPECT_EQ(m_config.item("OPTIONS\\KEEP_LOGS_FOR"), "30") << "an earlier definition is kept";
}

TEST_F(Configuration, ItemReadsAndWritesDefinedKeysInAnyCase) {
    EXPECT_FALSE(m_config.ChangeWasMade());
    // item and setItem match keys in any case.
    EXPECT_EQ(m_config.item("options\\log_verbosity"), "0");
    m_config.setItem("Options\\Log_Verbosity", "2");
    EXPECT_TRUE(m_config.ChangeWasMade());
    EXPECT_EQ(m_config.item("OPTIONS\\LOG_VERBOSITY"), "2");
    // setChangeWasMade lets a caller clear the flag without saving.
    m_config.setChangeWasMade(false);
    EXPECT_FALSE(m_config.ChangeWasMade());
}

TEST_F(Configuration, UndefinedKeysRaiseError10781) {
    const struct {
        const char* name;
        // Each row runs one operation on a key that was never defined.
        std::function<void(ConfigStore&)> operation;
    } rows[] = {
        {"get", [](ConfigStore& c) { c.item("options\\nope"); }},
        {"let", [](ConfigStore& c) { c.setItem("options\\nope", "x"); }},
    };
    for (const auto& row : rows) {
        try {
            row.operation(m_config);
            // Reached only if no error is raised.
            ADD_FAILURE() << row.name << ": no error raised";
        } catch (const RaisedError& error) {
            EXPECT_EQ(error.number(), 10781) << row.name;
            // The description names the key in upper case whatever case was passed.
            EXPECT_EQ(error.description(), "Key does not exist in TreeHash (KB10781): OPTIONS\\NOPE")
                << row.name;
        }
        // Neither a failed read nor a failed write adds the key or raises the change flag.
        EXPECT_FALSE(m_config.ItemExists("OPTIONS\\NOPE")) << row.name << ": a write never creates a key";
        EXPECT_FALSE(m_config.ChangeWasMade()) << row.name;
    }
}

TEST_F(Configuration, DumpListsEveryKeyFromVerbosityTwo) {
    m_config.setItem("SOURCE\\DB_CONN_PASSWORD", "pw");
    // At verbosity 0 and 1 the dump writes nothing.
    for (const int verbosity : {0, 1}) {
        m_logger.setVerbosity(qint16(verbosity));
        m_config.dumpConfiguration();
        EXPECT_TRUE(logLines().isEmpty()) << verbosity;
    }
    m_logger.setVerbosity(2);
    m_config.dumpConfiguration();

    // The expected dump is every key in the Keys() order of a same-sized HashTable filled like the
    // store, with the password shown as "###".
    HashTable<QString> table;
    table.SetSize(4096);
    for (const KeyDefault& entry : kDefaults)
        table.Add(QString::fromUtf8(entry.key), QString::fromUtf8(entry.value));
    table.setItem("SOURCE\\DB_CONN_PASSWORD", "###");
    QStringList expected{kDashes, "Configuration Settings :"};
    const QList<QString> keys = table.Keys();
    for (const QString& key : keys)
        expected << key + " : " + table.Item(key);
    expected << kDashes;
    EXPECT_EQ(logLines(), expected);
    // A password that is set shows only that it is set; an empty one stays empty.
    EXPECT_TRUE(logLines().contains("SOURCE\\DB_CONN_PASSWORD : ###"));
    // The empty export password is listed with nothing after the colon.
    EXPECT_TRUE(logLines().contains("CSV\\CSV_EXP_PWD : "));
    // The set password text never reaches the log.
    EXPECT_FALSE(readBytes(m_logger.currentFile()).contains("pw\n"));
}

TEST_F(Configuration, FileIsPrivateWhenMadeAndKeepsItsModeOnEverySave) {
    // Nothing taken away by the umask: the modes below are the program's own.
    struct NoUmask {
        // Restored on scope exit, whether or not an expectation fails.
        mode_t previous = ::umask(0);
        ~NoUmask() { ::umask(previous); }
    } noUmask;
    // Returns the permission bits, or -1 when the file cannot be stat'ed.
    auto modeOf = [&]() {
        struct stat status {};
        return ::stat(QFile::encodeName(m_path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
    };
    // The default file is created with mode 0600, a file saved again keeps it, and a save where no
    // file stands creates it with 0600.
    EXPECT_TRUE(m_config.ReadConfig());
    EXPECT_EQ(modeOf(), 0600) << "default file";
    m_config.setItem("SOURCE\\DB_CONN_PASSWORD", "changed");
    EXPECT_TRUE(m_config.SaveConfig());
    EXPECT_EQ(modeOf(), 0600) << "saved again";

    ASSERT_TRUE(QFile::remove(m_path));
    EXPECT_TRUE(m_config.SaveConfig());
    EXPECT_EQ(modeOf(), 0600) << "saved where no file was";

    // A mode the owner set on purpose is not overridden by a save.
    ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0640), 0);
    // Because a save replaces the file, the new file must take over the mode the old one had, here
    // 0640.
    EXPECT_TRUE(m_config.SaveConfig());
    EXPECT_EQ(modeOf(), 0640) << "owner's choice";
}

TEST_F(Configuration, WorksWithoutALogger) {
    // No log handler is set: the read that creates the default file and the dump both run without
    // one.
    ConfigStore config;
    config.setPath(m_path);
    config.DefineTree("A\\B", "1");
    EXPECT_TRUE(config.ReadConfig());
    config.dumpConfiguration();
    EXPECT_TRUE(QFileInfo(m_path).isFile());
}

// A file past a bound is refused before it is parsed, with a line that names
// the bound, and the table keeps its values.
TEST_F(Configuration, AFileBeyondTheBoundsIsRefusedWithALineNamingTheBound) {
    QByteArray nested;
    // 40 nested elements inside data, which sits at depth 2, reach depth 42, past the bound of 32.
    for (int i = 0; i < 40; ++i)
        nested += "<n>";
    for (int i = 0; i < 40; ++i)
        nested += "</n>";
    QByteArray many;
    // 100001 elements, one more than the bound of 100000.
    for (int i = 0; i < 100001; ++i)
        many += "<a/>";
    // Any entity declaration is refused, not only expanding ones.
    const QByteArray entities =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE qorconfigurationxml [\n"
        "<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n"
        "<qorconfigurationxml><spec version=\"1\"/><data>&b;</data></qorconfigurationxml>\n";
    // A 4 MiB comment alone already reaches 4194304 bytes, so with the wrapper the file exceeds
    // the bound.
    const QByteArray large = fileWithData("").toUtf8() + "<!--" + QByteArray(4 * 1024 * 1024, 'x') + "-->";
    const struct {
        const char* name;
        QByteArray content;
        QString line;
    } rows[] = {
        {"larger than 4 MiB", large,
         "The configuration file is " + QString::number(large.size()) +
             " bytes long, more than the 4194304 bytes a configuration may have"},
        {"nested too deep", fileWithData(QString::fromLatin1(nested)).toUtf8(),
         "The configuration file nests elements more than 32 deep"},
        {"too many elements", fileWithData(QString::fromLatin1(many)).toUtf8(),
         "The configuration file holds more than 100000 elements"},
        {"entities", entities, "The configuration file declares entities, which a configuration never holds"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeBytes(m_path, row.content);
        ConfigStore config;
        setUp(config);
        config.setItem("OPTIONS\\LOG_VERBOSITY", "4");
        // At verbosity 0 both lines still appear, so these lines are not gated; no dashed detail
        // block is written.
        m_logger.setVerbosity(0);
        const qsizetype before = logLines().size();
        EXPECT_FALSE(config.ReadConfig());
        const QStringList lines = logLines().mid(before);
        // The bound line ends with ": " and the file path, followed by the LoadXML failure line.
        EXPECT_EQ(lines, QStringList({row.line + ": " + m_path,
                                      "LoadXML() failed in QORConfiguration.ReadConfig()."}));
        EXPECT_EQ(config.item("OPTIONS\\LOG_VERBOSITY"), "4");
    }
}

// Encrypted data meets the bounds a plain file meets once it is decrypted:
// a key nested past the depth bound is refused with the same line, counted
// from where the data stands in the file, and the table keeps its values.
TEST_F(Configuration, EncryptedDataBeyondTheBoundsIsRefusedWithTheSameLine) {
    // The data element stands at depth 2; a key of n parts reaches 2 + n.
    const auto keyOfParts = [](int parts) {
        // keyOfParts(3) gives "N0\N1\N2".
        QStringList names;
        for (int i = 0; i < parts; ++i)
            names << "N" + QString::number(i);
        return names.join("\\");
    };
    // 30 parts reach depth 32 and are read; 31 parts reach 33 and are refused.
    const struct {
        const char* name;
        int parts;
        QStringList lines;
    } rows[] = {
        {"at the bound", 30, {}},
        {"one past the bound",
         31,
         {"The configuration file nests elements more than 32 deep: " + m_path,
          "ValidateXMLFormat failed in QORConfiguration.ReadConfig()."}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString deepKey = keyOfParts(row.parts);
        // The writer must define the deep key so that the save writes it.
        ConfigStore writer;
        setUp(writer);
        writer.DefineTree(deepKey, "deep");
        writer.setEncryptData(true);
        ASSERT_TRUE(writer.SaveConfig());
        ASSERT_FALSE(readBytes(m_path).contains("<N0>")) << "the keys are encrypted";

        ConfigStore reader;
        setUp(reader);
        // The reader defines the same key with another default so the test can tell a read value
        // from a kept one.
        reader.DefineTree(deepKey, "default");
        reader.setItem("OPTIONS\\LOG_VERBOSITY", "4");
        const qsizetype before = logLines().size();
        // After decryption the depth check fails in validation, hence the ValidateXMLFormat line
        // rather than LoadXML.
        EXPECT_EQ(reader.ReadConfig(), row.lines.isEmpty());
        EXPECT_EQ(logLines().mid(before), row.lines);
        // On success the file's values replace the reader's, including the writer's LOG_VERBOSITY
        // default of 0; on refusal the reader's own values stay.
        EXPECT_EQ(reader.item(deepKey), row.lines.isEmpty() ? "deep" : "default");
        EXPECT_EQ(reader.item("OPTIONS\\LOG_VERBOSITY"), row.lines.isEmpty() ? "0" : "4");
    }
}
