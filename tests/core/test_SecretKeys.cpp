// Which keys count as secrets and how their values may be logged.
#include "core/SecretKeys.h"

#include <gtest/gtest.h>

using namespace limsbridge;

// Matching ignores case and surrounding spaces, and the whole key must match: "PASSWORD\\HINT" and
// "CSV\\CSV_EXP_PROXY\\PORT" are not secret even though they begin with a secret name. Switches
// such as PASSWORD_PROTECT_CONFIG and user names are not secret either.
TEST(SecretKeys, PasswordsAndCredentialsAreSecretButTheirSwitchesAreNot) {
    struct Row {
        const char* key;
        bool secret;
    };
    const Row rows[] = {
        {"OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD", true},
        {"K52907\\DB_CONN_PASSWORD", true},
        {"K52907\\TEMPLATE2\\DB_CONN_PASSWORD", true},
        {"CSV\\CSV_EXP_PWD", true},
        {"CSV\\CSV_EXP_PROXY", true},
        {"csv\\csv_exp_proxy", true},
        {"k52907\\db_conn_password", true},
        {" CSV\\CSV_EXP_PWD ", true},
        {"PASSWORD", true},
        {"OPTIONS\\PASSWORD_PROTECT_CONFIG", false},
        {"OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT", false},
        {"K52907\\DB_CONN_USERNAME", false},
        {"CSV\\CSV_EXP_USER", false},
        {"CSV\\CSV_EXP_URL", false},
        {"CSV\\CSV_EXP_PROXY\\PORT", false},
        {"PASSWORD\\HINT", false},
        {"OPTIONS", false},
        {"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsSecretKey(QString::fromUtf8(row.key)), row.secret) << row.key;
}

// A secret is logged as "###" only when its value is non-empty, and a single space already counts.
// An empty secret is logged empty, and values of non-secret keys are logged unchanged.
TEST(SecretKeys, OnlyASetSecretIsMasked) {
    struct Row {
        const char* key;
        const char* value;
        const char* logged;
    };
    const Row rows[] = {
        {"K52907\\DB_CONN_PASSWORD", "kljbvchx", "###"},
        {"K52907\\DB_CONN_PASSWORD", "", ""},
        {"K52907\\DB_CONN_PASSWORD", " ", "###"},
        {"CSV\\CSV_EXP_PROXY", "http://op:pw@proxy:3128", "###"},
        {"OPTIONS\\PASSWORD_PROTECT_CONFIG", "YES", "YES"},
        {"K52907\\DB_CONN_USERNAME", "ReadOnly", "ReadOnly"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LoggableValue(QString::fromUtf8(row.key), QString::fromUtf8(row.value)),
                  QString::fromUtf8(row.logged))
            << row.key << " = " << row.value;
}
