/*
 * Reads the lab source over a chosen date range through LabSourceReader and shows one LabResult at
 * a time in read-only boxes named after its fields. QuerySource builds a fresh reader, hands it
 * the additional-info map that loadControls loaded, reads, and shows the first record; NextRecord
 * advances that same reader. ShowCurrentRecord pairs kFields names with fieldOf values by
 * position, so the two lists must keep the same order.
 */
#include "ui/SourceReadTestDialog.h"

#include "core/DateText.h"
#include "core/HashTable.h"
#include "core/Services.h"
#include "plantdb/AdditionalInfoMap.h"
#include "source/LabResult.h"
#include "source/LabSourceReader.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace limsbridge {

namespace {

// The record's fields shown, each in a text box of the field's name.
constexpr std::array<const char*, 14> kFields = {
    "LimsCollectedDate",
    "LimsLocation",
    "LimsResult",
    "LimsResultFLAG",
    "LimsResultRAW",
    "LimsResultSECONDARY",
    "LimsSampleIdentifier",
    "LimsTest",
    "LimsUD1",
    "LimsUD2",
    "LimsUD3",
    "LimsUnits",
    "LimsValidatedBY",
    "LimsValidation",
};

// Builds all fourteen values and returns the one at index, which must lie in 0..13. An invalid
// collected date becomes a null variant, so it shows as NULL.
QVariant fieldOf(const LabResult& record, int index) {
    const QVariant values[] = {
        record.LimsCollectedDate.isValid() ? QVariant(record.LimsCollectedDate) : QVariant(),
        record.LimsLocation,
        record.LimsResult,
        record.LimsResultFLAG,
        record.LimsResultRAW,
        record.LimsResultSECONDARY,
        record.LimsSampleIdentifier,
        record.LimsTest,
        record.LimsUD1,
        record.LimsUD2,
        record.LimsUD3,
        record.LimsUnits,
        record.LimsValidatedBY,
        record.LimsValidation,
    };
    return values[index];
}

// For example, positionText(3, 12) gives "Showing Record 3 out of 12".
QString positionText(int number, int count) {
    return "Showing Record " + QString::number(number) + " out of " + QString::number(count);
}

} // namespace

SourceReadTestDialog::SourceReadTestDialog(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName("CommonTestSource");
    setWindowTitle("Source Read Test");
    auto* layout = new QVBoxLayout(this);
    auto* range = new QHBoxLayout;
    // Each picker sits in its own titled group inside the shared row. The object name lets the
    // picker be found by name.
    auto picker = [this, range](const char* name, const QString& frame) {
        auto* group = new QGroupBox(frame, this);
        auto* edit = new QDateTimeEdit(group);
        edit->setObjectName(name);
        edit->setDisplayFormat("MM/dd/yyyy hh:mm:ss AP");
        edit->setCalendarPopup(true);
        (new QVBoxLayout(group))->addWidget(edit);
        range->addWidget(group);
        return edit;
    };
    m_start = picker("dateS", "Start Date");
    m_end = picker("dateE", "End Date");
    layout->addLayout(range);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const char* caption) {
        auto* pushButton = new QPushButton(caption, this);
        pushButton->setObjectName(name);
        buttons->addWidget(pushButton);
        return pushButton;
    };
    connect(button("Command1", "Query Source"), &QPushButton::clicked, this,
            &SourceReadTestDialog::QuerySource);
    connect(button("Command2", "Next Record"), &QPushButton::clicked, this,
            &SourceReadTestDialog::NextRecord);
    connect(button("Command3", "Close"), &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);

    // The frame reads "Showing Record 0 out of 0" until a record is shown.
    m_position = new QGroupBox(positionText(0, 0), this);
    m_position->setObjectName("fraPosition");
    auto* form = new QFormLayout(m_position);
    // Each box takes the field name as its object name, and ShowCurrentRecord finds it again by
    // that name through findChild.
    for (const char* name : kFields) {
        auto* box = new QLineEdit(m_position);
        box->setObjectName(name);
        box->setReadOnly(true);
        form->addRow(QString::fromLatin1(name), box);
    }
    m_additionalInfo = new QListWidget(m_position);
    m_additionalInfo->setObjectName("lpVars");
    form->addRow("Additional Info", m_additionalInfo);
    layout->addWidget(m_position);

    // The default range runs from midnight of yesterday up to now.
    const QDateTime now = QDateTime::currentDateTime();
    m_start->setDateTime(QDateTime(now.date().addDays(-1), QTime(0, 0)));
    m_end->setDateTime(now);
}

SourceReadTestDialog::~SourceReadTestDialog() = default;

void SourceReadTestDialog::loadControls() {
    m_map.LoadMap(m_services.config(), m_services.logger());
    // The Additional Info list is hidden when the configured map has no entries.
    m_additionalInfo->setVisible(m_map.Count_Map() != 0);
}

void SourceReadTestDialog::QuerySource() {
    // Assigning a new reader destroys the previous one, so NextRecord always walks the latest
    // read.
    m_source = std::make_unique<LabSourceReader>(m_services, m_services.config());
    // The reader keeps a pointer to m_map. m_map is declared before m_source, so it is destroyed
    // after the reader.
    m_source->setAdditionalInfoMap(&m_map);
    m_source->PrepareForNextFacility("test");
    m_source->setStartDate(m_start->dateTime());
    m_source->setenddate(m_end->dateTime());
    // Numbering restarts at 1 for the first record of the new read.
    m_recordNumber = 1;
    bool failed = false;
    m_source->ReadLIMSdata(failed);
    if (failed)
        m_services.ask("Execution error occured", 48);
    // The record frame is hidden after a failed read and shown again by the next read that
    // succeeds.
    m_position->setVisible(!failed);
    ShowCurrentRecord();
}

void SourceReadTestDialog::NextRecord() {
    // Before any query there is no reader, and the button does nothing.
    if (!m_source)
        return;
    m_source->MoveNext_LimsRec();
    // Past the last record the count is not raised, and ShowCurrentRecord returns at EOF, so the
    // last record stays on screen.
    if (m_source->EOF_LimsRec())
        QApplication::beep();
    else
        ++m_recordNumber;
    ShowCurrentRecord();
}

void SourceReadTestDialog::ShowCurrentRecord() {
    // Leaves the boxes untouched when nothing was read or the reader is past its end.
    if (!m_source || m_source->RecordCount() <= 0 || m_source->EOF_LimsRec())
        return;
    const std::shared_ptr<LabResult> record = m_source->Get_LimsRec();
    if (!record)
        return;
    m_position->setTitle(positionText(m_recordNumber, m_source->RecordCount()));
    for (int i = 0; i < int(kFields.size()); ++i)
        ShowRecordField(findChild<QLineEdit*>(kFields[size_t(i)]), fieldOf(*record, i));
    ShowAdditionalInfo(record->LimsAINFO);
}

void SourceReadTestDialog::ShowRecordField(QLineEdit* box, const QVariant& value) {
    // A null or invalid value reads NULL in a disabled box, so a real text "NULL" can still be
    // told apart because its box stays enabled.
    const bool isNull = value.isNull() || !value.isValid();
    if (isNull)
        box->setText("NULL");
    else if (value.metaType().id() == QMetaType::QDateTime)
        box->setText(DateText::General(value.toDateTime()));
    else
        box->setText(value.toString());
    box->setEnabled(!isNull);
}

// Each entry becomes one line of key, tab and value. A record without additional info leaves the
// list empty.
void SourceReadTestDialog::ShowAdditionalInfo(const std::shared_ptr<HashTable<QString>>& fields) {
    m_additionalInfo->clear();
    if (!fields)
        return;
    for (const QString& key : fields->Keys())
        m_additionalInfo->addItem(key + '\t' + fields->Item(key));
}

} // namespace limsbridge
