#include "import/WriteBatchSettings.h"

#include "core/ConfigStore.h"
#include "core/SettingValues.h"

#include <cmath>

namespace limsbridge {

namespace {

// The defaults come from the import benchmark on a server that flushes its log
// at every commit: 500 values per commit costs the import a few per cent
// against one transaction for everything, while a lost batch still costs
// little to replay.
constexpr NumberRule kValues{500, 1, 10000, 1};
constexpr NumberRule kMilliseconds{2000, 0, 60000, 0};
constexpr NumberRule kRetries{5, 0, 100, 0};
constexpr NumberRule kRetryMilliseconds{500, 0, 60000, 0};

qint32 read(const ConfigStore& config, const char* name, const NumberRule& rule, SettingReports& reports) {
    const QString key = QStringLiteral("OPTIONS\\WRITE_BATCH\\") + QLatin1String(name);
    const QString text = config.ItemExists(key) ? config.item(key) : QString();
    if (text.trimmed().isEmpty())
        return qint32(rule.fallback);
    return qint32(std::nearbyint(SettingValues::Number(key, text, rule, reports)));
}

} // namespace

WriteBatchSettings WriteBatchSettings::Read(const ConfigStore& config, SettingReports& reports) {
    WriteBatchSettings settings;
    settings.values = read(config, "VALUES", kValues, reports);
    settings.milliseconds = read(config, "MILLISECONDS", kMilliseconds, reports);
    settings.retries = read(config, "RETRIES", kRetries, reports);
    settings.retryMilliseconds = read(config, "RETRY_MILLISECONDS", kRetryMilliseconds, reports);
    return settings;
}

} // namespace limsbridge
