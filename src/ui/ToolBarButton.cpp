/*
 * Adds a toolbar action with the UiIcon of a key and a caption, and also sets the caption as the
 * icon text.
 */
#include "ui/ToolBarButton.h"

#include "ui/UiIcons.h"

#include <QAction>
#include <QToolBar>

namespace limsbridge {

QAction* AddToolBarButton(QToolBar* toolBar, const QString& icon, const QString& caption) {
    QAction* action = toolBar->addAction(UiIcon(icon), caption);
    action->setIconText(caption);
    return action;
}

} // namespace limsbridge
