// An import run that writes a CSV file instead of the plant database. The
// variables and their cross-references still come from the plant database;
// every value goes as one line with the variable's sample location and
// analyte. A write is tried once (a file needs no reconnection), comments are
// assembled but written nowhere, and there is no overwrite protection.
//
// The file name is expanded once per run, so that a run crossing a minute
// under "{nn}" keeps one file, and with overwrite on only the run's first
// writer empties it: every facility's lines stay. The run tells the file's
// path, for the upload that follows it.
#pragma once

#include "csvcloud/CsvFacilityWriter.h"
#include "import/ImportRun.h"

#include <memory>
#include <optional>

namespace limsbridge {

class CsvImportRun : public ImportRun {
public:
    explicit CsvImportRun(RunContext& run);
    ~CsvImportRun() override;

    //! The full path of the run's file; empty before its first facility.
    QString OutputPath() const { return m_target ? m_target->fullPath : QString(); }

protected:
    //! False, ending the run, when the file cannot be opened.
    bool OpenFacilityWriter(const QString& facility, const QDateTime& lockDate) override;
    void CloseFacilityWriter() override;
    bool WriteResult(const QVariant& result, const QString& comment, const VariableRecord& V, QDateTime slot,
                     const QString& sourceUnits, const std::shared_ptr<HashTable<QString>>& additionalInfo,
                     qint32 approvalLevel, const QDateTime& collectionDate) override;

    CsvFacilityWriter* csvWriter() { return m_csvWriter.get(); }
    //! Writes one value line and counts it in the run's statistics.
    bool WriteCsvValue(const VariableRecord& V, const QDateTime& stamp, double number, const QString& text,
                       qint32 approvalLevel, const QString& location, const QString& test);

private:
    std::unique_ptr<CsvFacilityWriter> m_csvWriter;
    //! The run's file, fixed by its first writer.
    std::optional<CsvOutputTarget> m_target;
};

} // namespace limsbridge
