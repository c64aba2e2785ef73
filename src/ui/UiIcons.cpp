/*
 * Draws icons in code instead of loading files. Each known key maps to a tile colour and a glyph,
 * painted as a rounded square at four sizes. Results are cached per lower-cased key for the life
 * of the program, and unknown keys get a blank grey tile, which is cached too.
 */
#include "ui/UiIcons.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

#include <array>

namespace limsbridge {

namespace {

// One table row: the lower-case key it answers, the tile's ARGB colour, and the UTF-8 text drawn
// on it in white.
struct IconDrawing {
    const char* key;
    QRgb tile;
    const char* glyph;
};

// One row per key: the tile's colour and the glyph drawn on it.
constexpr std::array<IconDrawing, 20> kIcons = {{
    {"wizard", 0xff2e7d32, "\u25b6"},                                 // start an import
    {"selectvar", 0xff1565c0, "\u2611"},                              // import chosen variables
    {"setup", 0xff6a1b9a, "\u2261"},                                  // activity log view
    {"help", 0xff0277bd, "?"},           {"voxmo", 0xff00838f, "LB"}, // the program's own mark
    {"exit", 0xffc62828, "\u2715"},      {"cancel", 0xffc62828, "\u2715"},
    {"check", 0xff2e7d32, "\u2713"}, // apply
    {"ok", 0xff2e7d32, "\u2713"},    // accept a dialog
    {"save", 0xff283593, "\u2193"},      {"close", 0xff616161, "\u2190"},
    {"connect", 0xffef6c00, "\u21c4"},   {"addall", 0xff2e7d32, "+"},
    {"removeall", 0xff8d6e63, "\u2212"}, {"clearsearch", 0xff9e9e9e, "\u00d7"},
    {"lastrun", 0xff5d4037, "\u25f7"},   {"add", 0xff2e7d32, "\u25b6"},   // start the service
    {"stop", 0xffc62828, "\u25a0"},                                       // stop the service
    {"refresh", 0xff00838f, "\u21bb"},   {"order", 0xff455a64, "\u2630"}, // the whole log file
}};

QPixmap drawTile(QRgb colour, const QString& glyph, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(colour));
    // At size 32 this gives a 2-pixel margin, a 28-pixel square and a corner radius of 6.4.
    const qreal margin = size / 16.0;
    painter.drawRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size / 5.0,
                            size / 5.0);
    QFont font = painter.font();
    font.setBold(true);
    // Glyphs of more than one character get a smaller font: at size 32, 12 pixels instead of 19.
    font.setPixelSize(glyph.size() > 1 ? size * 2 / 5 : size * 3 / 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    return pixmap;
}

QIcon drawIcon(QRgb colour, const QString& glyph) {
    QIcon icon;
    // QIcon picks among these four pixmaps by the size requested.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(drawTile(colour, glyph, size));
    return icon;
}

} // namespace

QIcon UiIcon(const QString& key) {
    // The cache is filled on use, so each key is drawn once. Keys that differ only in case share
    // an entry.
    static QHash<QString, QIcon> drawn;
    const QString lower = key.toLower();
    if (auto found = drawn.constFind(lower); found != drawn.constEnd())
        return *found;
    QIcon icon = drawIcon(0xff9e9e9e, QString());
    // The first matching row wins. If no row matches, the grey blank tile is kept.
    for (const IconDrawing& drawing : kIcons) {
        if (lower == QLatin1String(drawing.key)) {
            icon = drawIcon(drawing.tile, QString::fromUtf8(drawing.glyph));
            break;
        }
    }
    drawn.insert(lower, icon);
    return icon;
}

} // namespace limsbridge
