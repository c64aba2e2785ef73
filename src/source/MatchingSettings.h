// Settings shared by the matcher and the write rules: the comment writer and
// case-insensitive matching switches, and the registration of their keys.
#pragma once

#include <QString>

namespace limsbridge {

class ConfigStore;
class Services;

//! Registers the unit-conversion keys and the two matching switches of the target side.
void RegisterMatchingDefaults(ConfigStore& config);

//! True only when "TARGET\IGNORECASEDURINGMATCH\ENABLED" in the settings is
//! exactly "TRUE"; false on any error.
bool IgnoreCaseEnabled(const ConfigStore& settings);

//! The source connection string of the settings, with "###" in
//! place of the password when mask is true; empty text when it cannot be built.
QString SourceConnectionString(const Services& services, const ConfigStore& settings, bool mask);

} // namespace limsbridge
