#include "core/SecretKeys.h"

#include <QStringList>

#include <algorithm>

namespace limsbridge {

namespace {

// Keys whose names do not say "password" but whose text can hold one.
constexpr const char* kCredentialKeys[] = {
    "CSV\\CSV_EXP_PROXY",
};

const QString kMask = QStringLiteral("###");

} // namespace

bool IsSecretKey(const QString& key) {
    const QString upper = key.trimmed().toUpper();
    const QString lastPart = upper.section(QLatin1Char('\\'), -1);
    // "PASSWORD_PROTECT_CONFIG" is the switch, not the password: only a last
    // part that ends in the word names a secret.
    if (lastPart.endsWith(QLatin1String("PASSWORD")) || lastPart.endsWith(QLatin1String("PWD")))
        return true;
    return std::any_of(std::begin(kCredentialKeys), std::end(kCredentialKeys),
                       [&](const char* secret) { return upper == QLatin1String(secret); });
}

QString LoggableValue(const QString& key, const QString& value) {
    if (value.isEmpty() || !IsSecretKey(key))
        return value;
    return kMask;
}

} // namespace limsbridge
