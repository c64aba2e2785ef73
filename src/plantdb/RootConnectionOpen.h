// Opening a connection to the plant database's root schema for an action the
// user started, with the two message boxes such actions show when it fails.
#pragma once

#include <memory>

namespace limsbridge {

class ConfigStore;
class DbConnection;
class Services;

//! Configures a connection manager from the settings and opens a root
//! connection without a progress window. On failure shows "Unable to init
//! Vell OXMO Connection Manager" or, titled "Failed to connect to Vell OXMO",
//! "Error :" and the connection's error text, and returns null.
std::unique_ptr<DbConnection> OpenRootConnectionOrSay(const Services& services, const ConfigStore& settings);

} // namespace limsbridge
