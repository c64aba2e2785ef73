// The source read test: reads the laboratory source for a date range exactly
// as an import run does and steps through the resulting records one by one.
#pragma once

#include "plantdb/AdditionalInfoMap.h"

#include <QDialog>
#include <QVariant>

#include <memory>

class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class QListWidget;

namespace limsbridge {

class Services;

class LabSourceReader;
template <typename T> class HashTable;

class SourceReadTestDialog : public QDialog {
    Q_OBJECT
public:
    explicit SourceReadTestDialog(const Services& services, QWidget* parent = nullptr);
    ~SourceReadTestDialog() override;

    void loadControls();
    //! "Query Source": reads the range of the two pickers.
    void QuerySource();
    //! "Next Record": beeps at the end and keeps the last record on screen.
    void NextRecord();
    //! The 1-based number of the record shown.
    int recordNumber() const { return m_recordNumber; }

private:
    const Services& m_services;
    void ShowCurrentRecord();
    static void ShowRecordField(QLineEdit* box, const QVariant& value);
    void ShowAdditionalInfo(const std::shared_ptr<HashTable<QString>>& fields);

    QDateTimeEdit* m_start = nullptr;
    QDateTimeEdit* m_end = nullptr;
    QGroupBox* m_position = nullptr;
    QListWidget* m_additionalInfo = nullptr;
    // The additional-info map as it is configured when the dialog opens.
    AdditionalInfoMap m_map;
    std::unique_ptr<LabSourceReader> m_source;
    int m_recordNumber = 0;
};

} // namespace limsbridge
