// The query test of the source configuration dialog: the connection string
// it tests with, built from the unsaved controls, and the run of the query
// into the results grid with its verdict on the required columns.
#pragma once

#include <QString>

class QTableWidget;

namespace limsbridge {

class Services;

class DbConnection;

//! The test connection string for the text of the chosen database type
//! ("Oracle", "Microsoft SQL Server", anything else meaning Access).
QString BuildTestConnectionString(const QString& dbmsText, const QString& provider, const QString& dataSource,
                                  const QString& database, const QString& user, const QString& password,
                                  const QString& customization);

//! At most this many rows are shown.
inline constexpr int kQueryTestRowLimit = 500;

//! Runs query on connection and fills grid: a header of column names and one
//! row per result row, at most kQueryTestRowLimit (then a message says so).
//! verdict is set only when a row came back. Raises the database's error.
void RunQueryIntoGrid(const Services& services, DbConnection& connection, const QString& query,
                      QTableWidget* grid, QString& verdict);

} // namespace limsbridge
