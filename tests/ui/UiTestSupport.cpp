/*
 * Helpers for driving widgets in tests. RecordingPresenter takes over the message boxes of a
 * Services instance for its lifetime, recording each box and answering from its queue. WhenModal
 * polls the event loop for a modal window, and the key, toolbar and cell-editor helpers send
 * events straight to widgets.
 */
#include "UiTestSupport.h"

#include "core/MessageBoxHandler.h"
#include "core/Services.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace limsbridge::testing {

RecordingPresenter::RecordingPresenter(const Services& services) : m_handler(services.messages()) {
    // The destructor removes the presenter but leaves silent operation off.
    m_handler.setSilentOperation(false);
    m_handler.setPresenter(this);
}

RecordingPresenter::~RecordingPresenter() {
    m_handler.setPresenter(nullptr);
}

int RecordingPresenter::show(const QString& prompt, int buttons, const QString& title, const QString&, int) {
    // Each box is recorded before an answer is taken, so an unplanned box still appears in boxes
    // and gets 1.
    boxes.push_back({prompt, buttons, title});
    if (answers.empty())
        return 1;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

QStringList RecordingPresenter::prompts() const {
    QStringList list;
    for (const ShownBox& box : boxes)
        list << box.prompt;
    return list;
}

void WhenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    // Shared, so every copy of the lambda sees the same start time.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    // The act refers to the test's own objects: once that test has ended it
    // must never run, whatever window a later case of the process opens.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QObject::connect(timer, &QTimer::timeout, [timer, started, act, test] {
        // Each exit stops the timer and schedules its deletion, so act runs at most once and the
        // timer frees itself.
        if (::testing::UnitTest::GetInstance()->current_test_info() != test) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the modal window that " << test->test_suite_name() << "." << test->name()
                          << " waited for never came up while it ran";
            return;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
            return;
        }
        if (started->elapsed() > 20000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window came up";
        }
    });
    // Polls every 20 ms; with the 20000 ms limit that is about a thousand looks before the failure
    // is reported.
    timer->start(20);
}

void TriggerToolbar(QWidget* window, const QString& key) {
    QAction* action = window->findChild<QAction*>(key);
    ASSERT_NE(action, nullptr) << key.toStdString();
    action->trigger();
}

void PressKey(QWidget* widget, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// The key code is the upper-cased character and the text is the character as given: 'a' sends key
// 0x41 with text "a".
void TypeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        PressKey(widget, c.toUpper().unicode(), QString(c));
}

QWidget* OpenCellEditor(QWidget* view) {
    auto* itemView = qobject_cast<QAbstractItemView*>(view);
    // Null when view is not an item view or when no widget sits on its current index.
    return itemView ? itemView->indexWidget(itemView->currentIndex()) : nullptr;
}

void CommitCellEditor(QWidget* editor) {
    PressKey(editor, Qt::Key_Return);
    // The view takes the value, and closes the editor, from the event loop.
    QApplication::processEvents();
    // Flushes pending deletions so that a closed editor is gone before the caller continues.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace limsbridge::testing
