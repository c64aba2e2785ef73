// Switching the configuration protection on: the current password and a new
// one typed twice. The dialog stores nothing; its opener stores the new one.
#pragma once

#include <QDialog>

class QLineEdit;

namespace limsbridge {

class Services;

class ChangeConfigPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangeConfigPasswordDialog(const Services& services, QWidget* parent = nullptr);

    //! True unless OK passed every check: Cancel, Escape and the frame's close box cancel.
    bool CancelPressed = false;
    //! The new password as typed (what the opener stores).
    QString newPassword() const;

    void done(int result) override;

private:
    const Services& m_services;
    void okPressed();

    QLineEdit* m_current = nullptr;
    QLineEdit* m_new1 = nullptr;
    QLineEdit* m_new2 = nullptr;
};

} // namespace limsbridge
