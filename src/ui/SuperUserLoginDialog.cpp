/*
 * Asks for a user name and password and checks them against the USER table on the connection the
 * opener places in Con. ValidateSuperUser runs from the OK handler. It accepts only when the name
 * is found, the entered password matches the decoded stored one, and the user type is Super. done
 * records in CancelPressed whether the dialog ended any other way.
 */
#include "ui/SuperUserLoginDialog.h"

#include "core/Services.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "ui/DialogButtonRow.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <exception>

namespace limsbridge {

namespace {

constexpr int kExclamation = 48;
const QString kDenied = QStringLiteral("Access Denied - Invalid Username or Password");

void message(const Services& services, const QString& prompt) {
    services.ask(prompt, kExclamation);
}

} // namespace

SuperUserLoginDialog::SuperUserLoginDialog(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName("CommonUISuperUserLogin");
    setWindowTitle("Must Provide Vell OXMO Super User Credentials");
    auto* layout = new QVBoxLayout(this);
    m_userName = AddFramedLineEdit(this, layout, "username", "Vell OXMO User Name");
    m_password = AddFramedLineEdit(this, layout, "password", "Vell OXMO Password");
    m_password->setEchoMode(QLineEdit::Password);
    AddOkCancelHelpButtons(
        m_services, this, layout,
        [this] {
            // A failed check keeps the dialog open with the fields as typed.
            if (ValidateSuperUser())
                accept();
        },
        "12057");
}

QString SuperUserLoginDialog::userName() const {
    return m_userName->text();
}

void SuperUserLoginDialog::done(int result) {
    // Accept, reject and the close box all end through done, so CancelPressed is set on each of
    // those paths.
    CancelPressed = result != QDialog::Accepted;
    QDialog::done(result);
}

std::optional<QString> SuperUserLoginDialog::DecodeStoredPassword(const QString& stored) {
    if (stored.size() < 5)
        return std::nullopt;
    // Drops the first two and last three characters, so a stored text of 8 characters leaves 3.
    const QString scrambled = stored.mid(2, stored.size() - 5);
    const qsizetype length = scrambled.size();
    QString password;
    password.reserve(length);
    // Walks the middle part from its end, so the result comes out reversed. It adds 27 plus the
    // 1-based step to each code, and a sum over 255 rejects the whole text.
    for (qsizetype k = 1; k <= length; ++k) {
        const int code = scrambled.at(length - k).unicode() + 27 + int(k);
        if (code > 255)
            return std::nullopt;
        password.append(QChar(code));
    }
    return password;
}

bool SuperUserLoginDialog::ValidateSuperUser() {
    // Empty fields are refused before the database is touched.
    if (m_userName->text().isEmpty() || m_password->text().isEmpty()) {
        message(m_services, kDenied);
        return false;
    }
    try {
        // Without a connection the check fails with no message.
        if (!Con)
            return false;
        // The name is bound, never written into the statement: a quote in it
        // simply finds no user.
        DbRecordset users;
        users.OpenWithValues("select * from \"USER\" WHERE USERNAME=?", *Con,
                             {m_userName->text().trimmed().toUpper()});
        if (users.Eof()) {
            message(m_services, kDenied);
            return false;
        }
        // A stored password that cannot be decoded also fails with no message.
        const auto stored = DecodeStoredPassword(users.Field("Password").toString());
        if (!stored)
            return false;
        // Both sides are trimmed and upper-cased, so case and surrounding blanks do not matter.
        if (m_password->text().trimmed().toUpper() != stored->trimmed().toUpper()) {
            message(m_services, kDenied);
            return false;
        }
        // The type must equal Super exactly, case included.
        if (users.Field("usertype").toString() != QLatin1String("Super")) {
            message(m_services, "Access Denied - You need to have Super User priviledges");
            return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace limsbridge
