/*
 * Builds a toolbar of keyed buttons whose triggers all reach one callback with the button's key.
 */
#include "ui/KeyToolBar.h"

#include "ui/ToolBarButton.h"

#include <QAction>
#include <QToolBar>

namespace limsbridge {

QToolBar* MakeKeyToolBar(QWidget* owner, std::initializer_list<std::pair<const char*, const char*>> keys,
                         std::function<void(const QString& key)> pressed) {
    auto* toolBar = new QToolBar(owner);
    toolBar->setObjectName("myToolBar");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const auto& [key, caption] : keys)
        AddToolBarButton(toolBar, key, caption)->setObjectName(key);
    QObject::connect(toolBar, &QToolBar::actionTriggered, owner,
                     [pressed](QAction* action) { pressed(action->objectName().toLower()); });
    return toolBar;
}

} // namespace limsbridge
