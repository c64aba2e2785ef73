// One button of a window's toolbar: the icon store's image with the caption
// under it. The caption is also set as the button's icon text, since Qt
// would otherwise show it without a trailing "..." ("About ..." as "About").
#pragma once

#include <QString>

class QAction;
class QToolBar;

namespace limsbridge {

//! Adds the button with the image of `icon` and `caption` as written; the
//! action has no object name yet.
QAction* AddToolBarButton(QToolBar* toolBar, const QString& icon, const QString& caption);

} // namespace limsbridge
