// What the widget tests share: a message-box presenter that records every box
// and answers from a queue, and a way to act on a modal window once it is up.
#pragma once

#include "core/MessageBoxPresenter.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <ostream>

//! Readable QStrings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace limsbridge {
class MessageBoxHandler;
class Services;
} // namespace limsbridge

namespace limsbridge::testing {

struct ShownBox {
    QString prompt;
    int buttons = 0;
    QString title;
};

class RecordingPresenter : public MessageBoxPresenter {
public:
    //! Installs itself on the message-box handler of the services, which
    //! stops being silent; the services must outlive it.
    explicit RecordingPresenter(const Services& services);
    ~RecordingPresenter() override;
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    int show(const QString& prompt, int buttons, const QString& title, const QString& helpFile,
             int context) override;

    //! The answers of the next boxes, in order; OK (1) once they are used up.
    std::deque<int> answers;
    std::vector<ShownBox> boxes;
    QStringList prompts() const;

private:
    MessageBoxHandler& m_handler;
};

//! Calls act with the modal window as soon as one is active (polled from the
//! event loop); when none comes up for a while, or none before the test ends,
//! a test fails and act is never called.
void WhenModal(std::function<void(QWidget*)> act);

//! Triggers the action of a window's toolbar whose object name is key.
void TriggerToolbar(QWidget* window, const QString& key);

//! Presses and releases a key on a widget, as the keyboard would.
void PressKey(QWidget* widget, int key, const QString& text = QString());
//! Types the text into a widget, one key per character.
void TypeKeys(QWidget* widget, const QString& text);
//! The editor a view opened on its current cell, or null when none is open.
QWidget* OpenCellEditor(QWidget* view);
//! Presses Return in a cell's editor and lets the view take the value.
void CommitCellEditor(QWidget* editor);

} // namespace limsbridge::testing
