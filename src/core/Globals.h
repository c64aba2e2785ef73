// The process-wide objects and values that startup creates and the whole
// program uses. They are plain pointers owned by the startup sequence (or by a
// test that sets them up); null until then.
#pragma once

#include <QString>

namespace limsbridge {

class TextLogger;
class MessageBoxHandler;
class ConfigStore;
class NetInfo;

extern TextLogger* Logger;
extern MessageBoxHandler* MsgBoxHandler;
extern ConfigStore* Config;
extern NetInfo* HostNetInfo;
extern bool ServiceMode;

//! The CSV settings loaded once at startup from the "CSV" keys.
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
extern CsvSettings Csv;

} // namespace limsbridge
