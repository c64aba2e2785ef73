// The program's own toolbar and window images, drawn at first use: each key
// is a coloured tile with a short glyph, so the icon store needs no image
// files and carries nobody else's artwork.
#pragma once

#include <QIcon>
#include <QString>

namespace limsbridge {

//! The image of a toolbar key ("wizard", "help", "cancel", ...); keys are
//! compared in lower case. An unknown key gets a plain grey tile.
QIcon UiIcon(const QString& key);

} // namespace limsbridge
