// The CSV settings of the "CSV" keys, as the program loaded them at its start:
// the service writes and uploads with these until it is restarted.
#pragma once

#include <QString>

namespace limsbridge {

struct CsvSettings {
    bool CsvOutputEnabled = false;
    bool CsvInputEnabled = false;
    QString CsvOutPath;
    QString CsvOutFileName;
    bool CsvOutOverwrite = false;
    bool CsvOutScadaStat = false;
    QString CsvInPath;
    QString CsvInFileName;
    bool CsvExportEnabled = false;
    QString CsvExpUrl;
    QString CsvExpUser;
    QString CsvExpPassword;
    QString CsvExpProxy;
    QString CsvExpPlant;
    QString CsvExpPlantId;
};

} // namespace limsbridge
