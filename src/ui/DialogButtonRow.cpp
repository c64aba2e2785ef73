/*
 * Builds the widgets the dialogs share. Every widget gets an object name so dialog code can find
 * it again by name. Each is parented to the given owner or dialog, which then owns it.
 */
#include "ui/DialogButtonRow.h"

#include "ui/HelpButton.h"
#include "ui/UiIcons.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace limsbridge {

QLineEdit* AddFramedLineEdit(QWidget* owner, QVBoxLayout* layout, const char* name, const QString& frame) {
    auto* group = new QGroupBox(frame, owner);
    auto* edit = new QLineEdit(group);
    edit->setObjectName(name);
    (new QVBoxLayout(group))->addWidget(edit);
    layout->addWidget(group);
    return edit;
}

// Radio buttons sharing one group box are exclusive with each other, and neither starts checked.
// With on "optA", the frame is named "optAFrame".
QGroupBox* MakeOptionPair(QWidget* owner, const QString& frame, const char* on, const char* off,
                          const QString& onCaption, const QString& offCaption) {
    auto* group = new QGroupBox(frame, owner);
    group->setObjectName(QString::fromLatin1(on) + "Frame");
    auto* layout = new QVBoxLayout(group);
    for (const auto& [name, caption] : {std::pair{on, onCaption}, std::pair{off, offCaption}}) {
        auto* option = new QRadioButton(caption, group);
        option->setObjectName(name);
        layout->addWidget(option);
    }
    return group;
}

void AddOkCancelHelpButtons(const Services& services, QDialog* dialog, QVBoxLayout* layout,
                            std::function<void()> onOk, const QString& helpTopic) {
    auto* row = new QHBoxLayout;
    auto button = [dialog, row](const char* name, const char* caption, const char* icon) {
        auto* pushButton = new QPushButton(UiIcon(icon), caption, dialog);
        pushButton->setObjectName(name);
        // Auto-default is off on every button, so Enter triggers only OK, the one default button.
        pushButton->setAutoDefault(false);
        row->addWidget(pushButton);
        return pushButton;
    };
    QPushButton* ok = button("btnOK", "OK", "ok");
    ok->setDefault(true);
    // The dialog is the context object, so these connections end when the dialog is destroyed.
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(onOk));
    QObject::connect(button("btnCancel", "Cancel", "cancel"), &QPushButton::clicked, dialog,
                     &QDialog::reject);
    QObject::connect(button("btnHelpMe", "Help", "help"), &QPushButton::clicked, dialog,
                     [&services, helpTopic] { ShowHelpOrSay(services, helpTopic); });
    layout->addLayout(row);
}

} // namespace limsbridge
