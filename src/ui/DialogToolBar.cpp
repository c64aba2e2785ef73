/*
 * Builds a toolbar from entries and routes every triggered action to one handler, using the key
 * kept in the action's object name.
 */
#include "ui/DialogToolBar.h"

#include "ui/ToolBarButton.h"

#include <QAction>
#include <QToolBar>

namespace limsbridge {

QToolBar* MakeDialogToolBar(QWidget* owner, std::initializer_list<ToolBarEntry> entries,
                            std::function<void(const QString& key)> onKey) {
    auto* toolBar = new QToolBar(owner);
    toolBar->setObjectName("myToolBar");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const ToolBarEntry& entry : entries) {
        QAction* action = AddToolBarButton(toolBar, entry.key, entry.caption);
        action->setObjectName(entry.key);
        action->setToolTip(entry.tip);
    }
    QObject::connect(toolBar, &QToolBar::actionTriggered, owner,
                     [onKey = std::move(onKey)](QAction* action) { onKey(action->objectName()); });
    return toolBar;
}

} // namespace limsbridge
