// Static recordsets on PostgreSQL and SQLite: reading rows, nulls against
// empty text, names without regard to case, adding and changing rows with the
// values the database assigns read back, binary columns, wall-clock dates.
#include "platform/test_DbSupport.h"

#include "platform/DbRecordset.h"
#include "platform/DbValue.h"

#include <memory>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// The same databases through their Qt drivers and through ODBC drivers
// (psqlODBC as the SQL Server provider, the SQLite ODBC driver).
enum class Backend { PostgreSql, Sqlite, OdbcPostgreSql, OdbcSqlite };

// Each test runs once per Backend value. SetUp gives it an open connection to an empty scratch
// database of the matching kind, so tables such as sample can be created again by every test
// without clashing.
class DbRecordsetTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // The zone is pinned before the connection opens, so every date the test writes or reads
        // crosses between the program's zone and the server's.
        useProgramTimeZone();
        // Both PostgreSQL backends share the same kind of scratch database and differ only in the
        // connection string. The Qt driver gets the superuser string. The ODBC path gets psqlODBC
        // with public as the catalog and the server's own user and password.
        if (postgres()) {
            LB_REQUIRE_PG();
            m_postgres = std::make_unique<ScratchDatabase>();
            m_connection.setConnectionString(GetParam() == Backend::PostgreSql
                                                 ? pgSuperuserConnectionString(*m_postgres)
                                                 : psqlOdbcConnectionString(*m_postgres, "public",
                                                                            m_postgres->server().user,
                                                                            m_postgres->server().password));
        } else {
            // The file lives in a temporary folder owned by m_sqlite and is reached either through
            // the SQLite provider or through the SQLite ODBC driver.
            m_sqlite = std::make_unique<ScratchSqliteFile>();
            m_connection.setConnectionString(GetParam() == Backend::Sqlite
                                                 ? m_sqlite->connectionString()
                                                 : m_sqlite->odbcConnectionString());
        }
        // Opened here so that each test body can Execute its create table statements at once.
        m_connection.Open();
    }

    //! Laboratory databases are only read through the SQLite ODBC driver, which
    //! hands back no database-assigned ids.
    bool handsBackAssignedIds() const { return GetParam() != Backend::OdbcSqlite; }
    // Decides the column type names in idColumn and binaryType, and whether the texts test
    // switches standard_conforming_strings off.
    bool postgres() const {
        return GetParam() == Backend::PostgreSql || GetParam() == Backend::OdbcPostgreSql;
    }
    // Both forms give the first added row a positive id and the next one that id plus one. The
    // AddNew test checks this as firstId + 1.
    QString idColumn() const {
        return postgres() ? "id serial primary key" : "id integer primary key autoincrement";
    }
    QString binaryType() const { return postgres() ? "bytea" : "blob"; }
    // The same type name on every backend, so each table is created with identical SQL text.
    QString dateType() const { return "timestamp"; }
    //! The stored date-time as the database itself writes it as text.
    QString storedText(const QString& column, const QString& tableAndWhere) {
        // Casting to text makes the database render the value itself. The comparison then sees
        // what was stored, not a driver's conversion. It also turns count(*) into text such as
        // "0".
        const QString expression = "cast(" + column + " as text)";
        DbRecordset recordset("select " + expression + " as t from " + tableAndWhere, m_connection);
        // An empty QString when the statement returns no row.
        return recordset.Eof() ? QString() : recordset.Field("t").toString();
    }

    // Declared before m_connection, so they are destroyed after it. Members are destroyed in
    // reverse order, which closes the connection before its database or file goes away.
    std::unique_ptr<ScratchDatabase> m_postgres;
    std::unique_ptr<ScratchSqliteFile> m_sqlite;
    DbConnection m_connection;
};

// Takes the list by value and lowers each name in place. Comparisons then ignore the case each
// database reports for names written as Name or NOTE.
QStringList lowerCased(QStringList names) {
    for (QString& name : names)
        name = name.toLower();
    return names;
}

// Built without a zone, so it is a local wall-clock time that each save and read must give back
// unchanged.
const QDateTime march15(QDate(2024, 3, 15), QTime(10, 20, 30));

} // namespace

TEST_P(DbRecordsetTest, ReadsRowsWithNullsApartFromEmptyText) {
    m_connection.Execute(
        "create table sample (id integer, name varchar(20), note varchar(20), amount double precision, "
        "stamp " +
        dateType() + ")");
    // Row 1 has NULL in note and row 2 has empty text, so the test can tell the two apart. Row 2's
    // stamp and row 3's amount are NULL too.
    m_connection.Execute("insert into sample values (1, 'alpha', NULL, 1.5, '2024-03-15 10:20:30'), "
                         "(2, 'beta', '', -2, NULL), (3, 'gamma', 'x', NULL, '2024-12-31 23:59:59')");
    // Column names are written in mixed case in the statement. Field must find them whatever case
    // the caller uses.
    DbRecordset recordset("select id, Name, NOTE, amount, stamp from sample order by id", m_connection);
    EXPECT_EQ(recordset.RecordCount(), 3);
    EXPECT_EQ(recordset.FieldCount(), 5);
    EXPECT_EQ(lowerCased(recordset.FieldNames()), QStringList({"id", "name", "note", "amount", "stamp"}));

    ASSERT_FALSE(recordset.Eof());
    EXPECT_EQ(recordset.Field("ID").toInt(), 1);
    EXPECT_EQ(recordset.Field("name").toString(), "alpha");
    EXPECT_EQ(recordset.Field("nAmE").toString(), "alpha");
    EXPECT_EQ(recordset.Field(1).toString(), "alpha");
    // A NULL comes back as an invalid QVariant, and DbValue::isNull accepts it.
    EXPECT_FALSE(recordset.Field("Note").isValid());
    EXPECT_TRUE(DbValue::isNull(recordset.Field("Note")));
    EXPECT_EQ(recordset.Field(3).toDouble(), 1.5);
    // dateOf gives march15 whichever form the driver hands over, whether a date-time or text.
    EXPECT_EQ(DbValue::dateOf(recordset.Field("STAMP")), march15);

    recordset.MoveNext();
    EXPECT_EQ(recordset.Field("id").toInt(), 2);
    // Empty text is valid and not null, unlike row 1's NULL note.
    EXPECT_TRUE(recordset.Field("note").isValid());
    EXPECT_FALSE(recordset.Field("note").isNull());
    EXPECT_EQ(recordset.Field("note").toString(), "");
    EXPECT_EQ(recordset.Field("amount").toDouble(), -2.0);
    EXPECT_FALSE(recordset.Field("stamp").isValid());

    recordset.MoveNext();
    EXPECT_EQ(recordset.Field("note").toString(), "x");
    EXPECT_FALSE(recordset.Field("amount").isValid());
    // textOf renders the date-time with a blank between date and time.
    EXPECT_EQ(DbValue::textOf(recordset.Field("stamp")), "2024-12-31 23:59:59");

    recordset.MoveNext();
    EXPECT_TRUE(recordset.Eof());
    // Past the last row, both Field and MoveNext raise NoCurrentRecord. MoveFirst then brings the
    // cursor back to row 1, because the recordset holds all its rows.
    EXPECT_EQ(raisedBy([&] { recordset.Field("id"); }).number(), DbError::NoCurrentRecord);
    EXPECT_EQ(raisedBy([&] { recordset.MoveNext(); }).number(), DbError::NoCurrentRecord);
    recordset.MoveFirst();
    EXPECT_EQ(recordset.Field("id").toInt(), 1);
    EXPECT_EQ(raisedBy([&] { recordset.Field("nope"); }).number(), DbError::ItemNotFound);
    // Index 5 is one past the last of the five fields, so it raises the same error as an unknown
    // name.
    EXPECT_EQ(raisedBy([&] { recordset.Field(5); }).number(), DbError::ItemNotFound);
    EXPECT_TRUE(recordset.hasField("AMOUNT"));
    EXPECT_FALSE(recordset.hasField("amounts"));
}

TEST_P(DbRecordsetTest, OpenWithFieldsLoadsOnlyTheWantedFieldsAndRefusesTheOthers) {
    m_connection.Execute("create table sample (id integer, name varchar(20), note varchar(20), stamp " +
                         dateType() + ")");
    m_connection.Execute("insert into sample values (1, 'alpha', NULL, '2024-03-15 10:20:30'), "
                         "(2, 'beta', 'b', NULL)");
    DbRecordset recordset;
    QStringList asked;
    // The test expects the predicate to be asked once per column, in select order. Only columns it
    // accepts are loaded, yet every name stays in FieldNames at its own index.
    recordset.OpenWithFields("select id, Name, note, stamp from sample order by id", m_connection,
                             [&asked](const QString& name) {
                                 asked << name.toLower();
                                 return name.toLower() == "name" || name.toLower() == "stamp";
                             });
    EXPECT_EQ(asked, QStringList({"id", "name", "note", "stamp"}));
    EXPECT_EQ(recordset.RecordCount(), 2);
    EXPECT_EQ(lowerCased(recordset.FieldNames()), QStringList({"id", "name", "note", "stamp"}));
    // stamp keeps index 3 even though id and note before it were not loaded.
    EXPECT_EQ(recordset.fieldIndex("STAMP"), 3);
    EXPECT_EQ(recordset.Field("NAME").toString(), "alpha");
    EXPECT_EQ(DbValue::dateOf(recordset.Field(3)), march15);
    const RaisedError unloaded = raisedBy([&] { recordset.Field("id"); });
    EXPECT_EQ(unloaded.number(), DbError::ItemNotFound);
    EXPECT_EQ(unloaded.description(), "The field 'id' was not loaded");
    // Index 2 is note, which the predicate refused.
    EXPECT_EQ(raisedBy([&] { recordset.Field(2); }).number(), DbError::ItemNotFound);
    recordset.MoveNext();
    EXPECT_EQ(recordset.Field(1).toString(), "beta");
    EXPECT_FALSE(recordset.Field("stamp").isValid());
    // A recordset opened with a field filter refuses changes with NotSupported.
    EXPECT_EQ(raisedBy([&] { recordset.setField("name", "x"); }).number(), DbError::NotSupported);

    // A plain Open on the same object loads every field again.
    recordset.Open("select id, note from sample order by id", m_connection);
    // The plain Open loads id again, which the filtered open had refused.
    EXPECT_EQ(recordset.Field("id").toInt(), 1);
    EXPECT_FALSE(recordset.Field("note").isValid());
}

// With no rows, RecordCount is 0 and Eof holds at once, yet the field names still come from the
// statement's columns.
TEST_P(DbRecordsetTest, EmptyResultIsAtEndWithItsFields) {
    m_connection.Execute("create table sample (id integer, name varchar(20))");
    DbRecordset recordset("select * from sample", m_connection);
    EXPECT_EQ(recordset.RecordCount(), 0);
    EXPECT_TRUE(recordset.Eof());
    EXPECT_EQ(lowerCased(recordset.FieldNames()), QStringList({"id", "name"}));
}

TEST_P(DbRecordsetTest, FailedStatementRaisesAndConnectionStaysUsable) {
    DbRecordset recordset;
    // A failing Open raises, and the test expects the description to name the missing table.
    const RaisedError error = raisedBy([&] { recordset.Open("select * from missing_table", m_connection); });
    EXPECT_TRUE(error.description().contains("missing_table")) << error.description().toStdString();
    // The connection keeps the failure in Errors until the next successful statement; after the
    // next Open the test expects Errors to be empty.
    EXPECT_EQ(m_connection.Errors().size(), 1);
    // The recordset stays closed after the failed Open and can be opened again.
    EXPECT_FALSE(recordset.isOpen());
    recordset.Open("select 7 as seven", m_connection);
    EXPECT_EQ(recordset.Field("SEVEN").toInt(), 7);
    EXPECT_TRUE(m_connection.Errors().isEmpty());
}

// Without a lock type the recordset is read-only, so setField and AddNew both raise NotSupported.
TEST_P(DbRecordsetTest, ReadOnlyRecordsetRefusesChanges) {
    m_connection.Execute("create table sample (id integer)");
    m_connection.Execute("insert into sample values (1)");
    DbRecordset recordset("select id from sample", m_connection);
    EXPECT_EQ(raisedBy([&] { recordset.setField("id", 2); }).number(), DbError::NotSupported);
    EXPECT_EQ(raisedBy([&] { recordset.AddNew(); }).number(), DbError::NotSupported);
}

TEST_P(DbRecordsetTest, AddNewReadsBackDatabaseAssignedIdAndDefaults) {
    if (!handsBackAssignedIds())
        GTEST_SKIP() << "no database-assigned ids through the SQLite ODBC driver";
    m_connection.Execute("create table calcqueue (" + idColumn() +
                         ", status integer, vlist varchar(100), datestart " + dateType() +
                         ", facility varchar(30), audituser varchar(50) default 'dbdefault')");
    // ID=0 matches no row, so the recordset starts empty and serves only to add rows. The table
    // name is in upper case here but was created in lower case.
    DbRecordset recordset("select * from CALCQUEUE where ID=0", m_connection, DbLockType::Pessimistic);
    EXPECT_EQ(recordset.RecordCount(), 0);
    recordset.AddNew();
    recordset.setField("status", 0);
    // Empty text must be saved as empty, not as NULL, as checked further down.
    recordset.setField("vlist", QString(""));
    recordset.setField("DateStart", march15);
    // The quote inside the value must reach the table unchanged.
    recordset.setField("facility", "FAC'1");
    // After Update the test expects the database-assigned id and the default audituser to be
    // readable from the same recordset.
    recordset.Update();
    const int firstId = recordset.Field("id").toInt();
    EXPECT_GT(firstId, 0);
    EXPECT_EQ(recordset.Field("audituser").toString(), "dbdefault");
    // Update ends the editing state that AddNew began.
    EXPECT_FALSE(recordset.editing());

    recordset.AddNew();
    recordset.setField("facility", "FAC2");
    recordset.Update();
    // The second added row gets the next id, and RecordCount counts both added rows.
    EXPECT_EQ(recordset.Field("ID").toInt(), firstId + 1);
    EXPECT_EQ(recordset.RecordCount(), 2);

    DbRecordset check("select id, status, vlist, datestart, facility from calcqueue order by id",
                      m_connection);
    ASSERT_EQ(check.RecordCount(), 2);
    EXPECT_EQ(check.Field("id").toInt(), firstId);
    EXPECT_EQ(check.Field("status").toInt(), 0);
    EXPECT_TRUE(check.Field("vlist").isValid());
    EXPECT_EQ(check.Field("vlist").toString(), "");
    EXPECT_EQ(DbValue::dateOf(check.Field("datestart")), march15);
    EXPECT_EQ(check.Field("facility").toString(), "FAC'1");
    check.MoveNext();
    // Columns the second AddNew never set are stored as NULL.
    EXPECT_FALSE(check.Field("status").isValid());
    EXPECT_FALSE(check.Field("datestart").isValid());
}

TEST_P(DbRecordsetTest, ChangingRowUpdatesOnlyTheRowOfTheStatementsWhere) {
    m_connection.Execute("create table g2_server_run (interface_id integer, filename varchar(30), lastrun " +
                         dateType() + ", workstation varchar(30))");
    // Two rows share interface_id 5 and two share filename FAC'A. Only the where's combination of
    // both picks exactly one row, so an update keyed on either alone would change too much.
    m_connection.Execute(
        "insert into g2_server_run values (5, 'FAC''A', '2024-01-01 00:00:00', 'old'), "
        "(5, 'FACB', '2024-01-01 00:00:00', 'old'), (6, 'FAC''A', '2024-01-01 00:00:00', 'old')");
    {
        // An Optimistic lock allows changes. setField without AddNew edits the current row.
        DbRecordset recordset("Select INTERFACE_ID, FILENAME, LASTRUN, WorkStation from g2_server_run "
                              "where interface_id = 5 and filename='FAC''A'",
                              m_connection, DbLockType::Optimistic);
        ASSERT_EQ(recordset.RecordCount(), 1);
        recordset.setField("LASTRUN", march15);
        recordset.setField("workstation", "lab-pc");
        // The first setField starts editing, with no separate call needed.
        EXPECT_TRUE(recordset.editing());
        recordset.Update();
        EXPECT_EQ(recordset.Field("WorkStation").toString(), "lab-pc");
    }
    DbRecordset check("select interface_id, filename, lastrun, workstation from g2_server_run "
                      "order by interface_id, filename",
                      m_connection);
    // The other two rows must keep 'old' and their original lastrun.
    ASSERT_EQ(check.RecordCount(), 3);
    EXPECT_EQ(check.Field("filename").toString(), "FAC'A");
    EXPECT_EQ(check.Field("workstation").toString(), "lab-pc");
    EXPECT_EQ(DbValue::dateOf(check.Field("lastrun")), march15);
    check.MoveNext();
    EXPECT_EQ(check.Field("filename").toString(), "FACB");
    EXPECT_EQ(check.Field("workstation").toString(), "old");
    check.MoveNext();
    EXPECT_EQ(check.Field("interface_id").toInt(), 6);
    EXPECT_EQ(check.Field("workstation").toString(), "old");
    EXPECT_EQ(DbValue::textOf(check.Field("lastrun")), "2024-01-01 00:00:00");
}

// Adds the row if it is missing, otherwise edits it. The first pass finds no row and adds one; the
// second finds that row and changes it.
TEST_P(DbRecordsetTest, AddsTheRowWhenMissingThenChangesIt) {
    m_connection.Execute("create table g2_server_run (interface_id integer, filename varchar(30), lastrun " +
                         dateType() + ")");
    const QString sql =
        "Select INTERFACE_ID, FILENAME, LASTRUN from g2_server_run where interface_id = 9 and "
        "filename='FAC1'";
    // The second pass saves a date one day later, which must replace the first rather than add a
    // row.
    for (const QDateTime& lastRun : {march15, march15.addDays(1)}) {
        DbRecordset recordset(sql, m_connection, DbLockType::Pessimistic);
        if (recordset.RecordCount() == 0)
            recordset.AddNew();
        recordset.setField("interface_id", 9);
        recordset.setField("FileName", "FAC1");
        recordset.setField("LASTRUN", lastRun);
        recordset.Update();
    }
    DbRecordset check(sql, m_connection);
    ASSERT_EQ(check.RecordCount(), 1);
    // Exactly one row remains, holding the second pass's date.
    EXPECT_EQ(DbValue::dateOf(check.Field("lastrun")), march15.addDays(1));
}

TEST_P(DbRecordsetTest, ChangingSeveralRowsAtOnceIsRefusedAndCancelRestores) {
    m_connection.Execute("create table sample (id integer, name varchar(20))");
    m_connection.Execute("insert into sample values (1, 'a'), (2, 'b')");
    // id > 0 matches both rows. Saving an edit through this where would change more than one row,
    // so the test expects Update to raise NotSupported.
    DbRecordset recordset("select id, name from sample where id > 0", m_connection, DbLockType::Optimistic);
    recordset.setField("name", "changed");
    EXPECT_EQ(raisedBy([&] { recordset.Update(); }).number(), DbError::NotSupported);
    // CancelUpdate puts back the value read from the table and leaves editing.
    recordset.CancelUpdate();
    EXPECT_EQ(recordset.Field("name").toString(), "a");
    EXPECT_FALSE(recordset.editing());
    // The refused save must not have touched row 2.
    DbRecordset check("select name from sample where id = 2", m_connection);
    EXPECT_EQ(check.Field("name").toString(), "b");
}

TEST_P(DbRecordsetTest, StatementOtherThanSimpleSelectCannotSave) {
    m_connection.Execute("create table sample (id integer, name varchar(20))");
    // A join has no single table to write to, so saving an added row is refused. After
    // CancelUpdate the added row is gone and RecordCount is back to 0.
    DbRecordset recordset("select s.id from sample s join sample t on s.id = t.id", m_connection,
                          DbLockType::Optimistic);
    recordset.AddNew();
    recordset.setField("id", 1);
    EXPECT_EQ(raisedBy([&] { recordset.Update(); }).number(), DbError::NotSupported);
    recordset.CancelUpdate();
    EXPECT_EQ(recordset.RecordCount(), 0);
}

TEST_P(DbRecordsetTest, BinaryValuesRoundTripAndOverwriteInPlace) {
    m_connection.Execute("create table files (" + idColumn() +
                         ", dirname varchar(30), filename varchar(30), "
                         "filedata " +
                         binaryType() + ")");
    QByteArray first;
    // 1024 bytes holding each byte value from 0 to 255 four times.
    for (int i = 0; i < 1024; ++i)
        first.append(char(i % 256));
    // The explicit length of 6 keeps the leading zero byte. The value also contains a quote and a
    // backslash, which a literal writer could mangle.
    const QByteArray second("\x00\x01'\\x\xff", 6);
    const QString sql = "SELECT * FROM FILES WHERE DIRNAME='HELP' AND FILENAME='A.CHM'";
    int id = 0;
    // The first pass adds the row and the second finds it and overwrites its data in place. The id
    // must therefore stay the same, and the table must hold one row.
    for (const QByteArray& bytes : {first, second}) {
        DbRecordset recordset(sql, m_connection, DbLockType::Optimistic);
        if (recordset.RecordCount() == 0) {
            recordset.AddNew();
            recordset.setField("DIRNAME", "HELP");
            recordset.setField("FILENAME", "A.CHM");
        }
        recordset.setField("FILEDATA", bytes);
        recordset.Update();
        // The id is taken from the first pass, since the second pass must keep it.
        if (id == 0)
            id = recordset.Field("ID").toInt();
        EXPECT_EQ(recordset.Field("ID").toInt(), id);
        DbRecordset check("select filedata from files", m_connection);
        ASSERT_EQ(check.RecordCount(), 1);
        EXPECT_EQ(check.Field("FileData").toByteArray(), bytes);
    }
}

TEST_P(DbRecordsetTest, DateTimeKeepsItsWallClockAcrossZones) {
    m_connection.Execute("create table stamps (id integer, stamp " + dateType() + ")");
    // A July date, when both zones observe different offsets. A shift between zones anywhere would
    // show up as a different hour.
    const QDateTime summer(QDate(2024, 7, 1), QTime(10, 0, 0));
    DbRecordset recordset("select id, stamp from stamps where id = 1", m_connection, DbLockType::Optimistic);
    recordset.AddNew();
    recordset.setField("id", 1);
    recordset.setField("stamp", summer);
    recordset.Update();
    // The value read back from the recordset after Update must equal what was set.
    EXPECT_EQ(DbValue::dateOf(recordset.Field("stamp")), summer);
    // The database's own text must show the same wall clock, so it was not converted on the way
    // in.
    EXPECT_EQ(storedText("stamp", "stamps where id = 1"), "2024-07-01 10:00:00");
    DbRecordset check("select stamp from stamps", m_connection);
    EXPECT_EQ(DbValue::dateOf(check.Field("stamp")), summer);
}

TEST_P(DbRecordsetTest, RecordsetOutlivingItsConnectionRaisesOnSave) {
    auto connection = std::make_unique<DbConnection>();
    connection->setConnectionString(m_connection.ConnectionString());
    connection->Open();
    connection->Execute("create table sample (id integer)");
    DbRecordset recordset("select id from sample", *connection, DbLockType::Optimistic);
    recordset.AddNew();
    recordset.setField("id", 1);
    // Destroys the connection while the recordset still holds a pending added row. Update must
    // then raise ConnectionClosed.
    connection.reset();
    EXPECT_EQ(raisedBy([&] { recordset.Update(); }).number(), DbError::ConnectionClosed);
}

// Saved texts reach the table unchanged, on PostgreSQL even when the session
// has switched backslashes in plain literals to escapes since it opened.
TEST_P(DbRecordsetTest, SavedTextsReachTheTableUnchanged) {
    // Skipped because the test reads the added row's id back to find it again.
    if (!handsBackAssignedIds())
        GTEST_SKIP() << "no database-assigned ids through the SQLite ODBC driver";
    m_connection.Execute("create table notes (" + idColumn() + ", note varchar(300))");
    // datatbl exists only as the target the injection texts name. It must still exist and be empty
    // at the end.
    m_connection.Execute("create table datatbl (varid integer)");
    if (postgres())
        m_connection.Execute("set standard_conforming_strings = off");
    const QStringList texts = awkwardTexts();
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // id = 0 matches no row, so the recordset only adds.
        DbRecordset adding("select id, note from notes where id = 0", m_connection, DbLockType::Optimistic);
        adding.AddNew();
        adding.setField("note", text);
        EXPECT_NO_THROW(adding.Update());
        // The id is read as text and spliced into the next statements' where.
        const QString id = adding.Field("id").toString();
        DbRecordset changing("select note from notes where id = " + id, m_connection, DbLockType::Optimistic);
        ASSERT_EQ(changing.RecordCount(), 1);
        EXPECT_EQ(changing.Field("note").toString(), text);
        // The doubled text also goes through the edit path, not just through adding.
        changing.setField("note", text + text);
        EXPECT_NO_THROW(changing.Update());
        DbRecordset stored("select note from notes where id = " + id, m_connection);
        ASSERT_EQ(stored.RecordCount(), 1);
        EXPECT_EQ(stored.Field("note").toString(), text + text);
    }
    // One row per text: no text added rows of its own.
    EXPECT_EQ(storedText("count(*)", "notes"), QString::number(texts.size()));
    // datatbl can still be queried and has no rows, so no text ran as a statement.
    EXPECT_EQ(storedText("count(*)", "datatbl"), "0");
}

// Texts longer than a driver's default column buffer (psqlODBC's is 255
// characters) come back whole, with the characters of Windows-1252 intact.
TEST_P(DbRecordsetTest, LongTextsAreReadWhole) {
    m_connection.Execute("create table comments (id integer, comment varchar(2000), note text)");
    // The last awkward text holds the Windows-1252 characters beyond ASCII.
    const QString pattern = awkwardTexts().last();
    QString comment;
    // The pattern is repeated until it reaches at least 2000 characters, then cut to exactly 2000
    // to fill the varchar. The text column gets 4000.
    while (comment.size() < 2000)
        comment += pattern;
    comment.truncate(2000);
    // textLiteral quotes each text for the connection's driver, so the insert itself does not
    // alter the characters.
    m_connection.Execute("insert into comments values (1, " + m_connection.textLiteral(comment) + ", " +
                         m_connection.textLiteral(comment + comment) + ")");
    DbRecordset recordset("select comment, note from comments", m_connection);
    ASSERT_EQ(recordset.RecordCount(), 1);
    EXPECT_EQ(recordset.Field("comment").toString(), comment);
    EXPECT_EQ(recordset.Field("note").toString(), comment + comment);
}

// Indexes by the enum value, so the names must stay in the order Backend declares them.
std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    const char* const names[] = {"PostgreSql", "Sqlite", "OdbcPostgreSql", "OdbcSqlite"};
    return names[int(info.param)];
}

// One instance per backend, named by backendName in each test's full name.
INSTANTIATE_TEST_SUITE_P(Backends, DbRecordsetTest,
                         ::testing::Values(Backend::PostgreSql, Backend::Sqlite, Backend::OdbcPostgreSql,
                                           Backend::OdbcSqlite),
                         backendName);
