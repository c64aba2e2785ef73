// The ODBC driver settings of a test process. Debian's odbcinst.ini turns
// psqlODBC's communication log on, which writes a psqlodbc_<pid>.log into
// /tmp for every process that connects; a test leaves nothing outside its
// own temporary folders, so the tests give the driver manager their own copy
// of the driver list with the drivers' logs off.
#pragma once

#include <QTemporaryDir>

#include <memory>

namespace limsbridge::testing {

//! Writes the system's driver list with CommLog=0 and Debug=0 in every
//! section to a new folder and points ODBCSYSINI at it, for this process and
//! the programs it starts; the folder goes when the returned object does.
//! Nothing changes where ODBCSYSINI is set already (by a test process that
//! started this one, or by whoever runs the tests) or where the system has
//! no driver list.
std::unique_ptr<QTemporaryDir> UseQuietOdbcDrivers();

} // namespace limsbridge::testing
