// Stored-procedure commands on PostgreSQL, through its Qt driver (inputs
// written as escaped literals) and through psqlODBC (the plain CALL with bound
// markers): INOUT outputs read by name, nulls in both directions, wall-clock
// dates, errors.
#include "platform/test_DbSupport.h"

#include "platform/DbCommand.h"
#include "platform/DbRecordset.h"
#include "platform/DbValue.h"

#include <memory>
#include <tuple>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// A small daily-value table with a write procedure that replaces the row of the
// same day and variable, and a seek procedure that answers NULL without a row.
const char* const schemaSql = R"sql(
CREATE TABLE datatbl (datestamp timestamp, varid integer, curvalue double precision, textvalue varchar(255),
                      audituser varchar(50), audittimestamp timestamp, status integer,
                      PRIMARY KEY (datestamp, varid));
CREATE PROCEDURE writedtbl("date" timestamp, varid integer, "value" double precision, textvalue varchar(255),
                           audituser varchar(50), status integer)
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO datatbl VALUES ("date", varid, "value", textvalue, audituser, "date" + interval '5 minutes', status)
    ON CONFLICT ON CONSTRAINT datatbl_pkey DO UPDATE
        SET curvalue = EXCLUDED.curvalue, textvalue = EXCLUDED.textvalue, audituser = EXCLUDED.audituser,
            audittimestamp = EXCLUDED.audittimestamp, status = EXCLUDED.status;
END $$;
CREATE PROCEDURE seekddatevarid(datestamp_1 timestamp, varid_2 integer, INOUT curvalue_3 double precision,
                                INOUT textvalue_4 varchar(255), INOUT varid_5 integer, INOUT audituser varchar(50),
                                INOUT audittimestamp timestamp, INOUT status integer)
LANGUAGE plpgsql AS $$
BEGIN
    SELECT d.curvalue, d.textvalue, d.varid, d.audituser, d.audittimestamp, d.status
      INTO curvalue_3, textvalue_4, varid_5, audituser, audittimestamp, status
      FROM datatbl d WHERE d.datestamp = datestamp_1 AND d.varid = varid_2;
END $$;
)sql";

// The two client paths each parameterised suite runs over.
enum class Route { QtDriver, Odbc };

// Serves two suites with different parameter types, so route() stays abstract and each suite maps
// its own parameter to a Route.
class DbCommandFixture : public ::testing::Test {
protected:
    virtual Route route() const = 0;
    bool odbc() const { return route() == Route::Odbc; }

    // Each test gets a fresh scratch database whose schema is loaded before the connection opens.
    // The ODBC string names schema "public" and the server's user and password.
    void SetUp() override {
        useProgramTimeZone();
        LB_REQUIRE_PG();
        m_database = std::make_unique<ScratchDatabase>();
        m_database->exec(schemaSql);
        m_connection.setConnectionString(odbc() ? psqlOdbcConnectionString(*m_database, "public",
                                                                           m_database->server().user,
                                                                           m_database->server().password)
                                                : pgSuperuserConnectionString(*m_database));
        m_connection.Open();
    }

    // Inputs are appended in writedtbl's argument order, and the recorded CALL lists values
    // positionally in that order. Values go in unconverted, so tests can pass wrong types. Sizes
    // 255 and 50 match the varchar columns.
    void write(const QVariant& date, const QVariant& varid, const QVariant& value, const QVariant& text,
               const QVariant& status = 0) {
        DbCommand command(m_connection, "writedtbl");
        command.Append("date", DbDataType::Date, DbParameterDirection::Input);
        command.Append("varid", DbDataType::Integer, DbParameterDirection::Input);
        command.Append("value", DbDataType::Double, DbParameterDirection::Input);
        command.Append("textvalue", DbDataType::VarWChar, DbParameterDirection::Input, 255);
        command.Append("audituser", DbDataType::VarChar, DbParameterDirection::Input, 50);
        command.Append("status", DbDataType::Integer, DbParameterDirection::Input);
        command.setValue("date", date);
        command.setValue("varid", varid);
        command.setValue("value", value);
        command.setValue("textvalue", text);
        command.setValue("audituser", "VIA_K52907");
        command.setValue("status", status);
        command.Execute();
        // Skipped when Execute throws, so m_lastStatement then keeps the earlier statement.
        m_lastStatement = command.lastStatement();
    }

    // Outputs go in as NULL. Status is InputOutput with 99 so tests see the server overwrite it:
    // with the stored status, or with NULL when SELECT INTO finds no row. The caller reads outputs
    // from the returned command.
    std::unique_ptr<DbCommand> seek(const QDateTime& date, int varid) {
        auto command = std::make_unique<DbCommand>(m_connection, "seekddatevarid");
        command->Append("datestamp_1", DbDataType::Date, DbParameterDirection::Input, 0, date);
        command->Append("varid_2", DbDataType::Integer, DbParameterDirection::Input, 0, varid);
        command->Append("curvalue_3", DbDataType::Double, DbParameterDirection::Output);
        command->Append("textvalue_4", DbDataType::VarWChar, DbParameterDirection::Output, 255);
        command->Append("varid_5", DbDataType::Integer, DbParameterDirection::Output);
        command->Append("audituser", DbDataType::VarChar, DbParameterDirection::Output, 50);
        command->Append("audittimestamp", DbDataType::Date, DbParameterDirection::Output);
        command->Append("status", DbDataType::Integer, DbParameterDirection::InputOutput, 0, 99);
        command->Execute();
        return command;
    }

    // Column 0 of the first row as text, or a null QString when there is no row.
    QString serverText(const QString& sql) {
        DbRecordset recordset(sql, m_connection);
        return recordset.Eof() ? QString() : DbValue::textOf(recordset.Field(0));
    }

    std::unique_ptr<ScratchDatabase> m_database;
    DbConnection m_connection;
    QString m_lastStatement;
};

class DbCommandTest : public DbCommandFixture, public ::testing::WithParamInterface<Route> {
protected:
    Route route() const override { return GetParam(); }
};

// The procedure stores audittimestamp as this time plus five minutes, read back as
// morning.addSecs(300).
const QDateTime morning(QDate(2024, 7, 1), QTime(10, 0, 0));

std::string routeName(Route route) {
    return route == Route::Odbc ? "Odbc" : "QtDriver";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Routes, DbCommandTest, ::testing::Values(Route::QtDriver, Route::Odbc),
                         [](const auto& info) { return routeName(info.param); });

// Both routes must report the same literal statement: the apostrophe doubled, the backslash
// doubled inside E'', and the date without a zone. Value() ignores case ("CURVALUE_3",
// "AuditUser"). Parameter(4) counts from zero: datestamp_1, varid_2, curvalue_3, textvalue_4,
// varid_5.
TEST_P(DbCommandTest, InputsAreEscapedLiteralsAndOutputsReadByName) {
    // A real backslash followed by n, not a newline.
    write(morning, 7, 1234.5, "O'Brien\\n");
    EXPECT_EQ(m_lastStatement,
              "CALL writedtbl('2024-07-01 10:00:00', 7, 1234.5, E'O''Brien\\\\n', 'VIA_K52907', 0)");

    const auto command = seek(morning, 7);
    EXPECT_EQ(command->lastStatement(),
              "CALL seekddatevarid('2024-07-01 10:00:00', 7, NULL, NULL, NULL, NULL, NULL, 99)");
    EXPECT_EQ(command->Value("CURVALUE_3").toDouble(), 1234.5);
    EXPECT_EQ(command->Value("textvalue_4").toString(), "O'Brien\\n");
    EXPECT_EQ(command->Value("varid_5").toInt(), 7);
    EXPECT_EQ(command->Value("AuditUser").toString(), "VIA_K52907");
    EXPECT_EQ(command->Value("audittimestamp").toDateTime(), morning.addSecs(300));
    EXPECT_EQ(command->Value("status").toInt(), 0);
    EXPECT_EQ(command->Parameter(4).Name(), "varid_5");
}

// Varid 8 has no row, so every INOUT comes back invalid, including status sent as 99.
TEST_P(DbCommandTest, SeekWithoutRowAnswersNulls) {
    const auto command = seek(morning, 8);
    EXPECT_FALSE(command->Value("varid_5").isValid());
    EXPECT_FALSE(command->Value("curvalue_3").isValid());
    EXPECT_FALSE(command->Value("textvalue_4").isValid());
    EXPECT_FALSE(command->Value("audittimestamp").isValid());
    EXPECT_FALSE(command->Value("status").isValid());
}

// An invalid QVariant writes SQL NULL and reads back invalid. QString("") stays a valid empty
// string, and 0.0 a real zero.
TEST_P(DbCommandTest, NullInputsStayNullAndEmptyTextStaysEmpty) {
    write(morning, 1, QVariant(), QVariant());
    write(morning, 2, 0.0, QString(""));
    const auto withNulls = seek(morning, 1);
    EXPECT_EQ(withNulls->Value("varid_5").toInt(), 1);
    EXPECT_FALSE(withNulls->Value("curvalue_3").isValid());
    EXPECT_FALSE(withNulls->Value("textvalue_4").isValid());
    const auto withEmpty = seek(morning, 2);
    EXPECT_TRUE(withEmpty->Value("textvalue_4").isValid());
    EXPECT_EQ(withEmpty->Value("textvalue_4").toString(), "");
    EXPECT_EQ(withEmpty->Value("curvalue_3").toDouble(), 0.0);
}

// The upsert on (datestamp, varid) leaves one row holding the second call's values.
TEST_P(DbCommandTest, WriteReplacesTheRowOfTheSameDayAndVariable) {
    write(morning, 3, 1.0, "first", 1);
    write(morning, 3, -2.25, "second", 2);
    EXPECT_EQ(serverText("select count(*) from datatbl"), "1");
    const auto command = seek(morning, 3);
    EXPECT_EQ(command->Value("curvalue_3").toDouble(), -2.25);
    EXPECT_EQ(command->Value("textvalue_4").toString(), "second");
    EXPECT_EQ(command->Value("status").toInt(), 2);
}

TEST_P(DbCommandTest, DateTimeKeepsItsWallClockThroughServerInAnotherZone) {
    // With the server reporting another zone, the stored and returned times keep 10:00 and 10:05,
    // so neither direction shifts them.
    EXPECT_EQ(serverText("show timezone"), "Pacific/Auckland");
    write(morning, 4, 1.0, "x");
    EXPECT_EQ(serverText("select datestamp::text from datatbl where varid = 4"), "2024-07-01 10:00:00");
    const auto command = seek(morning, 4);
    EXPECT_EQ(command->Value("varid_5").toInt(), 4);
    EXPECT_EQ(command->Value("audittimestamp").toDateTime(), QDateTime(QDate(2024, 7, 1), QTime(10, 5, 0)));
    // Dates given as ISO text are the same wall-clock time.
    write(QString("2024-07-01T10:00:00"), 4, 3.0, "y");
    // Reading 3.0 at morning shows the ISO text date hit the same key and replaced the row.
    EXPECT_EQ(seek(morning, 4)->Value("curvalue_3").toDouble(), 3.0);
}

// Inputs are converted to their parameter's type. The QDate becomes midnight, "5" and "2.5" become
// numbers, 42 becomes quoted text '42', and 2.5 for the integer status ends as 2.
TEST_P(DbCommandTest, InputsAreConvertedToTheParameterTypes) {
    write(QDate(2024, 7, 2), QString("5"), QString("2.5"), 42, 2.5);
    EXPECT_EQ(m_lastStatement, "CALL writedtbl('2024-07-02 00:00:00', 5, 2.5, '42', 'VIA_K52907', 2)");
    EXPECT_EQ(serverText("select concat_ws('|', datestamp, varid, curvalue, textvalue, status) from datatbl"),
              "2024-07-02 00:00:00|5|2.5|42|2");
}

// Each bad value is refused with InvalidArgument and a description naming the problem. The cases
// are 256 characters against size 255, "abc" for a double, a day-first date, and 3.0e10 above
// 2147483647.
TEST_P(DbCommandTest, BadInputIsRefusedAndConnectionStaysUsable) {
    struct Case {
        const char* name;
        QVariant date, varid, value, text;
        const char* descriptionPart;
    };
    const Case cases[] = {
        {"TextLongerThanSize", morning, 1, 1.0, QString(256, 'x'), "256 characters long, more than the 255"},
        {"NotANumber", morning, 1, QString("abc"), "x", "'abc' is not a number"},
        {"NotADate", QString("31/12/2024"), 1, 1.0, "x", "'31/12/2024' is not a date"},
        {"IntegerOutOfRange", morning, 3.0e10, 1.0, "x", "outside the range of a 32-bit integer"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const RaisedError error = raisedBy([&] { write(row.date, row.varid, row.value, row.text); });
        EXPECT_EQ(error.number(), DbError::InvalidArgument);
        EXPECT_TRUE(error.description().contains(row.descriptionPart)) << error.description().toStdString();
        // Exactly one error each time round: the list holds only the latest failure.
        ASSERT_EQ(m_connection.Errors().size(), 1);
        EXPECT_EQ(m_connection.Errors()[0].Number, DbError::InvalidArgument);
    }
    // The declared size of 255 characters is still accepted, and the connection still works after
    // four refusals.
    write(morning, 1, 1.0, QString(255, 'x'));
    EXPECT_EQ(seek(morning, 1)->Value("textvalue_4").toString().size(), 255);
}

// The number comes from PostgreSQL's SQLSTATE 42883 (undefined function). A name never appended
// makes Parameter raise ItemNotFound. "select 1" confirms the failed call left the connection
// usable.
TEST_P(DbCommandTest, FailingProcedureRaisesDriverErrorAndUnknownParameterRaises) {
    DbCommand command(m_connection, "no_such_procedure");
    command.Append("a", DbDataType::Integer, DbParameterDirection::Input, 0, 1);
    const RaisedError error = raisedBy([&] { command.Execute(); });
    EXPECT_EQ(error.number(), DbError::numberFor(DbDriverKind::PostgreSql, "42883"));
    EXPECT_TRUE(error.description().contains("no_such_procedure")) << error.description().toStdString();
    EXPECT_EQ(raisedBy([&] { command.Parameter("b"); }).number(), DbError::ItemNotFound);
    EXPECT_EQ(serverText("select 1"), "1");
}

TEST(DbCommand, SqliteHasNoProcedures) {
    ScratchSqliteFile file;
    DbConnection connection;
    connection.setConnectionString(file.connectionString());
    connection.Open();
    DbCommand command(connection, "anything");
    EXPECT_EQ(raisedBy([&] { command.Execute(); }).number(), DbError::NotSupported);
}

namespace {

// standard_conforming_strings off either as the database default, read by each new session, or
// through SET inside an open session.
enum class StringSetting { OffInDatabase, SwitchedOffInSession };

class DbCommandLiteralTest : public DbCommandFixture,
                             public ::testing::WithParamInterface<std::tuple<Route, StringSetting>> {
protected:
    Route route() const override { return std::get<0>(GetParam()); }
    StringSetting setting() const { return std::get<1>(GetParam()); }
};

} // namespace

// Texts reach the row as they were given and never run as statements, whether
// the database reads backslashes in plain literals as escapes from the start
// (the session then switches that off as it opens) or the session itself
// switches to that reading later.
TEST_P(DbCommandLiteralTest, TextsReachTheRowUnchangedWhateverTheBackslashSetting) {
    // Reopening after ALTER DATABASE starts a session with the new default. The second case then
    // also sets it in the session and confirms it with show.
    m_connection.Close();
    m_database->exec("ALTER DATABASE " + m_database->name() + " SET standard_conforming_strings = off");
    m_connection.Open();
    if (setting() == StringSetting::SwitchedOffInSession) {
        m_connection.Execute("SET standard_conforming_strings = off");
        ASSERT_EQ(serverText("show standard_conforming_strings"), "off");
    }
    const QStringList texts = awkwardTexts();
    for (int index = 0; index < texts.size(); ++index) {
        SCOPED_TRACE(texts[index].toStdString());
        // Each text gets its own varid from 100 upward and must come back both through the
        // procedure's output and through a plain select.
        EXPECT_NO_THROW(write(morning, 100 + index, double(index), texts[index]));
        EXPECT_EQ(seek(morning, 100 + index)->Value("textvalue_4").toString(), texts[index]);
        DbRecordset stored("select textvalue, octet_length(textvalue) as bytes from datatbl where varid = " +
                               QString::number(100 + index),
                           m_connection);
        EXPECT_EQ(stored.RecordCount(), 1);
        // Keeps Field from being read when the row count check has already failed.
        if (stored.Eof())
            continue;
        EXPECT_EQ(stored.Field("textvalue").toString(), texts[index]);
        // Equal byte counts show the server stored the same UTF-8 bytes, not merely
        // similar-looking text.
        EXPECT_EQ(stored.Field("bytes").toInt(), texts[index].toUtf8().size());
    }
    // The row count and the absent varid 666 show that no text added a row of its own.
    EXPECT_EQ(serverText("select count(*) from datatbl"), QString::number(texts.size()));
    EXPECT_EQ(serverText("select count(*) from datatbl where varid = 666"), "0");
}

INSTANTIATE_TEST_SUITE_P(Table, DbCommandLiteralTest,
                         ::testing::Combine(::testing::Values(Route::QtDriver, Route::Odbc),
                                            ::testing::Values(StringSetting::OffInDatabase,
                                                              StringSetting::SwitchedOffInSession)),
                         [](const auto& info) {
                             return routeName(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == StringSetting::OffInDatabase
                                         ? "OffInDatabase"
                                         : "SwitchedOffInSession");
                         });

// No output keeps the value of an earlier call: a call that answers no row, or
// fails, leaves every output null.
TEST_P(DbCommandTest, OutputsAreNullAfterACallWithoutRowOrAFailedCall) {
    // seeknothing takes eight plain inputs, so the call returns no output row. seekfails has
    // seek's INOUT layout but raises.
    m_database->exec(R"sql(
CREATE PROCEDURE seeknothing(a timestamp, b integer, c double precision, d varchar, e integer, f varchar,
                             g timestamp, h integer)
LANGUAGE plpgsql AS $$ BEGIN END $$;
CREATE PROCEDURE seekfails(a timestamp, b integer, INOUT c double precision, INOUT d varchar, INOUT e integer,
                           INOUT f varchar, INOUT g timestamp, INOUT h integer)
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'no seeking today'; END $$;
)sql");
    write(morning, 7, 1234.5, "stored");
    struct Case {
        const char* name;
        const char* procedure;
        bool fails;
    };
    const Case cases[] = {{"NoOutputRow", "seeknothing", false}, {"FailedCall", "seekfails", true}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto command = seek(morning, 7);
        ASSERT_EQ(command->Value("varid_5").toInt(), 7);
        ASSERT_EQ(command->Value("textvalue_4").toString(), "stored");
        // The appended parameters stay, so the same eight go to the new procedure. Status is reset
        // to 99, so a kept input would show up as a stale output.
        command->setCommandText(row.procedure);
        command->setValue("status", 99);
        if (row.fails)
            EXPECT_NE(raisedBy([&] { command->Execute(); }).number(), 0);
        else
            EXPECT_NO_THROW(command->Execute());
        // Every output is checked, status included.
        for (const char* output :
             {"curvalue_3", "textvalue_4", "varid_5", "audituser", "audittimestamp", "status"})
            EXPECT_FALSE(command->Value(output).isValid()) << output;
    }
}
