// Daily values and comments through the facility's stored procedures, in both
// dialects: the parameters each procedure gets, the rows written, and the
// audit user stamped on them.
#include "plantdb/AuditUser.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/DailyComments.h"
#include "plantdb/DailyValues.h"
#include "platform/DbCommand.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/RaisedError.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Expected shape of one command parameter; type and direction are compared as plain ints against
// the DbParameter enums.
struct ParameterRow {
    const char* name;
    int type;
    int size;
    int direction;
};

// Checks the procedure name, the parameter count and then each parameter in position order; a
// count mismatch stops the check before any Parameter(i) is read out of range.
void expectSignature(const DbCommand& command, const char* procedure,
                     std::initializer_list<ParameterRow> rows) {
    EXPECT_EQ(command.CommandText(), procedure);
    ASSERT_EQ(command.ParameterCount(), int(rows.size())) << procedure;
    int position = 0;
    for (const ParameterRow& row : rows) {
        // Parameter is reached through a const_cast so the helper can take the command by const
        // reference.
        const DbParameter& parameter = const_cast<DbCommand&>(command).Parameter(position++);
        // Labels any failure below with procedure.parameter, since one call checks many
        // parameters.
        SCOPED_TRACE(std::string(procedure) + "." + row.name);
        EXPECT_EQ(parameter.Name(), row.name);
        EXPECT_EQ(int(parameter.Type()), row.type);
        EXPECT_EQ(parameter.Size(), row.size);
        EXPECT_EQ(int(parameter.Direction()), row.direction);
    }
}

// Midnight of one fixed day, shared by all tests; statements render it as a quoted literal with a
// zero time.
const QDateTime kDay(QDate(2024, 3, 5), QTime(0, 0));

// Parameterised by dialect (1 or 2); each case gets its own plant environment with one facility
// and one variable.
class DailyValueProcedures : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        LB_REQUIRE_PG();
        // The environment is built after LB_REQUIRE_PG, so nothing is created when that macro ends
        // the test.
        m_env = std::make_unique<PlantDbEnvironment>(GetParam());
        ASSERT_TRUE(m_env->addFacility("North", "North Plant"));
        PlantVariable variable;
        variable.facility = "North";
        variable.name = "Ammonia";
        m_varId = m_env->plant().addVariable(variable);
        // A zero id would mean the variable was not added.
        ASSERT_NE(m_varId, 0);
        // The manager only configures m_connection for the facility; it goes out of scope while
        // the connection stays open for the test.
        ConnectionManager manager(m_env->logger());
        ASSERT_TRUE(ConfigureConnectionManager(manager, m_env->config()));
        manager.ConfigCnn4FACILITY(m_connection, "North");
        ASSERT_NO_THROW(m_connection.Open());
    }

    // Reads the facility table directly, bypassing the procedures; ordering by datestamp makes
    // rows[0] the earliest day.
    QList<QVariantMap> dailyRows() {
        return m_env->plant().rows("select varid, datestamp, curvalue, textvalue, status, forced, audituser, "
                                   "audittimestamp from north.datatbl order by datestamp");
    }
    QList<QVariantMap> commentRows() {
        return m_env->plant().rows(
            "select varid, datestamp, comment, audituser from north.datatbl_c order by datestamp");
    }

    std::unique_ptr<PlantDbEnvironment> m_env;
    DbConnection m_connection;
    int m_varId = 0;
};

} // namespace

// An empty or missing name falls back to the product's own audit name; any other name is used as
// given.
TEST(AuditUser, WriteAsUserOrTheProductsOwnName) {
    EXPECT_EQ(AuditUserName(), "VIA_K52907");
    EXPECT_EQ(AuditUserName(""), "VIA_K52907");
    EXPECT_EQ(AuditUserName("LABTECH"), "LABTECH");
}

// An unopened connection is enough: Connect builds every command and its parameters without
// reaching the database.
TEST(DailyValueCommands, ParametersInOrderWithTypesSizesAndDirections) {
    DbConnection unopened;
    DailyValues values;
    values.Connect(unopened);
    // Seek takes two inputs and returns seven outputs.
    expectSignature(values.command(DailyValues::Procedure::Seek), "seekddatevarid",
                    {{"datestamp_1", 7, 0, 1},
                     {"varid_2", 3, 0, 1},
                     {"curvalue_3", 5, 0, 2},
                     {"textvalue_4", 202, 255, 2},
                     {"varid_5", 3, 0, 2},
                     {"audituser", 200, 50, 2},
                     {"audittimestamp", 7, 0, 2},
                     {"forced", 3, 0, 2},
                     {"status", 3, 0, 2}});
    expectSignature(values.command(DailyValues::Procedure::Delete), "deletedtbl",
                    {{"date", 7, 0, 1}, {"varid", 3, 0, 1}, {"audituser", 200, 50, 1}});
    expectSignature(values.command(DailyValues::Procedure::Write), "writedtbl",
                    {{"date", 7, 0, 1},
                     {"varid", 3, 0, 1},
                     {"value", 5, 0, 1},
                     {"textvalue", 202, 255, 1},
                     {"audituser", 200, 50, 1},
                     {"status", 3, 0, 1}});
    expectSignature(values.command(DailyValues::Procedure::SetForced), "SETFORCED",
                    {{"date", 7, 0, 1}, {"varid", 3, 0, 1}, {"audituser", 200, 50, 1}, {"forced", 3, 0, 1}});

    DailyComments comments;
    comments.Connect(unopened);
    expectSignature(comments.command(DailyComments::Procedure::Delete), "deletecmts",
                    {{"date", 7, 0, 1}, {"varId", 3, 0, 1}, {"audituser", 200, 50, 1}});
    // Comment text allows 2000 characters, against 255 for daily text.
    expectSignature(
        comments.command(DailyComments::Procedure::Write), "WRITETBL_C",
        {{"date", 7, 0, 1}, {"varId", 3, 0, 1}, {"comment_in", 202, 2000, 1}, {"audittuser", 200, 50, 1}});
    // Nothing is set before a call: every parameter starts without a value.
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(const_cast<DbCommand&>(values.command(DailyValues::Procedure::Seek))
                         .Parameter(i)
                         .Value()
                         .isValid());
}

// Calling before Connect raises number 91 for daily values and a RaisedError for comments.
TEST(DailyValueCommands, UseBeforeConnectRaises) {
    DailyValues values;
    try {
        values.WriteData(kDay, 1, 1.0, "", 0);
        ADD_FAILURE() << "no error";
    } catch (const RaisedError& error) {
        EXPECT_EQ(error.number(), 91);
    }
    DailyComments comments;
    EXPECT_THROW(comments.deletecmts(kDay, 1), RaisedError);
}

TEST_P(DailyValueProcedures, SeekWithoutRowLeavesOutputs) {
    DailyValues values;
    values.Connect(m_connection);
    // NoMatch is already true before the first seek.
    EXPECT_TRUE(values.NoMatch().toBool());
    double value = 42.5;
    QString text = "kept";
    QString user = "kept user";
    QDateTime stamp = kDay;
    qint32 forced = 7;
    qint32 status = 9;
    // No row on that day: NoMatch stays a true Bool, forced is reset to 0, and every other output
    // keeps its earlier value.
    values.SeekDateVarId(kDay, m_varId, value, text, &user, &stamp, &forced, &status);
    EXPECT_EQ(values.NoMatch().typeId(), QMetaType::Bool);
    EXPECT_TRUE(values.NoMatch().toBool());
    EXPECT_EQ(forced, 0);
    EXPECT_EQ(value, 42.5);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(user, "kept user");
    EXPECT_EQ(stamp, kDay);
    EXPECT_EQ(status, 9);
    // Output parameters are sent as NULL, so the statement has two real values and seven NULLs.
    EXPECT_EQ(
        values.command(DailyValues::Procedure::Seek).lastStatement(),
        QString("CALL seekddatevarid('2024-03-05 00:00:00', %1, NULL, NULL, NULL, NULL, NULL, NULL, NULL)")
            .arg(m_varId));
}

TEST_P(DailyValueProcedures, WriteThenSeekReadsTheRowBack) {
    DailyValues values;
    values.Connect(m_connection);
    // Leading and trailing spaces and the quote are stored as given; the statement doubles the
    // quote and adds the audit user before the status.
    values.WriteData(kDay, m_varId, 1.25, "  O'Brien ok ", 2);
    EXPECT_EQ(values.command(DailyValues::Procedure::Write).lastStatement(),
              QString("CALL writedtbl('2024-03-05 00:00:00', %1, 1.25, '  O''Brien ok ', 'VIA_K52907', 2)")
                  .arg(m_varId));

    const auto rows = dailyRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["varid"].toInt(), m_varId);
    EXPECT_EQ(rows[0]["datestamp"].toDateTime(), kDay);
    EXPECT_DOUBLE_EQ(rows[0]["curvalue"].toDouble(), 1.25);
    EXPECT_EQ(rows[0]["textvalue"].toString(), "  O'Brien ok ");
    EXPECT_EQ(rows[0]["status"].toInt(), 2);
    EXPECT_EQ(rows[0]["audituser"].toString(), "VIA_K52907");

    double value = 0;
    QString text;
    QString user;
    QDateTime stamp;
    qint32 forced = 5;
    qint32 status = 0;
    // Seeking 13 hours into the day still finds the midnight row, so the seek matches the day, not
    // the exact time; forced starts at 5 to show it is overwritten.
    values.SeekDateVarId(kDay.addSecs(3600 * 13), m_varId, value, text, &user, &stamp, &forced, &status);
    EXPECT_FALSE(values.NoMatch().toBool());
    EXPECT_DOUBLE_EQ(value, 1.25);
    // The text comes back trimmed, although the table holds the spaces.
    EXPECT_EQ(text, "O'Brien ok");
    EXPECT_EQ(user, "VIA_K52907");
    EXPECT_EQ(stamp, rows[0]["audittimestamp"].toDateTime());
    EXPECT_EQ(forced, 0);
    EXPECT_EQ(status, 2);

    // A second write of the day replaces the row, stamped with the write-as user.
    values.setAuditUser("LABTECH");
    // Empty text is stored as an empty string, not NULL, as the check on isNull shows.
    values.WriteData(kDay, m_varId, -3.5, "", 0);
    const auto replaced = dailyRows();
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_DOUBLE_EQ(replaced[0]["curvalue"].toDouble(), -3.5);
    EXPECT_EQ(replaced[0]["textvalue"].toString(), "");
    EXPECT_FALSE(replaced[0]["textvalue"].isNull());
    EXPECT_EQ(replaced[0]["audituser"].toString(), "LABTECH");
}

// Through ODBC each procedure is prepared once for the connection and then
// only run: after many calls the session holds one prepared statement for
// each procedure it called, neither none (prepared anew and dropped at every
// call) nor one per call.
TEST_P(DailyValueProcedures, ThroughOdbcACallRunAgainIsNotPreparedAgain) {
    // Only through ODBC does the session keep prepared statements to count.
    if (!PlantDbEnvironment::throughOdbc())
        GTEST_SKIP() << "the Qt driver sends each call as a statement of its own, and prepares none";
    DailyValues values;
    values.Connect(m_connection);
    // Five days, each with one seek and one write, so both procedures run five times.
    for (int day = 0; day < 5; ++day) {
        double value = 0;
        QString text;
        values.SeekDateVarId(kDay.addDays(day), m_varId, value, text);
        values.WriteData(kDay.addDays(day), m_varId, day + 0.5, QString::number(day + 0.5), 2);
    }

    EXPECT_EQ(dailyRows().size(), 5);
    DbRecordset prepared(
        "select statement from pg_prepared_statements where statement ilike 'CALL %' order by "
        "statement",
        m_connection);
    QStringList statements;
    for (; !prepared.Eof(); prepared.MoveNext())
        statements << prepared.Field(0).toString();
    // Exactly one prepared statement per procedure, with parameter placeholders instead of values.
    EXPECT_EQ(statements, (QStringList{"CALL seekddatevarid($1,$2,$3,$4,$5,$6,$7,$8,$9)",
                                       "CALL writedtbl($1,$2,$3,$4,$5,$6)"}));
}

// NULLs are written straight into the table, past the procedures, to test how the seek reads them.
TEST_P(DailyValueProcedures, NullTextAndTimeStampReadAsEmptyAndZeroDate) {
    DailyValues values;
    values.Connect(m_connection);
    values.WriteData(kDay, m_varId, 4, "x", 1);
    ASSERT_TRUE(m_env->plant().exec("update north.datatbl set textvalue = null, audittimestamp = null"));
    double value = 0;
    QString text = "before";
    QDateTime stamp;
    // nullptr skips an optional output; the user is not asked for here.
    values.SeekDateVarId(kDay, m_varId, value, text, nullptr, &stamp);
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(text.isEmpty());
    // A NULL timestamp reads as this zero date, not as an invalid QDateTime.
    EXPECT_EQ(stamp, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

// Unlike text and timestamp, a NULL value cannot be returned into the double and raises number 94.
TEST_P(DailyValueProcedures, NullStoredValueRaisesInvalidUseOfNull) {
    DailyValues values;
    values.Connect(m_connection);
    values.WriteData(kDay, m_varId, 4, "x", 1);
    ASSERT_TRUE(m_env->plant().exec("update north.datatbl set curvalue = null"));
    double value = 0;
    QString text;
    try {
        values.SeekDateVarId(kDay, m_varId, value, text);
        ADD_FAILURE() << "no error";
    } catch (const RaisedError& error) {
        EXPECT_EQ(error.number(), 94);
        EXPECT_EQ(error.description(), "Invalid use of Null");
    }
}

TEST_P(DailyValueProcedures, DeleteAndForced) {
    DailyValues values;
    values.Connect(m_connection);
    values.WriteData(kDay, m_varId, 10, "", 0);
    values.WriteData(kDay.addDays(1), m_varId, 11, "", 0);

    values.setAuditUser("FORCER");
    // SetForced changes only that day's row and stamps it with the current audit user.
    values.SetForced(kDay, m_varId, -1);
    EXPECT_EQ(values.command(DailyValues::Procedure::SetForced).lastStatement(),
              QString("CALL SETFORCED('2024-03-05 00:00:00', %1, 'FORCER', -1)").arg(m_varId));
    auto rows = dailyRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["forced"].toInt(), -1);
    EXPECT_EQ(rows[0]["audituser"].toString(), "FORCER");
    EXPECT_EQ(rows[1]["forced"].toInt(), 0);

    double value = 0;
    QString text;
    qint32 forced = 0;
    values.SeekDateVarId(kDay, m_varId, value, text, nullptr, nullptr, &forced);
    EXPECT_EQ(forced, -1);

    // Delete takes the audit user too, and removes only the row of the given day.
    values.deletedtbl(kDay, m_varId);
    EXPECT_EQ(values.command(DailyValues::Procedure::Delete).lastStatement(),
              QString("CALL deletedtbl('2024-03-05 00:00:00', %1, 'FORCER')").arg(m_varId));
    rows = dailyRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["datestamp"].toDateTime(), kDay.addDays(1));
    // After the delete, the seek finds nothing and resets forced to 0, though it held -1.
    values.SeekDateVarId(kDay, m_varId, value, text, nullptr, nullptr, &forced);
    EXPECT_TRUE(values.NoMatch().toBool());
    EXPECT_EQ(forced, 0);
}

// SetStatus reads the row first and writes only when the status differs.
TEST_P(DailyValueProcedures, SetStatusRewritesOnlyAChangedStatus) {
    DailyValues values;
    values.Connect(m_connection);
    values.WriteData(kDay, m_varId, 7.5, "seven", 1);

    // The same status: nothing is written (the audit user would change otherwise).
    values.setAuditUser("APPROVER");
    values.SetStatus(kDay, m_varId, 1);
    auto rows = dailyRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["audituser"].toString(), "VIA_K52907");

    // The rewrite keeps value and text and stamps the new audit user.
    values.SetStatus(kDay, m_varId, 3);
    rows = dailyRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["status"].toInt(), 3);
    EXPECT_DOUBLE_EQ(rows[0]["curvalue"].toDouble(), 7.5);
    EXPECT_EQ(rows[0]["textvalue"].toString(), "seven");
    EXPECT_EQ(rows[0]["audituser"].toString(), "APPROVER");

    // No row: nothing happens.
    values.SetStatus(kDay.addDays(2), m_varId, 3);
    EXPECT_EQ(dailyRows().size(), 1);
}

TEST_P(DailyValueProcedures, ErrorsReachTheCaller) {
    DailyValues values;
    values.Connect(m_connection);
    try {
        // 256 characters, one over the 255 size of textvalue, reaches the caller as number 3001.
        values.WriteData(kDay, m_varId, 1, QString(256, 'x'), 0);
        ADD_FAILURE() << "a 256-character text was accepted";
    } catch (const RaisedError& error) {
        EXPECT_EQ(error.number(), 3001);
    }
    EXPECT_NO_THROW(values.WriteData(kDay, m_varId, 1, QString(255, 'x'), 0));
    // With the connection closed, the write still raises rather than failing silently.
    m_connection.Close();
    EXPECT_THROW(values.WriteData(kDay, m_varId, 1, "", 0), RaisedError);
}

TEST_P(DailyValueProcedures, CommentsWriteReplaceAndDelete) {
    DailyComments comments;
    comments.Connect(m_connection);
    // The quotes in the comment are doubled in the statement.
    comments.WriteData(kDay, m_varId, "Sample 'A' cloudy");
    EXPECT_EQ(comments.command(DailyComments::Procedure::Write).lastStatement(),
              QString("CALL WRITETBL_C('2024-03-05 00:00:00', %1, 'Sample ''A'' cloudy', 'VIA_K52907')")
                  .arg(m_varId));
    comments.setAuditUser("LABTECH");
    // 2000 characters, the full size of comment_in, is accepted.
    comments.WriteData(kDay.addDays(1), m_varId, QString(2000, 'c'));
    auto rows = commentRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["comment"].toString(), "Sample 'A' cloudy");
    EXPECT_EQ(rows[0]["audituser"].toString(), "VIA_K52907");
    EXPECT_EQ(rows[1]["comment"].toString().size(), 2000);
    EXPECT_EQ(rows[1]["audituser"].toString(), "LABTECH");

    // A second comment on the same day replaces the first, so the row count stays two.
    comments.WriteData(kDay, m_varId, "replaced");
    rows = commentRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["comment"].toString(), "replaced");

    // One character over the limit raises.
    EXPECT_THROW(comments.WriteData(kDay, m_varId, QString(2001, 'c')), RaisedError);

    comments.deletecmts(kDay, m_varId);
    // The delete is stamped with the user set before it, LABTECH.
    EXPECT_EQ(comments.command(DailyComments::Procedure::Delete).lastStatement(),
              QString("CALL deletecmts('2024-03-05 00:00:00', %1, 'LABTECH')").arg(m_varId));
    rows = commentRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["datestamp"].toDateTime(), kDay.addDays(1));

    // The outputs are preset so the test can see whether Seekcmts writes them.
    QString comment = "kept";
    QString user = "kept";
    QDateTime stamp = kDay;
    comments.Seekcmts(kDay.addDays(1), m_varId, comment, user, stamp);
    EXPECT_EQ(comment, "kept");
    EXPECT_EQ(user, "kept");
    EXPECT_EQ(stamp, kDay);
    EXPECT_TRUE(comments.NoMatch().toBool());
}

// Every TEST_P runs once per dialect, named Oracle for 1 and SqlServer for 2.
INSTANTIATE_TEST_SUITE_P(BothDialects, DailyValueProcedures, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Oracle" : "SqlServer"; });
