// The open-file dialog that asks for a definition archive, and the busy
// pointer while the upload works.
#pragma once

#include "plantdb/DefinitionFileQuestion.h"

class QWidget;

namespace limsbridge {

class Services;

class DefinitionFileDialog : public DefinitionFileQuestion {
public:
    explicit DefinitionFileDialog(QWidget* owner) : m_owner(owner) {}
    ~DefinitionFileDialog() override;

    QString AskDefinitionFile(const QString& title, const QString& filterName, const QString& pattern,
                              const QString& initialFolder) override;
    void setBusy(bool busy) override;

private:
    QWidget* m_owner;
    bool m_busy = false;
};

//! The main window's "Upload definition file to Vell OXMO": the upload, and
//! on failure the "Failed to upload" box and the activity line "Upload Failed.".
void UploadDefinitionFromMenu(const Services& services, QWidget* owner);

} // namespace limsbridge
