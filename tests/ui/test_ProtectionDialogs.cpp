// The protection dialogs offscreen: the super-user login against the USER
// table of the substitute plant database (both dialects), the configuration
// password and its change, and a protected save through the installed dialogs.
#include "UiTestSupport.h"
#include "core/ConfigPasswordPrompt.h"
#include "core/ConfigStore.h"
#include "core/SaveConfiguration.h"
#include "import/ImportWorkflows.h"
#include "platform/DbConnection.h"
#include "support/plantdb/PlantDbEnvironment.h"
#include "ui/ChangeConfigPasswordDialog.h"
#include "ui/ConfigPasswordDialog.h"
#include "ui/ProtectionDialogs.h"
#include "ui/SuperUserLoginDialog.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// These exact refusal texts are what the presenter is expected to record. Rows compare whole
// prompts, not parts of them.
const QString kDenied = "Access Denied - Invalid Username or Password";
const QString kNoRights = "Access Denied - You need to have Super User priviledges";

// The stored form of a password: two filler characters, the password reversed
// with each character's code lowered by 27 + its position, three filler characters.
QString encodeStoredPassword(const QString& password) {
    QString scrambled;
    // k counts down from the length, so the characters come out reversed. Each one is lowered by
    // 27 plus its own 1-based position in the original password.
    for (qsizetype k = password.size(); k >= 1; --k)
        scrambled.append(QChar(password.at(k - 1).unicode() - 27 - int(k)));
    return "#~" + scrambled + "!@?";
}

// ASSERT_NE inside a void helper returns only from the helper. The failure is recorded, but the
// caller goes on without the text having been set.
void setText(QWidget& dialog, const char* name, const QString& text) {
    auto* edit = dialog.findChild<QLineEdit*>(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
}

// QPushButton::click emits the button's signals at once, so the dialog's handling has run before
// the next line.
void click(QWidget* dialog, const char* name) {
    auto* button = dialog->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

} // namespace

// Stored text under five characters gives nullopt; exactly five, two fillers and three fillers,
// gives an empty password. The "one character" row decodes as 'A' - 28 + 27 + 1 = 'A'. With
// QChar(250), adding back the same 28 gives 278, past one byte, so it is refused.
TEST(DecodeStoredPassword, Table) {
    struct Row {
        const char* name;
        QString stored;
        std::optional<QString> decoded;
    };
    const Row rows[] = {
        {"a password made by the encoder", encodeStoredPassword("Secret1"), QString("Secret1")},
        {"lower and upper case kept", encodeStoredPassword("aBcDe"), QString("aBcDe")},
        {"the fillers are ignored, whatever they hold", "zz" + encodeStoredPassword("pw9").mid(2),
         QString("pw9")},
        {"five characters: an empty password", "QXZQX", QString()},
        {"one character between the fillers", QString("QX") + QChar('A' - 28) + "ZQX", QString("A")},
        {"four characters are too short", "QZQX", std::nullopt},
        {"nothing stored", "", std::nullopt},
        {"a code beyond one byte", QString("QX") + QChar(250) + "ZQX", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SuperUserLoginDialog::DecodeStoredPassword(row.stored), row.decoded);
    }
}

// Parameterised by dialect number; the name generator at the instantiation calls 1 Oracle and 2
// SqlServer.
class SuperUserLoginTest : public ::testing::TestWithParam<int> {};

TEST_P(SuperUserLoginTest, CredentialsAgainstTheUserTable) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    env.services().setWindowsAllowed(true);
    PlantDb& plant = env.plant();
    // Values go in through PlantDb::literal. The ASSERT inside the lambda returns only from the
    // lambda, so a failed insert is reported but the test continues.
    auto addRow = [&plant](const QString& name, const QString& stored, const QString& type) {
        ASSERT_TRUE(
            plant.exec(QString("INSERT INTO qorroot.\"USER\" (username, password, usertype) "
                               "VALUES (%1, %2, %3)")
                           .arg(PlantDb::literal(name), PlantDb::literal(stored), PlantDb::literal(type))))
            << plant.lastError().toStdString();
    };
    // ALICE is the only super user who can log in. BOB's type differs only in letter case, CAROL
    // is an ordinary user, SHORT's stored text is too short to decode and EMPTY's decodes to an
    // empty password.
    addRow("ALICE", encodeStoredPassword("Secret1"), "Super");
    addRow("BOB", encodeStoredPassword("Secret1"), "super");
    addRow("CAROL", encodeStoredPassword("Secret1"), "User");
    addRow("SHORT", "QZQX", "Super");
    addRow("EMPTY", "QXZQX", "Super");

    struct Row {
        const char* name;
        QString userName;
        QString password;
        bool accepted;
        QStringList boxes;
    };
    // The second row is accepted with a blank-padded, lower-case name and a password in upper case
    // with a trailing blank. SHORT is refused without any box, while every other refusal shows
    // exactly one.
    const Row rows[] = {
        {"the right credentials", "ALICE", "Secret1", true, {}},
        {"the password in any letter case, the name trimmed and in any case",
         " alice ",
         "SECRET1 ",
         true,
         {}},
        {"a wrong password", "ALICE", "Secret2", false, {kDenied}},
        {"an unknown user", "NOBODY", "Secret1", false, {kDenied}},
        {"super in lower case lacks the rights", "BOB", "secret1", false, {kNoRights}},
        {"an ordinary user", "CAROL", "Secret1", false, {kNoRights}},
        {"a stored text under five characters never logs in", "SHORT", "x", false, {}},
        {"no name", "", "Secret1", false, {kDenied}},
        {"no password, even for an empty stored one", "EMPTY", "", false, {kDenied}},
        {"a quote in the name cannot change the statement", "X' OR '1'='1", "Secret1", false, {kDenied}},
        {"a quoted name finds no user", "ALICE'", "Secret1", false, {kDenied}},
    };
    // One root connection serves every row. The dialog only gets a raw pointer through Con, and
    // root keeps ownership and outlives each dialog made in the loop.
    std::unique_ptr<DbConnection> root = OpenRootConnectionWithMessages(env.services(), env.config());
    ASSERT_NE(root, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new presenter per row starts with no prompts, so each row sees only its own boxes.
        RecordingPresenter presenter(env.services());
        SuperUserLoginDialog dialog(env.services());
        dialog.Con = root.get();
        setText(dialog, "username", row.userName);
        setText(dialog, "password", row.password);
        // ValidateSuperUser is called directly on the fields, without the dialog ever being shown.
        EXPECT_EQ(dialog.ValidateSuperUser(), row.accepted);
        EXPECT_EQ(presenter.prompts(), row.boxes);
    }
}

TEST_P(SuperUserLoginTest, TheInstalledLoginAnswersTheImport) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    env.services().setWindowsAllowed(true);
    ASSERT_TRUE(env.plant().addUser("ALICE", "Secret1"));
    std::unique_ptr<DbConnection> root = OpenRootConnectionWithMessages(env.services(), env.config());
    ASSERT_NE(root, nullptr);
    RecordingPresenter presenter(env.services());
    // ProtectionDialogs shows the login as a modal window. WhenModal's callback acts on that
    // window once it is up, while askCredentials waits.
    ProtectionDialogs dialogs(env.services(), nullptr);

    // A wrong password keeps the window open; the right one ends it.
    WhenModal([](QWidget* modal) {
        setText(*modal, "username", "alice");
        setText(*modal, "password", "wrong");
        click(modal, "btnOK");
        EXPECT_TRUE(modal->isVisible());
        setText(*modal, "password", "secret1");
        click(modal, "btnOK");
    });
    QString userName;
    // The user name comes back as typed, lower case included, and the one wrong attempt left a
    // single refusal box.
    EXPECT_TRUE(dialogs.askCredentials(*root, userName));
    EXPECT_EQ(userName, "alice");
    EXPECT_EQ(presenter.prompts(), QStringList{kDenied});

    // Closed by its frame, with valid credentials typed: a cancel.
    WhenModal([](QWidget* modal) {
        setText(*modal, "username", "ALICE");
        setText(*modal, "password", "Secret1");
        modal->close();
    });
    // Closing by the frame counts as a cancel even though the credentials typed would have been
    // accepted.
    EXPECT_FALSE(dialogs.askCredentials(*root, userName));
}

INSTANTIATE_TEST_SUITE_P(Dialects, SuperUserLoginTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Oracle" : "SqlServer"; });

class ConfigPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        LB_REQUIRE_PG();
        // Every test of this fixture runs on dialect 2 only.
        m_env = std::make_unique<PlantDbEnvironment>(2);
        services().setWindowsAllowed(true);
    }
    Services& services() { return m_env->services(); }

    std::unique_ptr<PlantDbEnvironment> m_env;
};

// Unlike the super-user login, the configuration password is neither trimmed nor changed in case.
// A blank on either side is refused.
TEST_F(ConfigPasswordTest, AskDialogTakesOnlyTheExactPassword) {
    struct Row {
        const char* name;
        QString typed;
        bool accepted;
    };
    const Row rows[] = {
        {"the default password", "58203", true},
        {"a leading blank", " 58203", false},
        {"a trailing blank", "58203 ", false},
        {"another password", "58204", false},
        {"nothing", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingPresenter presenter(services());
        ConfigPasswordDialog dialog(services());
        // The dialog is shown so that isVisible tells whether OK accepted it: an accepted dialog
        // is hidden, a refused one stays up.
        dialog.show();
        setText(dialog, "pOld", row.typed);
        click(&dialog, "btnOK");
        EXPECT_EQ(dialog.isVisible(), !row.accepted);
        EXPECT_EQ(dialog.CancelPressed, false);
        const QStringList expected =
            row.accepted ? QStringList{} : QStringList{"Provided Current Password is invalid"};
        EXPECT_EQ(presenter.prompts(), expected);
        if (!row.accepted) {
            EXPECT_EQ(presenter.boxes.at(0).title, "Invalid Password");
        }
    }
}

// The checks run in a fixed order. First the current password, matched in exact case, then whether
// the two new ones match, then a length of at least five. So "x", "abcd", "abce" is refused for
// the current password, and "ab", "abc" for the mismatch rather than the length.
TEST_F(ConfigPasswordTest, ChangeDialogChecksInOrder) {
    m_env->config().setItem("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD", "Alpha1");
    struct Row {
        const char* name;
        QString current, new1, new2;
        QString refusal; // empty: accepted
    };
    const Row rows[] = {
        {"five characters are accepted", "Alpha1", "abcde", "abcde", {}},
        {"four characters are refused", "Alpha1", "abcd", "abcd",
         "Password must be at least 5 characters long."},
        {"the current password in another case", "alpha1", "abcde", "abcde",
         "Provided Current Password is invalid"},
        {"the wrong current password comes first", "x", "abcd", "abce",
         "Provided Current Password is invalid"},
        {"the two new ones differ", "Alpha1", "abcdef", "abcdeF", "New passwords do not match."},
        {"a mismatch before the length", "Alpha1", "ab", "abc", "New passwords do not match."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingPresenter presenter(services());
        ChangeConfigPasswordDialog dialog(services());
        dialog.show();
        setText(dialog, "pOld", row.current);
        setText(dialog, "pNew1", row.new1);
        setText(dialog, "pnew2", row.new2);
        click(&dialog, "btnOK");
        EXPECT_EQ(dialog.isVisible(), !row.refusal.isEmpty());
        EXPECT_FALSE(dialog.CancelPressed);
        if (row.refusal.isEmpty()) {
            EXPECT_TRUE(presenter.boxes.empty());
            EXPECT_EQ(dialog.newPassword(), row.new1);
        } else {
            ASSERT_EQ(presenter.prompts(), QStringList{row.refusal});
            EXPECT_EQ(presenter.boxes.at(0).title, "Unable to change password");
        }
        // The dialog itself stores nothing.
        EXPECT_EQ(m_env->config().item("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD"), "Alpha1");
    }
}

// Either way out counts as a cancel even with the right password typed. exec blocks until the
// WhenModal callback has acted on the modal dialog.
TEST_F(ConfigPasswordTest, EveryWayOutButTheRightPasswordIsACancel) {
    struct Row {
        const char* name;
        std::function<void(QWidget*)> act;
    };
    const Row rows[] = {
        {"the Cancel button", [](QWidget* modal) { click(modal, "btnCancel"); }},
        {"the frame's close box", [](QWidget* modal) { modal->close(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            // Each dialog is made and destroyed in its own block, so no row sees another's dialog.
            ConfigPasswordDialog ask(services());
            WhenModal([&row](QWidget* modal) {
                setText(*modal, "pOld", "58203");
                row.act(modal);
            });
            ask.exec();
            EXPECT_TRUE(ask.CancelPressed);
        }
        {
            ChangeConfigPasswordDialog change(services());
            WhenModal([&row](QWidget* modal) {
                setText(*modal, "pOld", "58203");
                setText(*modal, "pNew1", "abcdef");
                setText(*modal, "pnew2", "abcdef");
                row.act(modal);
            });
            change.exec();
            EXPECT_TRUE(change.CancelPressed);
        }
    }
}

// A first save with protection off writes the baseline file. Protection is then switched on and
// the verbosity changed, so each row has a change to save. The right-password row comes last, so
// every row before it compares the file against the same baseline.
TEST_F(ConfigPasswordTest, ProtectedConfigurationIsSavedOnlyAfterThePassword) {
    ConfigStore& config = m_env->config();
    config.setPath(m_env->home() + "/limsbridge.xml");
    config.setItem("OPTIONS\\PASSWORD_PROTECT_CONFIG", "NO");
    // No password prompt is installed yet, which this save does not need with protection off.
    ASSERT_TRUE(SaveConfigurationIfChanged(services()));
    config.setItem("OPTIONS\\PASSWORD_PROTECT_CONFIG", "YES");

    auto fileBytes = [&config] {
        QFile file(config.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    RecordingPresenter presenter(services());
    ProtectionDialogs dialogs(services(), nullptr);
    // The dialogs answer for the services as the password prompt. The prompt is unset at the end,
    // before dialogs goes out of scope while the environment that owns the services still lives.
    services().setPasswordPrompt(&dialogs);
    config.setItem("OPTIONS\\LOG_VERBOSITY", "3");
    const QByteArray before = fileBytes();
    ASSERT_FALSE(before.isEmpty());

    struct Row {
        const char* name;
        std::function<void(QWidget*)> act;
        bool saved;
    };
    const Row rows[] = {
        {"closed by its frame with the password typed",
         [](QWidget* modal) {
             setText(*modal, "pOld", "58203");
             modal->close();
         },
         false},
        {"cancelled", [](QWidget* modal) { click(modal, "btnCancel"); }, false},
        {"a wrong password, then Cancel",
         [](QWidget* modal) {
             // The wrong password keeps the dialog up with its refusal box, so Cancel is still
             // there to click.
             setText(*modal, "pOld", "5820");
             click(modal, "btnOK");
             click(modal, "btnCancel");
         },
         false},
        {"the right password",
         [](QWidget* modal) {
             setText(*modal, "pOld", "58203");
             click(modal, "btnOK");
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The callback is set before each save, because the save is what brings up the modal
        // password dialog.
        WhenModal(row.act);
        EXPECT_EQ(SaveConfigurationIfChanged(services()), row.saved);
        // The file keeps its baseline bytes exactly when the save was refused.
        EXPECT_EQ(fileBytes() == before, !row.saved);
    }
    services().setPasswordPrompt(nullptr);
}
