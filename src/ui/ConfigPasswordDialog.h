// The question asked before a password-protected configuration is saved, or
// before its protection is switched off: the current protection password.
#pragma once

#include <QDialog>

class QLineEdit;

namespace limsbridge {

class Services;

class ConfigPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConfigPasswordDialog(const Services& services, QWidget* parent = nullptr);

    //! True unless the right password was given: Cancel, Escape and the
    //! frame's close box all cancel, so closing never counts as the password.
    bool CancelPressed = false;

    void done(int result) override;

private:
    const Services& m_services;
    void okPressed();

    QLineEdit* m_current = nullptr;
};

} // namespace limsbridge
