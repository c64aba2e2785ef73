// A window's toolbar built from a table of entries: each action carries its
// key as object name, the icon store's image of that key, its caption under
// the image and its tooltip, and every click hands the key to one handler.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

class QToolBar;
class QWidget;

namespace limsbridge {

struct ToolBarEntry {
    const char* key;
    const char* caption;
    const char* tip;
};

//! Builds the toolbar on owner; onKey gets the key of the clicked entry as stored.
QToolBar* MakeDialogToolBar(QWidget* owner, std::initializer_list<ToolBarEntry> entries,
                            std::function<void(const QString& key)> onKey);

} // namespace limsbridge
