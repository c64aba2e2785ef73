// The captions every window's toolbar shows, read from the buttons as drawn
// (not from their actions, whose text Qt shortens for a button): each button
// shows its caption in full, "About ..." included.
#include "UiTestSupport.h"
#include "support/plantdb/TestProcess.h"
#include "ui/AdditionalInfoDialog.h"
#include "ui/AdditionalInfoPickers.h"
#include "ui/AdvancedConfigDialog.h"
#include "ui/AutomatedImportDialog.h"
#include "ui/CollectorDialog.h"
#include "ui/DateRangeDialog.h"
#include "ui/LastRunDialog.h"
#include "ui/MainWindow.h"
#include "ui/PlantConnectionDialog.h"
#include "ui/ServiceActivityWindow.h"
#include "ui/ServiceControlDialog.h"
#include "ui/SourceConfigDialog.h"
#include "ui/SourceReadTestDialog.h"
#include "ui/UnitConversionDialog.h"
#include "ui/UtcDateRangeDialog.h"
#include "ui/VariablePickerDialog.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// One entry per window under test: the name tags its failures, and make builds the window only
// when the loop reaches it, so each window is shown and destroyed before the next is built.
struct Window {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// The factory captures services by reference, so it must be called while that object still lives;
// the test calls every factory inside its own scope.
template <typename T> Window window(Services& services, const char* name) {
    return {name, [&services] { return std::make_unique<T>(services); }};
}

// "caption" of every button of every toolbar, in order, as the buttons show it.
QStringList shownCaptions(QWidget& window) {
    QStringList captions;
    // findChildren also finds toolbars nested deeper in the window, so buttons of every toolbar
    // are counted, toolbar by toolbar, each in its action order.
    for (QToolBar* toolBar : window.findChildren<QToolBar*>()) {
        for (QAction* action : toolBar->actions()) {
            // Separators have no caption and are left out of the list.
            if (action->isSeparator())
                continue;
            auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
            // An action drawn by anything other than a QToolButton, or not drawn at all, fails
            // here under its objectName and adds no caption.
            EXPECT_NE(button, nullptr) << action->objectName().toStdString();
            if (!button)
                continue;
            // A button whose text differs from its action's full text fails here, naming the
            // window, so a shortened caption cannot pass.
            EXPECT_EQ(button->text(), action->text()) << "a button of " << window.objectName().toStdString();
            captions << button->text();
        }
    }
    return captions;
}

} // namespace

TEST(ToolBarCaptions, EveryButtonOfEveryWindowShowsItsWholeCaption) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    TestProcess process(home.path());
    Services& services = process.services();
    services.setWindowsAllowed(true);
    const Window windows[] = {
        window<MainWindow>(services, "MainWindow"),
        window<PlantConnectionDialog>(services, "PlantConnectionDialog"),
        window<CollectorDialog>(services, "CollectorDialog"),
        window<SourceConfigDialog>(services, "SourceConfigDialog"),
        window<SourceReadTestDialog>(services, "SourceReadTestDialog"),
        window<UnitConversionDialog>(services, "UnitConversionDialog"),
        window<AutomatedImportDialog>(services, "AutomatedImportDialog"),
        window<AdvancedConfigDialog>(services, "AdvancedConfigDialog"),
        window<AdditionalInfoDialog>(services, "AdditionalInfoDialog"),
        window<SourceFieldPicker>(services, "SourceFieldPicker"),
        window<PlantColumnPicker>(services, "PlantColumnPicker"),
        window<LastRunDialog>(services, "LastRunDialog"),
        window<ServiceControlDialog>(services, "ServiceControlDialog"),
        window<ServiceActivityWindow>(services, "ServiceActivityWindow"),
        window<DateRangeDialog>(services, "DateRangeDialog"),
        window<UtcDateRangeDialog>(services, "UtcDateRangeDialog"),
        window<VariablePickerDialog>(services, "VariablePickerDialog"),
    };
    // Total of captions across all windows; requiring more than 50 fails the test if windows build
    // but show few or no buttons.
    int buttons = 0;
    for (const Window& entry : windows) {
        SCOPED_TRACE(entry.name);
        std::unique_ptr<QWidget> made = entry.make();
        // Showing the window and then processing events lets its toolbars lay out and create their
        // buttons before they are read.
        made->show();
        QApplication::processEvents();
        buttons += int(shownCaptions(*made).size());
    }
    EXPECT_GT(buttons, 50);

    // The main window is built again on its own so its captions can be checked exactly, in order,
    // "About ..." included.
    MainWindow main(services);
    main.show();
    QApplication::processEvents();
    EXPECT_EQ(shownCaptions(main), QStringList({"Import All", "Import For Vars", "Activity Log View", "Help",
                                                "About ...", "Exit"}));
}
