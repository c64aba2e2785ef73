/*
 * Turns the packed number of the message-box handler into a QMessageBox. The low three bits choose
 * the button set, the bits under 0x70 choose the icon, and 256 or 512 choose the default button.
 * The pressed button is then mapped back to its answer number.
 */
#include "ui/QtMessageBoxPresenter.h"

#include "core/AppInfo.h"

#include <QApplication>
#include <QMessageBox>

namespace limsbridge {

namespace {

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    int answer;
};

// The buttons of each style (low three bits), in their order on the box.
QList<ButtonAnswer> buttonsOfStyle(int style) {
    switch (style) {
    case 1:
        return {{QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}};
    case 2:
        return {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}};
    case 3:
        return {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}};
    case 4:
        return {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}};
    case 5:
        return {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, 2}};
    default:
        return {{QMessageBox::Ok, 1}};
    }
}

QMessageBox::Icon iconOf(int buttons) {
    // 0x70 keeps only the icon bits, so 52 (48 plus style 4) still shows the warning icon.
    switch (buttons & 0x70) {
    case 16:
        return QMessageBox::Critical;
    case 32:
        return QMessageBox::Question;
    case 48:
        return QMessageBox::Warning;
    case 64:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int QtMessageBoxPresenter::show(const QString& prompt, int buttons, const QString& title, const QString&,
                                int) {
    const QList<ButtonAnswer> choices = buttonsOfStyle(buttons & 7);
    QMessageBox box(iconOf(buttons), title.isEmpty() ? App::DisplayName() : title, prompt);
    QMessageBox::StandardButtons standard;
    for (const ButtonAnswer& choice : choices)
        standard |= choice.button;
    box.setStandardButtons(standard);
    // 256 makes the second button the default and 512 the third, so 4+256 gives Yes/No with No as
    // the default. An index past the end of the set, such as 512 with style 0, leaves Qt's own
    // default.
    const int defaultIndex = (buttons & 256) ? 1 : (buttons & 512) ? 2 : 0;
    if (defaultIndex < choices.size())
        box.setDefaultButton(choices[defaultIndex].button);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const ButtonAnswer& choice : choices) {
        if (choice.button == pressed)
            return choice.answer;
    }
    // Closing the box with Escape or the window's close button.
    for (const ButtonAnswer& choice : choices) {
        if (choice.answer == 2)
            return 2;
    }
    return choices.front().answer;
}

} // namespace limsbridge
