// A toolbar of keyed buttons ("check", "help", "close", "ok", "cancel"...):
// each button carries its key as object name and icon, and a press reports
// the key, lower-cased, to the owner.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QToolBar;
class QWidget;

namespace limsbridge {

//! keys are (key, caption) pairs; the toolbar is named myToolBar.
QToolBar* MakeKeyToolBar(QWidget* owner, std::initializer_list<std::pair<const char*, const char*>> keys,
                         std::function<void(const QString& key)> pressed);

} // namespace limsbridge
