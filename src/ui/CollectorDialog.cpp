/*
 * Lets the user pick which collector this installation is from a list read from the database,
 * stores its interface id, and can start the collector program named in the configuration.
 * loadControls fills the combo and the parallel m_versions list and sets m_listRead, which
 * ApplyCollector requires. When the list cannot be read, the stored designation is shown in a
 * disabled combo and ApplyCollector refuses. Program starting goes through m_startProgram, which
 * the constructor sets to a detached process start.
 */
#include "ui/CollectorDialog.h"

#include "VersionInfo.h"
#include "core/AppInfo.h"
#include "core/ConfigStore.h"
#include "core/Services.h"
#include "core/TextConversions.h"
#include "import/ImportWorkflows.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/DbValue.h"
#include "ui/ConfigDialogToolBar.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

namespace limsbridge {

namespace {

const QString kCollectorKey = QStringLiteral("ZURIVARU\\G2_SERVER_INTERFACE_ID");
const QString kProgramKey = QStringLiteral("COLLECTOR_OPTIONS\\COLLECTOR_ID");
const QString kUnassigned = QStringLiteral("{{{    Not yet assigned    }}}");

} // namespace

CollectorDialog::CollectorDialog(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services),
      m_startProgram([](const QString& program, const QStringList& arguments) {
          return QProcess::startDetached(program, arguments);
      }) {
    setObjectName("CommonConfigCollector");
    setWindowTitle("Collector Configuration");
    auto* layout = new QVBoxLayout(this);
    // The new designation is logged only when ApplyCollector has stored it.
    layout->addWidget(MakeConfigDialogToolBar(
        m_services, this,
        [this] {
            if (!ApplyCollector())
                return false;
            m_services.logActivity("This Collector is now designated as : " + m_collectors->currentText(), 0);
            return true;
        },
        "12042"));
    auto* frame = new QGroupBox("Which Vell OXMO G2 Interface Am I ?", this);
    auto* frameLayout = new QVBoxLayout(frame);
    m_collectors = new QComboBox(frame);
    m_collectors->setObjectName("dbCollector");
    frameLayout->addWidget(m_collectors);
    m_listUnavailable = new QLabel(frame);
    m_listUnavailable->setObjectName("lblListUnavailable");
    m_listUnavailable->setWordWrap(true);
    m_listUnavailable->hide();
    frameLayout->addWidget(m_listUnavailable);
    layout->addWidget(frame);

    // Stays hidden until loadControls finds a non-empty collector program id in the configuration.
    m_launchFrame = new QGroupBox(this);
    m_launchFrame->setObjectName("fraLaunch");
    auto* launchLayout = new QHBoxLayout(m_launchFrame);
    auto* launch = new QPushButton("Launch Collector", m_launchFrame);
    launch->setObjectName("btnLaunch");
    auto* settings = new QPushButton("Collector Configuration Settings", m_launchFrame);
    settings->setObjectName("btnConfigureCollector");
    launchLayout->addWidget(launch);
    launchLayout->addWidget(settings);
    layout->addWidget(m_launchFrame);
    m_launchFrame->hide();
    layout->addStretch();
    connect(launch, &QPushButton::clicked, this, [this] { LaunchCollector(); });
    resize(420, 140);
}

void CollectorDialog::loadControls() {
    m_listRead = false;
    m_collectors->setEnabled(true);
    m_listUnavailable->hide();
    try {
        m_collectors->clear();
        m_versions.clear();
        // Index 0 is the unassigned entry with id 0, and m_versions gets a matching empty entry,
        // so a combo index is also an index into m_versions.
        m_collectors->addItem(kUnassigned, 0);
        m_versions << QString();
        m_collectors->setCurrentIndex(0);
        // An exception before this returns leaves m_listRead false, so the catch's message is
        // followed by the unavailable view.
        m_listRead = FillCollectorList();
        SelectConfiguredCollector();
        if (m_services.config().ItemExists(kProgramKey) && !m_services.config().item(kProgramKey).isEmpty()) {
            m_launchFrame->show();
            resize(width(), 180);
        }
    } catch (const std::exception&) {
        m_services.ask("Failed to refresh UI from CONFIG", 0);
    }
    if (!m_listRead)
        showListUnavailable();
}

// A list that could not be read is not an empty one: offering only "not yet
// assigned" would let a check or save wipe the stored designation.
void CollectorDialog::showListUnavailable() {
    // A stored "0" shows the unassigned entry, and a stored "17" shows "Collector id 17 (as
    // stored)". A text that CInt cannot read is shown the second way.
    const QString stored = m_services.config().item(kCollectorKey);
    const auto id = TextConversions::CInt(stored);
    m_collectors->clear();
    m_versions = QStringList{QString()};
    if (id && *id == 0)
        m_collectors->addItem(kUnassigned, 0);
    else
        m_collectors->addItem("Collector id " + stored + " (as stored)", stored);
    // Disabled so no other entry can be picked; ApplyCollector also refuses while m_listRead is
    // false.
    m_collectors->setEnabled(false);
    m_listUnavailable->setText("The list of collectors could not be read from Vell OXMO. The stored "
                               "designation (collector id " +
                               stored + ") is kept; open this window again once Vell OXMO can be reached.");
    m_listUnavailable->show();
}

bool CollectorDialog::FillCollectorList() {
    // No connection means no list, and the false return makes loadControls show the unavailable
    // view.
    std::unique_ptr<DbConnection> root = OpenRootConnectionWithMessages(m_services, m_services.config());
    if (!root)
        return false;
    DbRecordset rows("select interface_id, name, lu_version from g2_server where lu_id=" +
                         QString::fromLatin1(VersionInfo::ProductName) + " order by lower(name)",
                     *root);
    // Column 0 is the interface id (the item data), column 1 the shown name, and column 2 the
    // version kept in m_versions at the same index. Rows arrive sorted by lower-case name.
    for (; !rows.Eof(); rows.MoveNext()) {
        m_collectors->addItem(DbValue::textOf(rows.Field(1)), rows.Field(0).toInt());
        m_versions << DbValue::textOf(rows.Field(2));
    }
    return true;
}

// A stored id that CInt cannot read, or that no entry holds, leaves the unassigned entry selected.
void CollectorDialog::SelectConfiguredCollector() {
    const auto configured = TextConversions::CInt(m_services.config().item(kCollectorKey));
    if (!configured)
        return;
    const int index = m_collectors->findData(int(*configured));
    if (index >= 0)
        m_collectors->setCurrentIndex(index);
}

bool CollectorDialog::ApplyCollector() {
    if (!m_listRead)
        return false;
    const int index = m_collectors->currentIndex();
    // The unassigned entry stores "0".
    m_services.config().setItem(kCollectorKey, QString::number(m_collectors->currentData().toInt()));
    // Only a listed collector has a version to check; index 0's empty version is skipped.
    if (index > 0)
        CheckCollectorVersion(m_services, m_versions.value(index));
    return true;
}

// Rejects an empty id and any id containing a slash, a backslash or "..": "7" passes, while "a/b"
// and "..x" fail.
bool CollectorDialog::IsPlainProgramName(const QString& collectorId) {
    return !collectorId.isEmpty() && !collectorId.contains('/') && !collectorId.contains('\\') &&
           !collectorId.contains("..");
}

QString CollectorDialog::CollectorProgramPath(const QString& collectorId) {
    return App::Path() + "/collector/k" + collectorId + ".exe";
}

// The missing-folder line is logged only when neither the file nor its folder exists; the result
// is whether the path names a file.
bool CollectorDialog::ProgramExists(const QString& path) const {
    const QFileInfo file(path);
    if (!file.exists() && !file.dir().exists())
        m_services.log("Collector folder not found: " + file.absolutePath(), 1);
    return file.isFile();
}

void CollectorDialog::LaunchCollector() {
    m_services.logActivity("Starting Collector", 1);
    const QString id = m_services.config().item(kProgramKey);
    // The id becomes part of a path: anything but a plain name could reach
    // a program outside the collector folder.
    const QString path = CollectorProgramPath(IsPlainProgramName(id) ? id : QString());
    // The conditions short-circuit, so the file check and the start run only for a plain name. A
    // missing file and a failed start log the same message.
    if (IsPlainProgramName(id) && ProgramExists(path) && m_startProgram(path, {"VISIBLE"}))
        return;
    m_services.logActivity("Unable to launch " + path + ", program not available", 0);
}

} // namespace limsbridge
