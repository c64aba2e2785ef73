/*
 * Registers the defaults of the matching switches and reads the case-insensitive switch back from
 * the settings. The connection string is built through a throwaway LabSourceReader, so callers
 * need no reader of their own.
 */
#include "source/MatchingSettings.h"

#include "core/ConfigStore.h"
#include "source/LabSourceReader.h"
#include "source/UnitConverter.h"

#include <exception>

namespace limsbridge {

void RegisterMatchingDefaults(ConfigStore& config) {
    UnitConverter::DefineTree(config);
    // On by default, so a fresh configuration writes unstorable results and value text as
    // comments.
    config.DefineTree("TARGET\\COMMENTWRITER\\ENABLED", "TRUE");
    config.DefineTree("TARGET\\IGNORECASEDURINGMATCH\\ENABLED", "FALSE");
}

QString SourceConnectionString(const Services& services, const ConfigStore& settings, bool mask) {
    try {
        // The reader lives only for this call; a std::exception from building or using it turns
        // into empty text, never a thrown error.
        LabSourceReader source(services, settings);
        return source.GenerateSourceConnString(mask);
    } catch (const std::exception&) {
        return QString();
    }
}

bool IgnoreCaseEnabled(const ConfigStore& settings) {
    try {
        // Only the exact upper-case word switches it on; "True" does not.
        return settings.item(QStringLiteral("TARGET\\IGNORECASEDURINGMATCH\\ENABLED")) ==
               QLatin1String("TRUE");
    } catch (const RaisedError&) {
        return false;
    }
}

} // namespace limsbridge
