// The startup sequence, run in this process against a fresh home folder.
#include "app/Program.h"
#include "app/ProgramText.h"
#include "core/AppInfo.h"
#include "core/ConfigStore.h"
#include "core/SecretKeys.h"
#include "core/Services.h"
#include "core/TextLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include "support/FileModeTools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Log lines without their "hh:mm:ss : " time stamps.
QStringList logLines(const QString& path) {
    QStringList lines;
    for (const QString& line : readFile(path).split('\n', Qt::SkipEmptyParts))
        lines << line.mid(11);
    return lines;
}

void writeConfig(const QString& home, const QString& optionsXml) {
    QFile file(home + "/limsbridge.xml");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream(&file)
        << "<qorconfigurationxml><spec version=\"1\" encrypted=\"False\">x</spec><data><OPTIONS>"
        << optionsXml << "</OPTIONS>"
        << "</data></qorconfigurationxml>";
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        App::setPath(m_home.path());
    }
    void TearDown() override {
        m_program.shutdown();
        App::setPath(QString());
    }

    QString home() const { return m_home.path(); }

    QStringList runService(const QString& commandLine = "NTSERVICE") {
        // Two starts within one second would share a log file name.
        QDir(home() + "/log").removeRecursively();
        m_started = m_program.start(commandLine);
        return logLines(logger().currentFile());
    }
    bool started() const { return m_started; }
    // The services of the last start.
    TextLogger& logger() { return m_program.services()->logger(); }
    ConfigStore& config() { return m_program.services()->config(); }

    Program m_program;

private:
    QTemporaryDir m_home;
    bool m_started = false;
};

} // namespace

TEST(StartupCommandLine, OnlyTheWholeWordSelectsServiceMode) {
    struct Row {
        const char* commandLine;
        bool service;
    };
    const Row rows[] = {
        {"NTSERVICE", true},    {"ntservice", true},   {"NtService", true}, {" ntservice", false},
        {"NTSERVICE x", false}, {"NTSERVICE ", false}, {"", false},         {"-NTSERVICE", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsServiceCommandLine(row.commandLine), row.service) << '"' << row.commandLine << '"';
}

TEST(StartupCaption, InteractiveCaptionNamesProductAndVersion) {
    EXPECT_TRUE(InteractiveCaption().startsWith("K52907 LIMS Interface v"));
    EXPECT_TRUE(InteractiveCaption().endsWith(" - Interactive Mode"));
}

TEST_F(Startup, FirstStartWritesEveryKeyAndTheBanner) {
    const QStringList lines = runService();
    ASSERT_TRUE(started());

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(readFile(home() + "/limsbridge.xml")));
    const QDomElement data = doc.documentElement().firstChildElement("data");
    auto valueOf = [&](const QString& key) {
        QDomElement e = data;
        for (const QString& part : key.split('\\')) {
            e = e.firstChildElement(part);
            if (e.isNull())
                return QStringLiteral("<missing>");
        }
        return e.text();
    };
    EXPECT_EQ(valueOf("OPTIONS\\KEEP_LOGS_FOR"), "30");
    EXPECT_EQ(valueOf("OPTIONS\\INSTANCE_SERVICE_NAME"), "LIMS Bridge");
    EXPECT_EQ(valueOf("ZURIVARU\\ZURIVARU_CONNECTION_DATASOURCE"), "localhost\\qorsql");
    EXPECT_EQ(valueOf("CSV\\CSV_EXP_PLANT_ID"), "");
    EXPECT_EQ(valueOf("TARGET\\AINFO\\MAP512\\SOURCEID"), "");
    EXPECT_EQ(valueOf("TARGET\\AINFO\\MAP512\\ENABLED"), "FALSE");
    EXPECT_EQ(valueOf("TARGET\\UNITCONVERT\\UNIT4\\FROMUNIT"), QString::fromUtf8("\u00B5g/l"));
    EXPECT_EQ(valueOf("TARGET\\UNITCONVERT\\UNIT100\\FACTOR"), "1");
    EXPECT_EQ(valueOf("TARGET\\COMMENTWRITER\\ENABLED"), "TRUE");
    EXPECT_EQ(valueOf("K52907\\TEMPLATE1\\SAMPLETYPE"), "True");
    EXPECT_EQ(valueOf("K52907\\TEMPLATE3\\DB_CONN_OLE_DB_PROVIDER"), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d-\\d{4} 00:00:00$")
                    .match(valueOf("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"))
                    .hasMatch());

    const QString logName = QFileInfo(logger().currentFile()).fileName();
    EXPECT_TRUE(QRegularExpression("^\\d\\d_\\d\\d_\\d{4}__\\d\\d_\\d\\d_\\d\\d_ntservice\\.log$")
                    .match(logName)
                    .hasMatch())
        << logName.toStdString();
    EXPECT_EQ(QFileInfo(logger().currentFile()).absolutePath(), home() + "/log");
    EXPECT_EQ(readFile(home() + "/limsbridge.log_handle"), logger().currentFile() + "\n");

    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], "LIMS Interface");
    EXPECT_TRUE(lines[1].startsWith("LIMS Bridge version 1.0.0 (Build ")) << lines[1].toStdString();
    EXPECT_TRUE(QRegularExpression("^Build Numbers : .+ \\(Application\\)  65 \\(Type\\) 149 \\(Platform\\)$")
                    .match(lines[2])
                    .hasMatch())
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], "ID: 52907");
    EXPECT_TRUE(lines[4].startsWith("Running on ")) << lines[4].toStdString();
    EXPECT_TRUE(lines.contains("Default configuration file successfully created."));
}

TEST_F(Startup, VerbosityAndRetentionAreClampedAndWrittenBack) {
    struct Row {
        const char* verbosity;
        const char* keep;
        const char* storedVerbosity;
        const char* storedKeep;
    };
    const Row rows[] = {
        {"12", "3", "9", "7"},    {"-3", "5000", "0", "1000"},         {"abc", "", "0", "30"},
        {"2.5", "7.5", "2", "8"}, {"99999999", "-99999999", "9", "7"},
    };
    for (const Row& row : rows) {
        // An hourly run at minute 60 is never due at start: the scheduler's first
        // tick would re-read the file and apply the verbosity unclamped.
        writeConfig(home(), QString("<LOG_VERBOSITY>%1</LOG_VERBOSITY><KEEP_LOGS_FOR>%2</KEEP_LOGS_FOR>"
                                    "<AUTOMATED_IMPORT><SCHEDULE><HOURLY>YES</HOURLY>"
                                    "<HOURLY_MINUTE>60</HOURLY_MINUTE></SCHEDULE></AUTOMATED_IMPORT>")
                                .arg(row.verbosity, row.keep));
        const QStringList lines = runService();
        ASSERT_TRUE(started());
        EXPECT_EQ(config().item("OPTIONS\\LOG_VERBOSITY"), row.storedVerbosity) << row.verbosity;
        EXPECT_EQ(config().item("OPTIONS\\KEEP_LOGS_FOR"), row.storedKeep) << row.keep;
        EXPECT_EQ(logger().Verbosity(), QString(row.storedVerbosity).toInt());
        EXPECT_TRUE(config().ChangeWasMade());
        const QString retention = QString("Logs in '%1' will be removed after they are older than %2 days.")
                                      .arg((home() + "/log").toUpper(), row.storedKeep);
        EXPECT_TRUE(lines.contains(retention)) << retention.toStdString();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
            return l.startsWith(
                QString("[Log Verbosity is set to %1, Log Date is ").arg(row.storedVerbosity));
        }));
        m_program.shutdown();
    }
}

TEST_F(Startup, DiagnosticLinesAndDumpOnlyFromVerbosityTwo) {
    for (const char* verbosity : {"1", "2"}) {
        writeConfig(home(), QString("<LOG_VERBOSITY>%1</LOG_VERBOSITY>").arg(verbosity));
        const QStringList lines = runService();
        const bool expected = QString(verbosity) == "2";
        EXPECT_EQ(lines.contains("PATH=" + home()), expected) << verbosity;
        EXPECT_EQ(lines.contains("EXENAME=limsbridge"), expected);
        EXPECT_EQ(lines.contains("COMMAND=NTSERVICE"), expected);
        EXPECT_EQ(lines.contains("TASK_UNATTENTED_APP=True"), expected);
        EXPECT_EQ(lines.contains("HELPFILE=" + home() + "/help"), expected);
        EXPECT_EQ(lines.contains("Configuration Settings :"), expected);
        EXPECT_EQ(lines.contains("OPTIONS\\LOG_VERBOSITY : 2"), expected);
        EXPECT_EQ(lines[0], "LIMS Interface");
        m_program.shutdown();
    }
}

TEST_F(Startup, EncryptionSwitchIgnoresCaseButCsvSwitchesDoNot) {
    QFile file(home() + "/limsbridge.xml");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QTextStream(&file)
        << "<qorconfigurationxml><spec version=\"1\" encrypted=\"False\">x</spec><data>"
        << "<OPTIONS><ENCRYPT_PROTECT_CONFIG>yes</ENCRYPT_PROTECT_CONFIG></OPTIONS>"
        << "<CSV><CSV_OUTPUT>yes</CSV_OUTPUT><CSV_INPUT>YES</CSV_INPUT><CSV_OUT_PATH>/tmp/out</CSV_OUT_PATH>"
        << "</CSV></data></qorconfigurationxml>";
    file.close();
    runService();
    EXPECT_TRUE(config().EncryptData());
    const CsvSettings& csv = m_program.services()->csv();
    EXPECT_FALSE(csv.CsvOutputEnabled);
    EXPECT_TRUE(csv.CsvInputEnabled);
    EXPECT_EQ(csv.CsvOutPath, "/tmp/out");
}

TEST_F(Startup, UnreadableConfigurationEndsWithoutTouchingTheFile) {
    const char* broken[] = {
        "<qorconfigurationxml><spec version=\"1\"",
        "<QORConfigurationXML><spec version=\"1\" encrypted=\"False\"/><data/></QORConfigurationXML>",
        "<qorconfigurationxml><spec version=\"2\" encrypted=\"False\"/><data/></qorconfigurationxml>",
    };
    for (const char* content : broken) {
        QFile file(home() + "/limsbridge.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        const QStringList lines = runService();
        EXPECT_FALSE(started()) << content;
        EXPECT_TRUE(lines.contains("PROMPT= Unable to read configuration at " + home() + "/limsbridge.xml"))
            << content;
        EXPECT_TRUE(lines.contains("BUTTONS= 48"));
        EXPECT_TRUE(lines.contains("TITLE= Unable to start LIMS Bridge"));
        EXPECT_EQ(readFile(home() + "/limsbridge.xml"), QString::fromUtf8(content));
        m_program.shutdown();
    }
}

TEST_F(Startup, ConfigurationDumpShowsNoSecret) {
    writeConfig(home(),
                "<LOG_VERBOSITY>9</LOG_VERBOSITY><PASSWORD_PROTECT_CONFIG>YES</PASSWORD_PROTECT_CONFIG>"
                "<PASSWORD_PROTECT_CONFIG_PASSWORD>Protect-7781</PASSWORD_PROTECT_CONFIG_PASSWORD>"
                "</OPTIONS><K52907><DB_CONN_USERNAME>reader</DB_CONN_USERNAME>"
                "<DB_CONN_PASSWORD>Source-4412</DB_CONN_PASSWORD></K52907>"
                "<CSV><CSV_EXP_PWD>Cloud-9903</CSV_EXP_PWD>"
                "<CSV_EXP_PROXY>http://op:Proxy-5520@proxy:3128</CSV_EXP_PROXY></CSV><OPTIONS>");
    const QStringList lines = runService();
    ASSERT_TRUE(started());
    const QString text = readFile(logger().currentFile());
    for (const char* secret : {"Protect-7781", "Source-4412", "Cloud-9903", "Proxy-5520", "kljbvchx"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(secret))) << secret;
    for (const char* line :
         {"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD : ###", "K52907\\DB_CONN_PASSWORD : ###",
          "K52907\\TEMPLATE1\\DB_CONN_PASSWORD : ###",
          "K52907\\TEMPLATE3\\DB_CONN_PASSWORD : ", "CSV\\CSV_EXP_PWD : ###", "CSV\\CSV_EXP_PROXY : ###",
          "OPTIONS\\PASSWORD_PROTECT_CONFIG : YES", "K52907\\DB_CONN_USERNAME : reader"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
}

TEST_F(Startup, SecretsOfTheWholeKeyCatalogueAreExactlyThePasswords) {
    runService();
    ASSERT_TRUE(started());
    QStringList secret;
    for (const QString& key : config().keys()) {
        if (IsSecretKey(key))
            secret << key;
    }
    secret.sort();
    EXPECT_EQ(
        secret,
        QStringList({"CSV\\CSV_EXP_PROXY", "CSV\\CSV_EXP_PWD", "K52907\\DB_CONN_PASSWORD",
                     "K52907\\TEMPLATE1\\DB_CONN_PASSWORD", "K52907\\TEMPLATE2\\DB_CONN_PASSWORD",
                     "K52907\\TEMPLATE3\\DB_CONN_PASSWORD", "OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD"}))
        << secret.join(", ").toStdString();
    EXPECT_GT(config().keys().size(), 1000);
}

TEST_F(Startup, NewFilesAreClosedToOtherUsersWhateverTheUmask) {
    ScopedUmask mask(0);
    runService();
    ASSERT_TRUE(started());
    EXPECT_EQ(modeOf(home() + "/limsbridge.xml"), 0600);
    EXPECT_EQ(modeOf(home() + "/log"), 0750);
    EXPECT_EQ(modeOf(logger().currentFile()), 0640);
    // The service's handle names its log; nobody else may point it elsewhere.
    EXPECT_EQ(modeOf(home() + "/limsbridge.log_handle"), 0640);
    config().setItem("CSV\\CSV_EXP_USER", "someone");
    ASSERT_TRUE(config().SaveConfig());
    EXPECT_EQ(modeOf(home() + "/limsbridge.xml"), 0600);
}

// An installed home is shared by the service user and the operators of its
// group: its folder is set-group-id, and a start leaves nothing for others.
TEST_F(Startup, InASharedHomeTheGroupKeepsItsFilesAndWhatOthersCouldReadIsClosed) {
    ASSERT_EQ(::chmod(QFile::encodeName(home()).constData(), 02770), 0);
    // What an earlier version left: an open log folder, a readable old log
    // (at verbosity 9 it may hold passwords) and open secret files.
    ASSERT_TRUE(QDir().mkdir(home() + "/log"));
    ASSERT_EQ(::chmod(QFile::encodeName(home() + "/log").constData(), 0755), 0);
    const QString oldLog = home() + "/log/01_02_2025__03_04_05_ntservice.log";
    for (const QString& path : {oldLog, home() + "/tzpo.pzt"}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\n");
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    }
    ScopedUmask mask(022);
    ASSERT_TRUE(m_program.start("NTSERVICE"));
    EXPECT_EQ(modeOf(home() + "/limsbridge.xml"), 0660);
    EXPECT_EQ(modeOf(home() + "/tzpo.pzt"), 0660);
    EXPECT_EQ(modeOf(home() + "/log"), 02770);
    EXPECT_EQ(modeOf(oldLog), 0640);
    EXPECT_EQ(modeOf(logger().currentFile()), 0640);
    EXPECT_EQ(modeOf(home() + "/limsbridge.log_handle"), 0640);
    EXPECT_EQ(modeOf(home() + "/limsbridge_ntservice.lock") & 07, 0);
    config().setItem("CSV\\CSV_EXP_USER", "someone");
    ASSERT_TRUE(config().SaveConfig());
    EXPECT_EQ(modeOf(home() + "/limsbridge.xml"), 0660);
}

TEST(StartupFileModes, ReadableSecretFilesAreNamedAtStart) {
    struct Row {
        const char* name;
        int configMode;
        int homePasswordMode;   // -1: no file
        int parentPasswordMode; // -1: no file
        QStringList warned;     // relative to the parent folder
    };
    const Row rows[] = {
        {"all private", 0600, 0600, 0600, {}},
        {"configuration 0644", 0644, -1, -1, {"home/limsbridge.xml"}},
        {"password files readable", 0600, 0640, 0604, {"tzpo.pzt", "home/tzpo.pzt"}},
        {"everything open", 0666, 0644, -1, {"home/limsbridge.xml", "home/tzpo.pzt"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir parent;
        ASSERT_TRUE(parent.isValid());
        const QString home = parent.path() + "/home";
        ASSERT_TRUE(QDir().mkdir(home));
        App::setPath(home);
        writeConfig(home, "");
        auto place = [&](const QString& path, int mode) {
            if (mode < 0)
                return;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.close();
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        };
        ASSERT_EQ(::chmod(QFile::encodeName(home + "/limsbridge.xml").constData(), mode_t(row.configMode)),
                  0);
        place(home + "/tzpo.pzt", row.homePasswordMode);
        place(parent.path() + "/tzpo.pzt", row.parentPasswordMode);
        Program program;
        const bool ran = program.start("NTSERVICE");
        const QStringList lines = logLines(program.services()->logger().currentFile());
        program.shutdown();
        App::setPath(QString());
        EXPECT_TRUE(ran);

        QStringList warned;
        for (const QString& line : lines) {
            if (line.startsWith("WARNING: "))
                warned << line.mid(9).section(' ', 0, 0).mid(parent.path().size() + 1);
        }
        EXPECT_EQ(warned, row.warned) << lines.join('\n').toStdString();
        for (const QString& line : lines) {
            if (line.startsWith("WARNING: ")) {
                EXPECT_TRUE(line.endsWith("chmod 600 " + line.mid(9).section(' ', 0, 0)))
                    << line.toStdString();
            }
        }
    }
}
