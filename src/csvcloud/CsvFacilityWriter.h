// Writes the values of an import run as lines of a CSV file instead of into
// the plant database: one line per value with its time stamp, the result's
// sample location and analyte, and the value text. The file is opened when the
// writer is made and closed when it is released; lock date and test mode are
// kept but filter nothing. The writer tells the path of its file, which the
// run hands to the upload that follows it.
#pragma once

#include "core/HashTable.h"

#include <QDateTime>
#include <QFile>
#include <QString>

namespace limsbridge {

class Services;
struct CsvSettings;

//! How a writer opens its file: the path, and whether to empty an existing file.
struct CsvOutputTarget {
    QString fullPath;
    bool overwrite = false;
};

//! The target of the configured folder and name template at a moment: the
//! folder is a plain prefix, the name's date tokens are expanded.
CsvOutputTarget ConfiguredCsvOutputTarget(const CsvSettings& csv, const QDateTime& moment);

class CsvFacilityWriter {
public:
    //! Opens the given file (a run fixes the name once for all its facilities).
    CsvFacilityWriter(const Services& services, const CsvOutputTarget& target);
    ~CsvFacilityWriter();
    CsvFacilityWriter(const CsvFacilityWriter&) = delete;
    CsvFacilityWriter& operator=(const CsvFacilityWriter&) = delete;

    //! The header line of a new or emptied file.
    static const char* const kHeaderLine;

    // What happened to the last value: both "performed" flags are set together.
    bool PerfromedPhysicalWrite = false;
    bool PerfromedLogicalWrite = false;
    bool ApprovalLevelDisabledWrite = false;
    QDateTime PerfromedWriteDateStamp;
    qint16 PerformedAINFOfieldsLogicalWrite = 0;
    qint16 PerformedAINFOfieldsPhysicalWrite = 0;

    //! True when the file was opened at creation.
    bool FileCreated() const { return m_file.isOpen(); }
    //! The full path of the writer's file, whether or not it could be opened.
    const QString& FullPath() const { return m_fullPath; }
    //! Why the file was not opened (the activity line written then); empty when it was.
    const QString& OpenFailure() const { return m_openFailure; }

    //! Lines are written only while the facility is non-empty.
    void setfacilID(const QString& facility) { m_facilID = facility; }
    void setLockDate(const QDateTime& lockDate) { m_lockDate = lockDate; }
    void setTestMode(bool testMode) { m_testMode = testMode; }

    //! Appends the line of one value; true when it was written. Text types
    //! ("T", "E", "B", "X") and non-numeric texts keep their text, other
    //! values are written in the general number form. The variable id,
    //! approval level and additional info are accepted for the common shape
    //! of the call and not used.
    bool WriteToZuriVARU(const QString& Vartype, qint32 varId, const QDateTime& DateStamp, double CurValue,
                         const QString& textValue, qint32 ApprovalLevel,
                         const HashTable<QString>* AdditionalInfoHash, const QString& strLimsLocation,
                         const QString& strLimsTest);

    //! One line of the file, without its line end: five quoted, unescaped fields.
    static QString CsvLine(const QString& start, const QString& stop, const QString& location,
                           const QString& analyte, const QString& value);

private:
    bool OpenOutputFile(const CsvOutputTarget& target);

    QFile m_file;
    QString m_fullPath;
    QString m_openFailure;
    const Services& m_services;
    QString m_facilID = QStringLiteral("0");
    QDateTime m_lockDate;
    bool m_testMode = false;
};

} // namespace limsbridge
