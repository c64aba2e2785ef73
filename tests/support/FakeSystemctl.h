// The stand-in for systemctl (tests/support/fake-systemctl), set up for one
// test: a folder of its own for its units, its mode and the calls it records,
// and first on PATH, so that it is the systemctl the program finds, until the
// object is destroyed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace limsbridge::testing {

class FakeSystemctl {
public:
    FakeSystemctl();
    ~FakeSystemctl();
    FakeSystemctl(const FakeSystemctl&) = delete;
    FakeSystemctl& operator=(const FakeSystemctl&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    //! The stand-in's folder.
    QString path() const { return m_dir.path(); }

    //! Writes the unit as `systemctl show` prints it: loaded, in the given
    //! ActiveState, with the main process and any further Key=Value lines.
    bool setUnit(const QString& unit, const QString& active, qint64 mainPid = 0,
                 const QStringList& extra = {}) const;
    void removeUnit(const QString& unit) const;
    //! A value of the unit as the stand-in keeps it now; empty when it has none.
    QString unitValue(const QString& unit, const QString& key) const;
    //! "normal", "no-manager", "broken", "refuse-stop" or "slow".
    bool setMode(const char* word) const;

    //! Every call's arguments, one call a line, oldest first.
    QStringList calls() const;
    //! The start, stop and restart requests among them (the calls that do not wait for their job).
    QStringList controlCalls() const;
    void clearCalls() const;

private:
    QString unitPath(const QString& unit) const;

    QTemporaryDir m_dir;
    QByteArray m_path;
};

} // namespace limsbridge::testing
