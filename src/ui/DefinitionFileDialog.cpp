/*
 * Implements the definition-file question with a non-native open dialog and a wait cursor, and
 * runs the menu's upload. The upload asks this object for the file and for the busy state. The
 * caller reports a failed or raised upload in a message box and in the activity log.
 */
#include "ui/DefinitionFileDialog.h"

#include "core/Services.h"
#include "plantdb/DefinitionUpload.h"
#include "platform/RaisedError.h"

#include <QApplication>
#include <QFileDialog>

namespace limsbridge {

// Drops the wait cursor if the object is destroyed while still busy, so the application's cursor
// is not left waiting.
DefinitionFileDialog::~DefinitionFileDialog() {
    setBusy(false);
}

QString DefinitionFileDialog::AskDefinitionFile(const QString& title, const QString& filterName,
                                                const QString& pattern, const QString& initialFolder) {
    // Qt's own dialog matches the filter's extension in any letter case; a
    // name typed in is checked again by the upload.
    QFileDialog dialog(m_owner, title, initialFolder, filterName.trimmed() + " (" + pattern + ")");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Cancel or an empty selection gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void DefinitionFileDialog::setBusy(bool busy) {
    // Each busy period pushes one override cursor and its end pops one. Repeated calls with the
    // same state are ignored, so the pushes and pops stay paired.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void UploadDefinitionFromMenu(const Services& services, QWidget* owner) {
    DefinitionFileDialog question(owner);
    bool uploaded = false;
    try {
        DefinitionUpload upload(services, question);
        uploaded = upload.UploadCurrentDefinition();
    } catch (const RaisedError& error) {
        // Connection settings that are no numbers raise before anything is stored.
        services.log("UploadCurrentDefinition Error: " + QString::number(error.number()) + " - " +
                         error.description(),
                     0);
    }
    // Whatever state the upload left, the cursor is reset before any message box is shown.
    question.setBusy(false);
    if (!uploaded) {
        services.ask(QStringLiteral("Failed to upload"), 0);
        services.logActivity(QStringLiteral("Upload Failed."), 0);
    }
}

} // namespace limsbridge
