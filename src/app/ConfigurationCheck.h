// The configuration check of `limsbridge --check`: everything an import
// needs, tried in order without importing. It reads the configuration, the
// plant database and the laboratory database and writes nothing: no value, no
// last run, no configuration, no log. One line per check, "OK", "FAIL" with
// what to do, or "SKIP" where an earlier failure leaves nothing to try.
#pragma once

#include "core/SettingValues.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace limsbridge {

class Services;

class DbConnection;
class LabSourceReader;
class VariableGatherer;
class VariableMatcher;

class ConfigurationCheck {
public:
    //! Each line of the report goes to print, without a line end.
    using Printer = std::function<void(const QString& line)>;

    //! Checks the home and the configuration of the services; homeProblem is
    //! what HomeProblem found (empty: none).
    ConfigurationCheck(Services& services, Printer print, QString homeProblem);
    ~ConfigurationCheck();

    //! Runs every check in order; true when none failed.
    bool run();

private:
    void checkHome();
    void checkSettings();
    void checkPlantDatabase();
    void checkCollector();
    void checkVariables();
    void checkSource();
    void checkMatching();
    void checkCsvFolder();
    void checkCloudSignIn();

    void ok(const QString& check, const QString& detail);
    void fail(const QString& check, const QString& problem, const QString& fix);
    void skip(const QString& check, const QString& why);
    //! The last line the work below logged at level 0 since the mark, for a failure's reason.
    QString loggedSinceMark() const;
    void markLog();

    Services& m_services;
    //! The settings replaced by their fallback or bound, told in the check.
    SettingReports m_reports;
    Printer m_print;
    QString m_homeProblem;
    bool m_failed = false;
    QStringList m_logged;
    qsizetype m_mark = 0;

    std::unique_ptr<DbConnection> m_root;
    std::unique_ptr<VariableGatherer> m_gatherer;
    std::unique_ptr<VariableMatcher> m_matcher;
    std::unique_ptr<LabSourceReader> m_source;
    bool m_collectorUsable = false;
    bool m_sourceRead = false;
};

} // namespace limsbridge
