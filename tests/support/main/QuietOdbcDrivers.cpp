#include "QuietOdbcDrivers.h"

#include <QFile>
#include <QRegularExpression>

namespace limsbridge::testing {

namespace {

// Where unixODBC keeps the system's lists on Debian (odbcinst -j names them).
const char* const kSystemFolder = "/etc";

// The driver list with every section's logs switched off: the keys are left
// out where they stand and written once after the section's header.
QByteArray withLogsOff(const QByteArray& list) {
    static const QRegularExpression logKey(QStringLiteral("^\\s*(CommLog|Debug)\\s*="),
                                           QRegularExpression::CaseInsensitiveOption);
    QByteArray quiet;
    for (const QByteArray& line : list.split('\n')) {
        if (logKey.match(QString::fromUtf8(line)).hasMatch())
            continue;
        quiet += line + '\n';
        if (line.trimmed().startsWith('['))
            quiet += "CommLog=0\nDebug=0\n";
    }
    return quiet;
}

bool copyTo(const QString& target, const QByteArray& bytes) {
    QFile file(target);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

std::unique_ptr<QTemporaryDir> UseQuietOdbcDrivers() {
    if (qEnvironmentVariableIsSet("ODBCSYSINI"))
        return nullptr;
    QFile drivers(QString::fromLatin1(kSystemFolder) + "/odbcinst.ini");
    if (!drivers.open(QIODevice::ReadOnly))
        return nullptr;
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid() || !copyTo(folder->filePath("odbcinst.ini"), withLogsOff(drivers.readAll())))
        return nullptr;
    // The data sources stay the system's.
    QFile sources(QString::fromLatin1(kSystemFolder) + "/odbc.ini");
    if (sources.open(QIODevice::ReadOnly) && !copyTo(folder->filePath("odbc.ini"), sources.readAll()))
        return nullptr;
    qputenv("ODBCSYSINI", QFile::encodeName(folder->path()));
    return folder;
}

} // namespace limsbridge::testing
