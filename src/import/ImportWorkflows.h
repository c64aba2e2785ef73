// The import workflows: prepare (connect, check the collector, gather the
// variables with their last-run and lock dates), choose the date range, run
// the import engine and report the outcome as activity lines.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace limsbridge {

class VariableGatherer;
class ConfigStore;
class Services;
class DbConnection;
class RunContext;

//! The super-user login of interactive imports, shown by the user interface.
class SuperUserLogin {
public:
    virtual ~SuperUserLogin() = default;
    //! True when valid credentials were given; userName receives the name entered.
    virtual bool askCredentials(DbConnection& rootConnection, QString& userName) = 0;
};

//! Configures a connection manager and opens a root connection, showing
//! "Unable to init Vell OXMO Connection Manager" or the connection error
//! titled "Failed to connect to Vell OXMO" on failure (then null).
std::unique_ptr<DbConnection> OpenRootConnectionWithMessages(const Services& services,
                                                             const ConfigStore& settings);

void ImportAll(RunContext& run);
//! A filled gatherer, or null when the preparation stopped.
std::unique_ptr<VariableGatherer> GatherVariablesForImport(RunContext& run);
//! Runs the prepared gatherer into the plant database, or into a CSV file when CSV output is on.
void RunImportToTargetOrCsv(RunContext& run, VariableGatherer& gatherer);
//! True when the engine went through every facility and rejected no result.
bool RunImportToTarget(RunContext& run, VariableGatherer& gatherer);
void ValidateCollectorVersion(const Services& services, const ConfigStore& settings);
void CheckCollectorVersion(const Services& services, const QString& collectorVersion);

} // namespace limsbridge
