// The message-box handler: silent answers and their log lines, presets, and
// the hand-over to an on-screen presenter.
#include "core/Clock.h"
#include "core/MessageBoxHandler.h"
#include "core/MessageBoxPresenter.h"
#include "core/TextLogger.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace limsbridge;

// Readable failure messages for texts and lists of texts.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The log is compared against both framing lines word for word. The full-box test also pins the
// header's 62 '=' signs and the footer's 77 characters, so changing either string means changing
// that test too.
const QString Header = "=============================== SILENT QORMSGBOX ===============================";
const QString Footer = "=============================================================================";

// Log lines without their "hh:mm:ss : " time stamps.
QStringList logLines(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives an empty list, which lets the tests show that nothing was
    // logged.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        result << line.mid(11);
    return result;
}

// Stands in for the on-screen box. It counts calls, keeps every argument of the last one and
// returns the configured answer, so tests can check that the handler passes each parameter through
// unchanged.
class RecordingPresenter : public MessageBoxPresenter {
public:
    int show(const QString& prompt, int buttons, const QString& title, const QString& helpFile,
             int context) override {
        ++calls;
        lastPrompt = prompt;
        lastButtons = buttons;
        lastTitle = title;
        lastHelpFile = helpFile;
        lastContext = context;
        return answer;
    }
    // The default is 5. In the visible-box test, a preset of 6 is set and the style's default is
    // 3, so getting 5 back proves the presenter answered.
    int answer = 5;
    int calls = 0;
    QString lastPrompt;
    int lastButtons = -1;
    QString lastTitle;
    QString lastHelpFile;
    int lastContext = -1;
};

class MsgBox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Fixes the time the logger stamps with, so runs do not depend on the real clock. TearDown
        // clears it again.
        Clock::setFixed(QDateTime(QDate(2022, 4, 22), QTime(10, 0, 0)));
        m_logger.setLogPath(m_dir.path());
        // Tests read the log file right after each box, so the logger is set up with a buffer
        // length of 1.
        m_logger.setBufferLength(1);
        m_logger.setEnabled(true);
        m_handler.setLogHandler(&m_logger);
        // Every test starts silent, meaning boxes are answered and logged without a presenter.
        // Single tests switch this off.
        m_handler.setSilentOperation(true);
    }
    void TearDown() override { Clock::setSource({}); }

    QStringList logged() const { return logLines(m_logger.currentFile()); }
    MessageBoxHandler& handler() { return m_handler; }
    TextLogger& logger() { return m_logger; }

private:
    QTemporaryDir m_dir;
    TextLogger m_logger;
    MessageBoxHandler m_handler;
};

} // namespace

// The low part of buttons picks the style. Adding 256 or 512 picks the second or third button as
// default. Icon values such as 32 or 48 do not change the answer, and when both 256 and 512 are
// set, the second wins. A default past the last button falls back to the first. Example:
// Yes/No/Cancel (3) gives 6 (YES), 3+256 gives 7 (NO), 3+512 gives 2 (CANCEL), and Yes/No+512
// gives 6 again.
TEST(MsgBoxDefaults, EveryStyleAndDefaultButton) {
    struct Row {
        const char* name;
        int buttons;
        int answer;
    };
    const Row rows[] = {
        {"OK", 0, 1},
        {"OK second", 256, 1},
        {"OK third", 512, 1},
        {"OK/Cancel", 1, 1},
        {"OK/Cancel second", 1 + 256, 2},
        {"OK/Cancel third", 1 + 512, 1},
        {"Abort/Retry/Ignore", 2, 3},
        {"Abort/Retry/Ignore second", 2 + 256, 4},
        {"Abort/Retry/Ignore third", 2 + 512, 5},
        {"Yes/No/Cancel", 3, 6},
        {"Yes/No/Cancel second", 3 + 256, 7},
        {"Yes/No/Cancel third", 3 + 512, 2},
        {"Yes/No", 4, 6},
        {"Yes/No second", 4 + 256, 7},
        {"Yes/No third", 4 + 512, 6},
        {"Retry/Cancel", 5, 4},
        {"Retry/Cancel second", 5 + 256, 2},
        {"Retry/Cancel third", 5 + 512, 4},
        {"style 6", 6, 1},
        {"style 6 second", 6 + 256, 1},
        {"style 7 third", 7 + 512, 1},
        {"icons do not matter", 4 + 32 + 256, 7},
        {"exclamation OK", 48, 1},
        {"second wins over third", 3 + 256 + 512, 7},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MessageBoxHandler::DefaultAnswer(row.buttons), row.answer) << row.name;
}

TEST(MsgBoxDefaults, AnswerNames) {
    // The index is the answer number, from 1 (OK) to 7 (NO). Zero and anything outside 0..7 give
    // an empty name.
    const char* names[] = {"", "OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO"};
    for (int answer = 0; answer <= 7; ++answer)
        EXPECT_EQ(MessageBoxHandler::AnswerName(answer), names[answer]) << answer;
    EXPECT_EQ(MessageBoxHandler::AnswerName(8), "");
    EXPECT_EQ(MessageBoxHandler::AnswerName(-1), "");
}

TEST_F(MsgBox, SilentBoxLogsEveryGivenPart) {
    // 4+32+256 is Yes/No with the second button as default, so the silent answer is 7 (NO). The
    // BUTTONS line logs the sum 292 as it was given.
    EXPECT_EQ(handler().QorMsgBox("Delete the file?", 4 + 32 + 256, "Confirm", "help", 12), 7);
    EXPECT_EQ(logged(), QStringList({Header, "PROMPT= Delete the file?", "BUTTONS= 292", "TITLE= Confirm",
                                     "HELPFILE= help", "CONTEXT= 12", "ANSWER= NO", Footer}));
    EXPECT_EQ(Header.count('='), 62);
    EXPECT_EQ(Footer.size(), 77);
}

TEST_F(MsgBox, SilentOkBoxWithoutOptionalParts) {
    // With only a prompt and buttons given, the TITLE, HELPFILE and CONTEXT lines are left out
    // entirely rather than written empty.
    EXPECT_EQ(handler().QorMsgBox("Done.", 0), 1);
    EXPECT_EQ(logged(), QStringList({Header, "PROMPT= Done.", "BUTTONS= 0", "ANSWER= OK", Footer}));
}

TEST_F(MsgBox, EmptyButGivenTitleIsLogged) {
    // An empty but given title still gets a TITLE line, while a null help file gets none. A
    // context of 0 passed explicitly is logged, whereas an omitted one was not.
    EXPECT_EQ(handler().QorMsgBox("Retry?", 5, "", QString(), 0), 4);
    EXPECT_EQ(logged(), QStringList({Header, "PROMPT= Retry?", "BUTTONS= 5", "TITLE= ", "CONTEXT= 0",
                                     "ANSWER= RETRY", Footer}));
}

TEST_F(MsgBox, SilentOkCancelWithSecondDefaultAnswersCancel) {
    EXPECT_EQ(handler().QorMsgBox("Continue?", 1 + 256), 2);
    // Index 3 is the ANSWER line because the title, help file and context were all omitted.
    EXPECT_EQ(logged().value(3), "ANSWER= CANCEL");
}

TEST_F(MsgBox, PresetIsUsedOnceThenCleared) {
    // A preset replaces the default for exactly one box. The next identical call falls back to 7,
    // the second button of Yes/No.
    handler().setAnswer(6);
    EXPECT_EQ(handler().QorMsgBox("Overwrite?", 4 + 256), 6);
    EXPECT_EQ(handler().QorMsgBox("Overwrite?", 4 + 256), 7);
    const QStringList lines = logged();
    // Two boxes of five lines each: header, prompt, buttons, answer and footer.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[3], "ANSWER= YES");
    EXPECT_EQ(lines[8], "ANSWER= NO");
}

TEST_F(MsgBox, PresetZeroAnswersZeroWithEmptyName) {
    handler().setAnswer(0);
    // Zero is a valid preset. It is returned as is and logged with the empty name for 0.
    EXPECT_EQ(handler().QorMsgBox("x", 4), 0);
    EXPECT_EQ(logged().value(3), "ANSWER= ");
}

TEST_F(MsgBox, PresetOutOfRangeIsIgnoredAndCleared) {
    // An out-of-range preset such as 8 or -5 is not used, but it is still cleared, so each call
    // here gets the style's default.
    handler().setAnswer(8);
    EXPECT_EQ(handler().QorMsgBox("x", 4 + 256), 7);
    handler().setAnswer(-5);
    EXPECT_EQ(handler().QorMsgBox("x", 2 + 512), 5);
    handler().setAnswer(7);
    EXPECT_EQ(handler().QorMsgBox("x", 0), 7); // any answer 0..7 is accepted, whatever the style
    EXPECT_EQ(handler().QorMsgBox("x", 0), 1);
}

TEST_F(MsgBox, MissingLoggerReturnsZero) {
    MessageBoxHandler bare;
    bare.setSilentOperation(true);
    // Silent and without a logger, the handler returns 0 instead of the default answer, whatever
    // the style.
    EXPECT_EQ(bare.QorMsgBox("x", 4), 0);
    EXPECT_EQ(bare.QorMsgBox("x", 0), 0);
}

TEST_F(MsgBox, VisibleBoxGoesToThePresenterAndLogsNothing) {
    RecordingPresenter presenter;
    handler().setPresenter(&presenter);
    handler().setSilentOperation(false);
    // The preset is set before a visible box. The presenter's answer wins, and the preset is kept
    // rather than used up.
    handler().setAnswer(6);

    EXPECT_EQ(handler().QorMsgBox("Stop?", 2 + 48, "Import", "help", 7), 5);
    EXPECT_EQ(presenter.calls, 1);
    EXPECT_EQ(presenter.lastPrompt, "Stop?");
    // The combined value 2+48 reaches the presenter unchanged, as 50.
    EXPECT_EQ(presenter.lastButtons, 50);
    EXPECT_EQ(presenter.lastTitle, "Import");
    EXPECT_EQ(presenter.lastHelpFile, "help");
    EXPECT_EQ(presenter.lastContext, 7);

    presenter.answer = 2;
    EXPECT_EQ(handler().QorMsgBox("Go?", 1), 2);
    EXPECT_TRUE(presenter.lastTitle.isEmpty());
    EXPECT_EQ(presenter.lastContext, 0);
    // Visible boxes log nothing, so the logger never opened a file and its current file name stays
    // empty.
    EXPECT_TRUE(logger().currentFile().isEmpty());

    // The preset belongs to the next silent box.
    handler().setSilentOperation(true);
    EXPECT_EQ(handler().QorMsgBox("Go?", 4), 6);
    // The call count is still 2, which shows the silent box did not reach the presenter.
    EXPECT_EQ(presenter.calls, 2);
}

TEST_F(MsgBox, WithoutPresenterTheBoxIsAnsweredAndLoggedAsSilent) {
    // Not silent but with no presenter, the box falls back to silent handling: it is answered 1,
    // the default for 48, and logged in full.
    handler().setSilentOperation(false);
    EXPECT_EQ(handler().QorMsgBox("Unable to read configuration", 48, "Unable to start"), 1);
    EXPECT_EQ(logged(), QStringList({Header, "PROMPT= Unable to read configuration", "BUTTONS= 48",
                                     "TITLE= Unable to start", "ANSWER= OK", Footer}));
}
