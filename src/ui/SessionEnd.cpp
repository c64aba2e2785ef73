#include "ui/SessionEnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

namespace limsbridge {

namespace {

QAbstractButton* refusingButton(QMessageBox* box) {
    if (!box)
        return nullptr;
    for (const QMessageBox::ButtonRole role : {QMessageBox::RejectRole, QMessageBox::NoRole}) {
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == role)
                return button;
        }
    }
    return nullptr;
}

void rejectDialogsAndQuit() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (!dialog || !dialog->isVisible())
            continue;
        // A box is answered with its Cancel, Abort or No, never with a Yes
        // that would go on with what it asked about.
        if (QAbstractButton* refusal = refusingButton(qobject_cast<QMessageBox*>(dialog)))
            refusal->click();
        else
            dialog->reject();
    }
    QCoreApplication::quit();
}

} // namespace

void EndInteractiveSession(QObject& owner) {
    rejectDialogsAndQuit();
    // A rejected dialog may be followed by another (a question on closing, the
    // next box of a sequence); they are swept away as they come, by one timer
    // of the owner's that goes with it.
    const QString sweeperName = "sessionEndSweeper";
    if (owner.findChild<QTimer*>(sweeperName, Qt::FindDirectChildrenOnly))
        return;
    auto* sweeper = new QTimer(&owner);
    sweeper->setObjectName(sweeperName);
    QObject::connect(sweeper, &QTimer::timeout, rejectDialogsAndQuit);
    sweeper->start(200);
}

} // namespace limsbridge
