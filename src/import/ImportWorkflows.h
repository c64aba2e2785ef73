// The import workflows: prepare (connect, check the collector, gather the
// variables with their last-run and lock dates), choose the date range, run
// the import engine and report the outcome as activity lines.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace limsbridge {

class VariableGatherer;
class DbConnection;

//! The super-user login of interactive imports, shown by the user interface.
class SuperUserLogin {
public:
    virtual ~SuperUserLogin() = default;
    //! True when valid credentials were given; userName receives the name entered.
    virtual bool askCredentials(DbConnection& rootConnection, QString& userName) = 0;
};
//! Installs the login (null: nobody can answer, so a protected import is cancelled).
void setSuperUserLogin(SuperUserLogin* login);
//! The installed login; null when none is.
SuperUserLogin* superUserLogin();

//! The run that writes a CSV file instead of the plant database, when CSV output is on.
using CsvOutputRun = std::function<void(VariableGatherer& gatherer, bool testMode)>;
void setCsvOutputRun(CsvOutputRun run);

//! Configures a connection manager and opens a root connection, showing
//! "Unable to init Vell OXMO Connection Manager" or the connection error
//! titled "Failed to connect to Vell OXMO" on failure (then null).
std::unique_ptr<DbConnection> OpenRootConnectionWithMessages();

void ImportAll(bool testMode);
//! A filled gatherer, or null when the preparation stopped.
std::unique_ptr<VariableGatherer> GatherVariablesForImport();
//! Runs the prepared gatherer into the plant database, or into a CSV file when CSV output is on.
void RunImportToTargetOrCsv(VariableGatherer& gatherer, bool testMode);
//! True when the engine went through every facility and rejected no result.
bool RunImportToTarget(VariableGatherer& gatherer, bool testMode);
void ValidateCollectorVersion();
void CheckCollectorVersion(const QString& collectorVersion);

} // namespace limsbridge
