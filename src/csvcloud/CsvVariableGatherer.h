// The variables of a run that takes its list from a CSV file instead of the
// plant database: every line after the header names a sample location, an
// analyte, a user-defined value, the decimal places and the variable type.
// All lines belong to the one pseudo-facility "CSVLIMS"; the gatherer walks
// them like the plant gatherer walks its variables, and keeps the lines
// themselves as rows, which the list run matches results against.
#pragma once

#include "plantdb/VariableGatherer.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace limsbridge {

struct CsvSettings;

class ConfigStore;

//! The fields of one list line: location, test, user-defined value 1,
//! decimal places, variable type code.
using CsvVariableRow = std::array<QString, 5>;
//! The lines of a list, indexed by their line number after the header (row 0
//! stays empty, and so does the row of an empty line).
using CsvVariableRows = std::vector<CsvVariableRow>;

class CsvVariableGatherer : public VariableGatherer {
public:
    //! The key and name of the one pseudo-facility.
    static const QString kFacility;

    //! Reads the list named by the CSV settings (input path and file name).
    CsvVariableGatherer(const Services& services, const ConfigStore& settings, const CsvSettings& csv);

    //! Reads the list named by the configured input folder and file name.
    //! False (with an activity line) when the file is missing or holds no
    //! line after the header; false without one for a line of more than five
    //! fields or a read error. Lines may end with CR LF or LF.
    bool ReadZuriVARU();
    //! Adds a list entry (a line with ";" separators) to the facility.
    bool ADHOCAddVariable(const QString& facility, const QString& VarData);
    //! The entry under the variable cursor.
    QString Current_Variable() const;
    //! Nothing to read for a list: true.
    bool ReadAboutCollector(qint32 interface_id, DbConnection& aRootCNN);
    //! The lines of the list read last.
    const CsvVariableRows& Rows() const { return m_rows; }

private:
    QString m_listPath;
    //! True when the entry was added before, the most recent entry excepted
    //! (as a search of the comma-joined list for the entry and a comma finds).
    bool ListHasVariable(const QString& VarData) const;

    CsvVariableRows m_rows;
    std::vector<QString> m_entries;
    // Every entry but the most recent one, so that a long list is searched
    // in constant time.
    QSet<QString> m_earlierEntries;
};

} // namespace limsbridge
