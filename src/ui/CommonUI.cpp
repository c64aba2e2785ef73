/*
 * Provides the main window's activity log: a fixed-font list that becomes the activity sink on
 * Form_Load, takes appended lines and shows a clicked line in the status bar.
 */
#include "ui/CommonUI.h"

#include "core/Globals.h"
#include "core/QORConfiguration.h"
#include "core/VbConvert.h"

#include <QFontDatabase>
#include <QListWidget>
#include <QStatusBar>

namespace limsbridge {

CommonUI::CommonUI(QWidget* parent) : QMainWindow(parent) {
    m_activityLog = new QListWidget(this);
    m_activityLog->setObjectName("lstActivityLog");
    m_activityLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_activityLog->setUniformItemSizes(true);
    setCentralWidget(m_activityLog);
    statusBar()->setObjectName("StatusBar1");
    connect(m_activityLog, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { statusBar()->showMessage(item->text()); });
    resize(900, 600);
}

CommonUI::~CommonUI() {
    // Only this window's own registration is cleared, so a sink that another window installed
    // later stays in place.
    if (activitySink() == this)
        setActivitySink(nullptr);
}

void CommonUI::Form_Load() {
    setActivitySink(this);
    clear();
    LogActivity("Configuration loaded from " + Config->path(), 0);
    // A value that does not convert to a number, or converts to 0, counts as no designation and
    // adds the two warning lines.
    const auto interfaceId = Vb::ToDouble(Config->item("ZURIVARU\\G2_SERVER_INTERFACE_ID"));
    if (!interfaceId || *interfaceId == 0) {
        appendLine("WARNING : No designation has been made for this collector instance. Use "
                   "'Configuration\\Collector Configuration' to set it.");
        appendLine("Go to 'Help\\Chapters\\Step-by-step Configuration Instructions' for configuration help");
    }
}

int CommonUI::lineCount() const {
    return m_activityLog->count();
}

void CommonUI::appendLine(const QString& text) {
    m_activityLog->addItem(text);
    // Makes the line just added the current row, so the newest entry is the selected one.
    m_activityLog->setCurrentRow(m_activityLog->count() - 1);
}

void CommonUI::clear() {
    m_activityLog->clear();
}

} // namespace limsbridge
