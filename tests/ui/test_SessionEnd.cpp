// Ending the interactive program from outside while boxes and dialogs wait
// for the user: each is rejected, also one that opens afterwards, for as long
// as the owner of the end lives.
#include "ui/QtMessageBoxPresenter.h"
#include "ui/SessionEnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

// Before the end: a box without a title of its own carries the program's name.
TEST(SessionEnd, ABoxWithoutATitleIsNamedForTheProgram) {
    QtMessageBoxPresenter presenter;
    for (const char* title : {"", "Unable to start LIMS Bridge"}) {
        QString shown;
        WhenModal([&shown](QWidget* box) {
            shown = box->windowTitle();
            qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(presenter.show("Something to say", 48, QString::fromUtf8(title), QString(), 0), 1);
        EXPECT_EQ(shown, *title ? QString::fromUtf8(title) : QString("LIMS Bridge"));
    }
}

TEST(SessionEnd, EveryWaitingDialogIsRejectedAndSoIsOneThatOpensLater) {
    QObject session;
    QtMessageBoxPresenter presenter;
    QDialog outer;
    outer.setModal(true);
    int boxAnswer = 0;
    // A dialog that shows a box: the end rejects the box and then the dialog.
    QTimer::singleShot(0, &outer, [&] {
        WhenModal([&session](QWidget*) { EndInteractiveSession(session); });
        boxAnswer = presenter.show("Save the changes?", 4, QString(), QString(), 0);
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(outer.exec(), QDialog::Rejected);
    EXPECT_EQ(boxAnswer, 7) << "a Yes/No question is answered No";
    EXPECT_LT(clock.elapsed(), 5000);

    // A dialog opened after the end is swept away as well.
    QDialog later;
    clock.restart();
    EXPECT_EQ(later.exec(), QDialog::Rejected);
    EXPECT_LT(clock.elapsed(), 5000);
}

// The sweep goes with its owner: the dialogs of whatever runs in the process
// afterwards stay up until they are answered.
TEST(SessionEnd, TheSweepEndsWithItsOwner) {
    {
        QObject session;
        QDialog before;
        WhenModal([&session](QWidget*) { EndInteractiveSession(session); });
        EXPECT_EQ(before.exec(), QDialog::Rejected);
    }
    // Several sweeps' time: a sweep left running would reject the dialog first.
    QDialog after;
    WhenModal([](QWidget* modal) {
        QTimer::singleShot(1000, modal, [modal] { qobject_cast<QDialog*>(modal)->accept(); });
    });
    EXPECT_EQ(after.exec(), QDialog::Accepted);
}
