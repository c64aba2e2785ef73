// The widgets the service watcher shows on: a label that takes the status
// text and its colour, and the read-only text box of the log's tail.
#pragma once

#include "service/ServiceWatcher.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace limsbridge {

class ServiceStatusWidget : public QLabel, public ServiceStatusLabel {
    Q_OBJECT
public:
    explicit ServiceStatusWidget(const QString& caption, QWidget* parent = nullptr);

    void setCaption(const QString& caption) override;
    void setBackColor(qint32 rgb) override;
    //! The colour last set as a 24-bit integer (red in the low byte); -1 before any.
    qint32 backColor() const { return m_backColor; }

signals:
    void captionChanged(const QString& caption);

private:
    qint32 m_backColor = -1;
};

class ServiceLogTextView : public QPlainTextEdit, public ServiceLogView {
    Q_OBJECT
public:
    explicit ServiceLogTextView(QWidget* parent = nullptr);

    void setText(const QString& text) override;
    QString text() const override;
};

} // namespace limsbridge
