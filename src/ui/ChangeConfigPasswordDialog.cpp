/*
 * Asks for the current configuration protection password and a new one typed twice. OK accepts
 * only when all checks pass, and the opener then reads CancelPressed and newPassword().
 */
#include "ui/ChangeConfigPasswordDialog.h"

#include "core/Services.h"
#include "ui/ConfigProtectionPassword.h"
#include "ui/DialogButtonRow.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace limsbridge {

ChangeConfigPasswordDialog::ChangeConfigPasswordDialog(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName("CommonChangeConfigPassword");
    setWindowTitle("Change Configuration Protection Password");
    auto* layout = new QVBoxLayout(this);
    m_current = AddFramedLineEdit(this, layout, "pOld", "Current Password");
    auto* newFrame = new QGroupBox("New Password", this);
    auto* newLayout = new QVBoxLayout(newFrame);
    m_new1 = AddFramedLineEdit(newFrame, newLayout, "pNew1", "Password");
    m_new2 = AddFramedLineEdit(newFrame, newLayout, "pnew2", "Confirm Password");
    layout->addWidget(newFrame);
    for (QLineEdit* edit : {m_current, m_new1, m_new2})
        edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(new QLabel("NOTE: Default current password is '58203'", this));
    AddOkCancelHelpButtons(
        m_services, this, layout, [this] { okPressed(); }, "12055");
}

QString ChangeConfigPasswordDialog::newPassword() const {
    return m_new1->text();
}

// Checks run in order and only the first failure is shown, with the dialog left open. A wrong
// current password is reported even if the new ones also differ. The length rule refuses "abcd"
// and accepts "abcde".
void ChangeConfigPasswordDialog::okPressed() {
    QString refusal;
    if (!IsConfigProtectionPassword(m_services.config(), m_current->text()))
        refusal = "Provided Current Password is invalid";
    else if (m_new1->text() != m_new2->text())
        refusal = "New passwords do not match.";
    else if (m_new1->text().size() <= 4)
        refusal = "Password must be at least 5 characters long.";
    if (refusal.isEmpty()) {
        accept();
        return;
    }
    m_services.ask(refusal, 48, "Unable to change password");
}

void ChangeConfigPasswordDialog::done(int result) {
    // Every way of closing goes through done(), so CancelPressed is true for Cancel, Escape and
    // the close box alike, and false only after accept().
    CancelPressed = result != QDialog::Accepted;
    QDialog::done(result);
}

} // namespace limsbridge
