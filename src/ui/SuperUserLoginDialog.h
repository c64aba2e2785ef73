// The super-user login asked before an interactive import when imports are
// protected: a plant-database user name and password, accepted only for a
// user whose type is "Super".
#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;

namespace limsbridge {

class Services;

class DbConnection;

class SuperUserLoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit SuperUserLoginDialog(const Services& services, QWidget* parent = nullptr);

    //! The open root-schema connection the user is looked up on, set by the opener.
    DbConnection* Con = nullptr;
    //! True unless the dialog ended with valid credentials: Cancel, Escape and
    //! the frame's close box all cancel.
    bool CancelPressed = false;

    //! Checks the entered credentials against the USER table, with its messages.
    bool ValidateSuperUser();
    //! The password held in a USER row's stored form; none when the stored
    //! text is too short or decodes to a character beyond one byte.
    static std::optional<QString> DecodeStoredPassword(const QString& stored);

    QString userName() const;

    void done(int result) override;

private:
    const Services& m_services;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
};

} // namespace limsbridge
