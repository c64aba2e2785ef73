#include "source/MatchingSettings.h"

#include "core/ConfigStore.h"
#include "core/Globals.h"
#include "source/LabSourceReader.h"
#include "source/UnitConverter.h"

#include <exception>

namespace limsbridge {

void RegisterMatchingDefaults(ConfigStore& config) {
    UnitConverter::DefineTree(config);
    config.DefineTree("TARGET\\COMMENTWRITER\\ENABLED", "TRUE");
    config.DefineTree("TARGET\\IGNORECASEDURINGMATCH\\ENABLED", "FALSE");
}

QString SourceConnectionString(bool mask) {
    try {
        LabSourceReader source;
        return source.GenerateSourceConnString(mask);
    } catch (const std::exception&) {
        return QString();
    }
}

bool IgnoreCaseEnabled() {
    if (!Config)
        return false;
    try {
        // Only the exact upper-case word switches it on; "True" does not.
        return Config->item(QStringLiteral("TARGET\\IGNORECASEDURINGMATCH\\ENABLED")) ==
               QLatin1String("TRUE");
    } catch (const RaisedError&) {
        return false;
    }
}

} // namespace limsbridge
