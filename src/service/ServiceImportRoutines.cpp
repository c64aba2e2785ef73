/*
 * Supplies import routines that only log. Each writes one level-0 line naming itself and the run's
 * test mode, and imports nothing.
 */
#include "service/ServiceImportRoutines.h"

#include "import/RunContext.h"

#include <QString>

namespace limsbridge {

namespace {

std::function<void(RunContext&)> loggingOnly(const QString& name) {
    return [name](RunContext& run) {
        // For example, "ImportAll(True) is not available in this program; nothing was imported."
        run.log(name + "(" + (run.testMode() ? "True" : "False") +
                    ") is not available in this program; nothing was imported.",
                0);
    };
}

} // namespace

ServiceImportRoutines HeadlessServiceImportRoutines() {
    return {loggingOnly(QStringLiteral("ImportAll")), loggingOnly(QStringLiteral("ImportAllFromCsv")), {}};
}

} // namespace limsbridge
