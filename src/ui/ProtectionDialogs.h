// The protection questions the layers below ask, answered with the modal
// dialogs of interactive mode: the configuration password before a protected
// save, and the super-user login before a protected import.
#pragma once

#include "core/ConfigPasswordPrompt.h"
#include "import/ImportWorkflows.h"

class QWidget;

namespace limsbridge {

class Services;

class ProtectionDialogs : public ConfigPasswordPrompt, public SuperUserLogin {
public:
    ProtectionDialogs(const Services& services, QWidget* owner) : m_services(services), m_owner(owner) {}

    bool askConfigPassword() override;
    bool askCredentials(DbConnection& rootConnection, QString& userName) override;

private:
    const Services& m_services;
    QWidget* m_owner;
};

} // namespace limsbridge
