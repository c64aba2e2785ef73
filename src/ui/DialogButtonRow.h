// Pieces the dialogs share: a line edit in its own titled frame, an option
// pair in its frame, and the OK / Cancel / Help row whose Cancel (like Escape and the frame's
// close box) rejects the dialog.
#pragma once

#include <QString>

#include <functional>

class QDialog;
class QGroupBox;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace limsbridge {

class Services;

//! A line edit named name inside a frame titled frame, added to layout.
QLineEdit* AddFramedLineEdit(QWidget* owner, QVBoxLayout* layout, const char* name, const QString& frame);

//! Two options, on and off, in a frame named on + "Frame".
QGroupBox* MakeOptionPair(QWidget* owner, const QString& frame, const char* on, const char* off,
                          const QString& onCaption = QStringLiteral("Enabled"),
                          const QString& offCaption = QStringLiteral("Disabled"));

//! Adds the buttons btnOK, btnCancel and btnHelpMe; OK calls onOk, which
//! decides whether the dialog is accepted.
void AddOkCancelHelpButtons(const Services& services, QDialog* dialog, QVBoxLayout* layout,
                            std::function<void()> onOk, const QString& helpTopic);

} // namespace limsbridge
