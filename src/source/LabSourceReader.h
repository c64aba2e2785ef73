// The reader of the laboratory (LIMS) source database. For one import run it
// keeps a connection to the source, runs the user's query with the run's date
// range put in as literals of the source's dialect, and turns every usable row
// into a LabResult, which the import run then walks with a
// forward cursor. The rows are fetched one at a time and kept in a compact
// spool, so a long range costs little memory per result; a facility whose
// range and query are those of the previous read walks that read again.
#pragma once

#include "source/LabResultSpool.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace limsbridge {

class AdditionalInfoMap;
class ConfigStore;
class Services;
class LabResult;
class DbConnection;
class DbRowReader;

class LabSourceReader {
public:
    //! Reads with the settings, which must outlive it.
    LabSourceReader(const Services& services, const ConfigStore& settings);
    //! Closes the connection.
    ~LabSourceReader();
    LabSourceReader(const LabSourceReader&) = delete;
    LabSourceReader& operator=(const LabSourceReader&) = delete;

    //! The start of the range; replaces "#SD#" in the query.
    void setStartDate(const QDateTime& date) { m_startDate = date; }
    //! The end of the range; replaces "#ED#" in the query.
    void setenddate(const QDateTime& date) { m_endDate = date; }

    //! The map whose fields each result collects as its additional info (not
    //! owned); without one the results carry none.
    void setAdditionalInfoMap(AdditionalInfoMap* map) { m_additionalInfo = map; }

    //! Whether results that cannot be stored as values, and text that comes
    //! with a value, are written as comments: "TARGET\COMMENTWRITER\ENABLED"
    //! as of the last read, on until a read finds a Boolean there.
    bool CommentWriterEnabled() const { return m_commentWriterEnabled; }

    //! When true after a read the import run keeps the facility's last-run date.
    bool HoldLastRundate() const { return m_holdLastRundate; }
    void setHoldLastRundate(bool bHold) { m_holdLastRundate = bHold; }

    //! Clears the hold flag before the next facility is read.
    void PrepareForNextFacility(const QString& strFacilName);

    //! Connects when there is no connection and loads the records of the range;
    //! executionErrorOccured tells whether the read failed (a failed read may
    //! leave a partial set that must not be used).
    void ReadLIMSdata(bool& executionErrorOccured);

    bool EOF_LimsRec() const { return m_cursor >= m_recordCount; }
    qint32 RecordCount() const { return m_recordCount; }
    void MoveNext_LimsRec();
    //! The record under the cursor; null at the end.
    std::shared_ptr<LabResult> Get_LimsRec() const;

    //! Closes and drops the connection (errors ignored); the next read reconnects.
    void DestroyConnection();

    //! The tag block the import run writes into the log before each read.
    QString LogCustomSourceQuery() const;

    //! The connection string of the current configuration, with "###" in place
    //! of the password when MaskPassword is true.
    QString GenerateSourceConnString(bool MaskPassword);

    //! End-of-run hook; there is nothing to release before the object goes.
    void FinishRun_CleanUp() {}

private:
    bool OpenSourceConnection();
    bool EnsureSourceConnection();
    void CloseSourceConnection();
    void ConfigureSourceConnection(DbConnection& connection);
    QString BuildSourceConnectionString(bool maskPassword);
    bool LoadResultRecords();
    void loadRows(DbRowReader& rows, bool statusSwitch);
    //! Starts the walk of the spool at its first record.
    void walkFromFirst();
    void readCurrent();
    void LogResultRecord(const LabResult& record, int verbosity) const;
    static bool FieldExists(const DbRowReader& rows, const QString& name);

    QDateTime m_startDate;
    QDateTime m_endDate;
    bool m_holdLastRundate = false;
    const Services& m_services;
    const ConfigStore& m_settings;
    bool m_commentWriterEnabled = true;
    AdditionalInfoMap* m_additionalInfo = nullptr;
    qint16 m_databaseKind = 0;
    std::unique_ptr<DbConnection> m_connection;
    LabResultSpool m_spool;
    //! What the spool was read with; empty when it holds no complete read.
    QString m_spoolQuery;
    std::shared_ptr<LabResult> m_current;
    qint32 m_recordCount = 0;
    qint32 m_cursor = 0;
};

} // namespace limsbridge
