/*
 * Implements the Qt widgets behind the watcher's status label and log view: a bold, centred label
 * that paints a chosen background colour, and a read-only, unwrapped, monospace text box.
 */
#include "ui/ServiceWatchWidgets.h"

#include <QFont>
#include <QPalette>

namespace limsbridge {

ServiceStatusWidget::ServiceStatusWidget(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setAlignment(Qt::AlignCenter);
    // Without auto-fill, the Window colour set by setBackColor would not be painted behind the
    // text.
    setAutoFillBackground(true);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

void ServiceStatusWidget::setCaption(const QString& caption) {
    // Repeated refreshes with an unchanged status emit no captionChanged.
    if (caption == text())
        return;
    setText(caption);
    emit captionChanged(caption);
}

void ServiceStatusWidget::setBackColor(qint32 rgb) {
    // The colour is stored red first from the low byte.
    m_backColor = rgb;
    QPalette colours = palette();
    // For example, 0x0080FF gives red 255, green 128 and blue 0.
    colours.setColor(QPalette::Window, QColor(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff));
    setPalette(colours);
}

ServiceLogTextView::ServiceLogTextView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font("Lucida Console");
    font.setStyleHint(QFont::Monospace);
    font.setFamilies({"Lucida Console", "DejaVu Sans Mono", "Monospace"});
    setFont(font);
}

void ServiceLogTextView::setText(const QString& text) {
    setPlainText(text);
}

QString ServiceLogTextView::text() const {
    return toPlainText();
}

} // namespace limsbridge
