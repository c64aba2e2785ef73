/*
 * Builds the connection string that a query test uses from the unsaved control values, and runs a
 * query into a QTableWidget. BuildTestConnectionString adds type-specific credential parts after
 * the provider and data source, then any custom text. RunQueryIntoGrid reads the recordset row by
 * row, stops at kQueryTestRowLimit, and judges the column names against kRequired through
 * verdictFor.
 */
#include "ui/SourceQueryTest.h"

#include "core/DateText.h"
#include "core/Services.h"
#include "platform/DbRecordset.h"

#include <QDateTime>
#include <QTableWidget>

#include <array>

namespace limsbridge {

namespace {

// The columns every source query must return, in the order the verdict names them.
constexpr std::array<const char*, 5> kRequired = {"FINAL", "SAMPDATE", "ANALYTE", "SAMPLOC", "UNITS"};

// Null and invalid variants both show as an empty cell. Date-times are formatted by
// DateText::General rather than by QVariant's own conversion.
QString cellText(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return QString();
    if (value.metaType().id() == QMetaType::QDateTime)
        return DateText::General(value.toDateTime());
    return value.toString();
}

// The comparison is exact, so the caller must pass names already in upper case. Missing names are
// listed in kRequired order, each followed by ", ", so a result lacking only UNITS gives "Failed
// Required Fields UNITS, " followed by " are not in result set".
QString verdictFor(const QStringList& upperNames) {
    QString missing;
    for (const char* name : kRequired) {
        if (!upperNames.contains(QLatin1String(name)))
            missing += QLatin1String(name) + QStringLiteral(", ");
    }
    if (missing.isEmpty())
        return QStringLiteral("Passed - All required fields present");
    return "Failed Required Fields " + missing + " are not in result set";
}

} // namespace

QString BuildTestConnectionString(const QString& dbmsText, const QString& provider, const QString& dataSource,
                                  const QString& database, const QString& user, const QString& password,
                                  const QString& customization) {
    QString text = "Provider=" + provider + ";Data Source=" + dataSource;
    // Every branch adds the user and password; only the catalog or system-database part differs.
    // Any type text other than the two named ones takes the last branch.
    if (dbmsText == QLatin1String("Oracle"))
        text += ";User Id=" + user + ";Password=" + password;
    else if (dbmsText == QLatin1String("Microsoft SQL Server"))
        text += ";Initial Catalog=" + database + ";User Id=" + user + ";Password=" + password +
                ";OLE DB Services=-2;";
    else
        text += ";Jet OLEDB:System Database=" + database + ";User Id=" + user + ";Password=" + password;
    // The custom text goes last, after "; ", so its keys come after the built ones.
    if (!customization.isEmpty())
        text += "; " + customization;
    return text;
}

void RunQueryIntoGrid(const Services& services, DbConnection& connection, const QString& query,
                      QTableWidget* grid, QString& verdict) {
    DbRecordset results(query, connection);
    const QStringList names = results.FieldNames();
    QStringList upperNames;
    for (const QString& name : names)
        upperNames << name.toUpper();
    // Columns and headers come from the field names even when no row comes back, so an empty
    // result still shows its columns.
    grid->setColumnCount(int(names.size()));
    grid->setHorizontalHeaderLabels(names);
    int rows = 0;
    while (!results.Eof()) {
        // The verdict is set inside the loop, so a result with no rows leaves it as the caller had
        // it.
        verdict = verdictFor(upperNames);
        // The check comes before the row is filled. With more rows than the limit, exactly
        // kQueryTestRowLimit rows are kept and the message shows once. With exactly the limit, Eof
        // ends the loop first and no message appears.
        if (rows == kQueryTestRowLimit) {
            services.ask("More than 500 rows returned, only the first 500 displayed", 0);
            break;
        }
        grid->setRowCount(rows + 1);
        for (int column = 0; column < names.size(); ++column)
            grid->setItem(rows, column, new QTableWidgetItem(cellText(results.Field(column))));
        ++rows;
        results.MoveNext();
    }
    // Setting the count again also clears the rows of an earlier run when this run returns none.
    grid->setRowCount(rows);
}

} // namespace limsbridge
