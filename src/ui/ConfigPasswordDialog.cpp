/*
 * Asks for the configuration-protection password: OK accepts only a matching password, and every
 * way of closing sets CancelPressed accordingly.
 */
#include "ui/ConfigPasswordDialog.h"

#include "core/Services.h"
#include "ui/ConfigProtectionPassword.h"
#include "ui/DialogButtonRow.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace limsbridge {

ConfigPasswordDialog::ConfigPasswordDialog(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName("CommonAskForConfigPassword");
    setWindowTitle("Configuration is password protected");
    auto* layout = new QVBoxLayout(this);
    m_current = AddFramedLineEdit(this, layout, "pOld", "Current Password");
    m_current->setEchoMode(QLineEdit::Password);
    auto* note = new QLabel(
        "You must provide current password in order to save any changes to the current configuration.", this);
    note->setWordWrap(true);
    layout->addWidget(note);
    AddOkCancelHelpButtons(
        m_services, this, layout, [this] { okPressed(); }, "12056");
}

void ConfigPasswordDialog::okPressed() {
    if (IsConfigProtectionPassword(m_services.config(), m_current->text())) {
        accept();
        return;
    }
    // A wrong password leaves the dialog open so the user can retype or cancel.
    m_services.ask("Provided Current Password is invalid", 48, "Invalid Password");
}

void ConfigPasswordDialog::done(int result) {
    // Set here rather than in the button handlers so that Escape and the close box, which reach
    // done without okPressed, also count as cancelled.
    CancelPressed = result != QDialog::Accepted;
    QDialog::done(result);
}

} // namespace limsbridge
