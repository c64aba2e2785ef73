/*
 * Reads a variable list from a CSV file into the one pseudo-facility instead of querying a
 * database. ReadZuriVARU decodes the file, normalises line ends and separators, and hands each
 * data line to ADHOCAddVariable. That method keeps the line text in m_entries and registers its
 * index with the base gatherer. Current_Variable later maps the base gatherer's cursor back to
 * that text, while each line's fields are kept in m_rows at its line number.
 */
#include "csvcloud/CsvVariableGatherer.h"

#include "core/AnsiCodePage.h"
#include "core/Services.h"
#include "platform/StopRequest.h"

#include <QFile>
#include <QFileInfo>

namespace limsbridge {

const QString CsvVariableGatherer::kFacility = QStringLiteral("CSVLIMS");

namespace {
constexpr qsizetype kLinesBetweenStopChecks = 4096;
} // namespace

CsvVariableGatherer::CsvVariableGatherer(const Services& services, const ConfigStore& settings,
                                         const CsvSettings& csv)
    : VariableGatherer(services, settings), m_listPath(csv.CsvInPath + csv.CsvInFileName) {
    // A list has no additional-info columns.
    FacilID2ainfoHash.reset();
}

bool CsvVariableGatherer::ReadZuriVARU() {
    FacilID2FacilNameHash = std::make_shared<HashTable<QString>>();
    const QString& path = m_listPath;
    // Only a missing file is logged; the open and read failures below return false silently.
    if (!QFileInfo(path).isFile()) {
        services().logActivity(QStringLiteral("Importfile '") + path + QStringLiteral("' Does not exist!"),
                               0);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = Ansi::toUnicode(file.readAll());
    if (file.error() != QFileDevice::NoError)
        return false;
    // Lists saved on Linux end their lines with LF alone.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A header alone gives one element and is rejected. A header followed by a newline gives two
    // elements and passes the check, then adds nothing because the second is empty.
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() < 2) {
        services().logActivity(
            QStringLiteral("Importfile '") + path + QStringLiteral("' does not contain any variables!"), 0);
        return false;
    }

    FacilID2FacilNameHash->Add(kFacility, kFacility);
    // Row 0 stands for the header, so data line i lands in m_rows[i].
    m_rows.assign(1, CsvVariableRow());
    m_rows.reserve(size_t(lines.size()));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A long list is read in pieces between which the program may be asked to end.
        if (i % kLinesBetweenStopChecks == 0 && StopRequested()) {
            services().logActivity(QStringLiteral("Reading the variable list '") + path +
                                       QStringLiteral("' was stopped because the program is ending."),
                                   0);
            return false;
        }
        if (lines[i].isEmpty())
            continue;
        QString entry = lines[i];
        // Either separator is accepted and the entry is kept with semicolons only: "A,B;C" becomes
        // "A;B;C".
        entry.replace(QLatin1Char(','), QLatin1Char(';'));
        const QStringList fields = entry.split(QLatin1Char(';'));
        // Six or more fields end the whole read with false; entries added from earlier lines stay
        // added.
        if (fields.size() > int(CsvVariableRow().size()))
            return false;
        if (!ADHOCAddVariable(kFacility, entry))
            return false;
        // Grows to i+1 rows, so rows of skipped empty lines stay empty. A duplicate line also
        // reaches here, because the add reports success, and still gets its row.
        m_rows.resize(size_t(i) + 1);
        for (qsizetype j = 0; j < fields.size(); ++j)
            m_rows[size_t(i)][size_t(j)] = fields[j];
    }
    return true;
}

bool CsvVariableGatherer::ListHasVariable(const QString& VarData) const {
    return m_earlierEntries.contains(VarData);
}

bool CsvVariableGatherer::ADHOCAddVariable(const QString& facility, const QString& VarData) {
    // Only entries before the most recent one are in the set. A line identical to the one just
    // added is therefore added a second time, while an older repeat is accepted without adding.
    if (ListHasVariable(VarData))
        return true;
    if (!m_entries.empty())
        m_earlierEntries.insert(m_entries.back());
    m_entries.push_back(VarData);
    // The base gatherer stores the new entry's index, its count less one, under the uppercased
    // facility.
    return VariableGatherer::ADHOCAddVariable(facility.toUpper(), qint32(m_entries.size()) - 1);
}

QString CsvVariableGatherer::Current_Variable() const {
    // at() throws std::out_of_range when the cursor lies outside the entries.
    return m_entries.at(size_t(VariableGatherer::Current_Variable()));
}

bool CsvVariableGatherer::ReadAboutCollector(qint32 interface_id, DbConnection& aRootCNN) {
    Q_UNUSED(interface_id);
    Q_UNUSED(aRootCNN);
    return true;
}

} // namespace limsbridge
