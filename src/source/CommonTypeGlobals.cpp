/*
 * Holds switches and helpers shared by the source side: the comment-writer flag, the default
 * matching settings, the source connection string and a reader of the ignore-case setting from the
 * global Config.
 */
#include "source/CommonTypeGlobals.h"

#include "core/Globals.h"
#include "core/QORConfiguration.h"
#include "source/CommonUnitConvert.h"
#include "source/CustomSource.h"

#include <exception>

namespace limsbridge {

bool CommentWriterEnabled = false;

// Registers the unit conversion tree first, then switches the comment writer on both in the flag
// and in the configuration's defaults.
void RegisterMatchingDefaults(QORConfiguration& config) {
    CommonUnitConvert::DefineTree(config);
    CommentWriterEnabled = true;
    config.DefineTree("TARGET\\COMMENTWRITER\\ENABLED", "TRUE");
    config.DefineTree("TARGET\\IGNORECASEDURINGMATCH\\ENABLED", "FALSE");
}

QString SourceConnectionString(bool mask) {
    try {
        CustomSource source;
        // Any std::exception while building the string gives an empty text.
        return source.GenerateSourceConnString(mask);
    } catch (const std::exception&) {
        return QString();
    }
}

bool IgnoreCaseEnabled() {
    // Without a global Config the setting counts as off.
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
