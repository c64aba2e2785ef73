/*
 * Reads and writes sub-daily values and comments of one frequency through stored procedures of the
 * facility schema. ConnectTo comes first: it picks the frequency's code and slot length from the
 * frequency table and hands the code to m_procedures, which names each procedure from the
 * signature table. Each value or comment call fills the named parameter positions of one prepared
 * command and derives the slot end from the slot start, then executes. Seeks then read the output
 * parameters and record in m_noMatch whether anything was found. SetStatus and SetForced first map
 * a time stamp to its slot start.
 */
#include "plantdb/SubDailyValues.h"

#include "core/DateText.h"
#include "core/ValueConversions.h"
#include "core/WallClock.h"
#include "plantdb/AuditUser.h"

#include "plantdb/VariableTypeCode.h"
#include "platform/DbCommand.h"
#include "platform/DbConnection.h"
#include "platform/DbValue.h"
#include "platform/RaisedError.h"

#include <cmath>

namespace limsbridge {

namespace {

// Short names keep the parameter tables readable; the last number of each entry is the length
// given to text parameters and zero for the others.
constexpr auto In = DbParameterDirection::Input;
constexpr auto Out = DbParameterDirection::Output;
constexpr auto Date = DbDataType::Date;
constexpr auto Integer = DbDataType::Integer;
constexpr auto Double = DbDataType::Double;
constexpr auto Text = DbDataType::VarChar;
constexpr auto UnicodeText = DbDataType::VarWChar;

// Parameter positions, named as the procedures name them; each list below is
// in the same order as its enumeration.
namespace WriteValue {
// Each enumerator is the index of the same-named entry in kWriteValue, so reordering one without
// the other sends values into the wrong parameters.
enum : int { date, varid, value, textvalue, audituser, slotstarttime, slotendtime, status };
}
namespace SeekValue {
// datestamp_1 and slotstarttime are inputs that SeekData both fills with the slot start; varid_5
// is the output whose null marks a miss.
enum : int {
    datestamp_1,
    varid_2,
    curvalue_3,
    textvalue_4,
    varid_5,
    audituser,
    audittimestamp,
    datestamp_out,
    slotstarttime,
    slotendtime,
    status,
    forced
};
}
namespace SeekNext {
// The first four are inputs, topnum_in choosing which row between the bounds comes back; the rest
// are outputs.
enum : int {
    varid_in,
    slotstart_in,
    slotend_in,
    topnum_in,
    varid_out,
    datestamp_out,
    curvalue_out,
    textvalue_out,
    audituser_out,
    audittimestamp_out,
    status_out,
    forced_out
};
}
namespace DeleteValue {
enum : int { slotstarttime, varid, audituser, slotendtime };
}
namespace SetForced {
enum : int { slotstarttime, slotendtime, varid, audituser, forced };
}
namespace SeekComment {
enum : int { varid_in, comment_out, audituser, audittimestamp, slotstarttime, slotendtime };
}
namespace WriteComment {
enum : int { datestamp_1, varid_2, comment_in, audituser, slotstarttime, slotendtime };
}
namespace DeleteComment {
enum : int { slotstarttime, varid_2, slotendtime, audituser };
}

constexpr ProcedureParameter kWriteValue[] = {
    {"date", Date, In, 0},        {"varid", Integer, In, 0},
    {"value", Double, In, 0},     {"textvalue", UnicodeText, In, 255},
    {"audituser", Text, In, 50},  {"slotstarttime", Date, In, 0},
    {"slotendtime", Date, In, 0}, {"status", Integer, In, 0},
};
constexpr ProcedureParameter kSeekValue[] = {
    {"datestamp_1", Date, In, 0},           {"varid_2", Integer, In, 0},     {"curvalue_3", Double, Out, 0},
    {"textvalue_4", UnicodeText, Out, 255}, {"varid_5", Integer, Out, 0},    {"audituser", Text, Out, 50},
    {"audittimestamp", Date, Out, 0},       {"datestamp_out", Date, Out, 0}, {"slotstarttime", Date, In, 0},
    {"slotendtime", Date, In, 0},           {"status", Integer, Out, 0},     {"forced", Integer, Out, 0},
};
constexpr ProcedureParameter kSeekNext[] = {
    {"varid_in", Integer, In, 0},     {"slotstart_in", Date, In, 0},
    {"slotend_in", Date, In, 0},      {"topnum_in", Integer, In, 0},
    {"varid_out", Integer, Out, 0},   {"datestamp_out", Date, Out, 0},
    {"curvalue_out", Double, Out, 0}, {"textvalue_out", UnicodeText, Out, 255},
    {"audituser_out", Text, Out, 50}, {"audittimestamp_out", Date, Out, 0},
    {"status_out", Integer, Out, 0},  {"forced_out", Integer, Out, 0},
};
constexpr ProcedureParameter kDeleteValue[] = {
    {"slotstarttime", Date, In, 0},
    {"varid", Integer, In, 0},
    {"audituser", Text, In, 50},
    {"slotendtime", Date, In, 0},
};
constexpr ProcedureParameter kSetForced[] = {
    {"slotstarttime", Date, In, 0}, {"slotendtime", Date, In, 0}, {"varid", Integer, In, 0},
    {"audituser", Text, In, 50},    {"forced", Integer, In, 0},
};
constexpr ProcedureParameter kSeekComment[] = {
    {"varid_in", Integer, In, 0},     {"comment_out", UnicodeText, Out, 2000}, {"audituser", Text, Out, 50},
    {"audittimestamp", Date, Out, 0}, {"slotstarttime", Date, In, 0},          {"slotendtime", Date, In, 0},
};
constexpr ProcedureParameter kWriteComment[] = {
    {"datestamp_1", Date, In, 0}, {"varid_2", Integer, In, 0},    {"comment_in", UnicodeText, In, 2000},
    {"audituser", Text, In, 50},  {"slotstarttime", Date, In, 0}, {"slotendtime", Date, In, 0},
};
constexpr ProcedureParameter kDeleteComment[] = {
    {"slotstarttime", Date, In, 0},
    {"varid_2", Integer, In, 0},
    {"slotendtime", Date, In, 0},
    {"audituser", Text, In, 50},
};

// Indexed by DataDDProcedure; the frequency code goes between name and suffix.
constexpr ProcedureSignature kProcedures[] = {
    {"WRITEDD", kWriteValue},         {"SEEKFDD", kSeekValue},
    {"SEEKNEXTDD", kSeekNext},        {"DELETEDD", kDeleteValue},
    {"SETFDD", kSetForced},           {"SEEKDD", kSeekComment, "_C"},
    {"WRITEDD", kWriteComment, "_C"}, {"DELETEDD", kDeleteComment, "_C"},
};

// In every entry intervalsPerDay times minutesPerInterval is 1440, e.g. 96 × 15; code is the
// character put into the procedure names.
struct Frequency {
    qint32 intervalsPerDay;
    char code;
    qint32 minutesPerInterval;
    // A type code of that frequency, for the slot rules of the variable types.
    const char* typeCode;
};

// Only these six counts get procedures of their own; any other count falls back to "H" in
// SetFrequencyCode.
constexpr Frequency kFrequencies[] = {
    {6, '4', 240, "4"}, {24, 'H', 60, "H"}, {48, '3', 30, "3"},
    {96, 'F', 15, "F"}, {288, '5', 5, "5"}, {1440, '1', 1, "1"},
};

// Returns nullptr for a count not in the table, which callers take as the fallback case.
const Frequency* frequencyOf(qint32 intervalsPerDay) {
    for (const Frequency& frequency : kFrequencies)
        if (frequency.intervalsPerDay == intervalsPerDay)
            return &frequency;
    return nullptr;
}

// One-second slots have no frequency code of their own (they are kept under
// "H" with slots of zero minutes), but their slot start is the second itself.
constexpr qint32 kSecondIntervals = 86400;

// Blanks cut from both ends; other white space is part of the text.
QString trimBlanks(const QString& text) {
    // Only U+0020 is cut: for "  a\t " the loops stop at 'a' and at the tab, giving "a\t".
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

// A null database value becomes an empty string rather than being converted.
QString trimmedText(const QVariant& value) {
    return DbValue::isNull(value) ? QString() : trimBlanks(DbValue::textOf(value));
}

// A null audit time becomes the zero date, so the output is set to a defined date.
QDateTime dateOrZero(const QVariant& value) {
    return DbValue::isNull(value) ? DateText::ZeroDate() : DbValue::dateOf(value);
}

} // namespace

// The signatures go to m_procedures here; the connection and frequency code come later, in
// ConnectTo.
SubDailyValues::SubDailyValues() : m_procedures(kProcedures) {}
SubDailyValues::~SubDailyValues() = default;

// The count is stored before SetFrequencyCode reads it. The code it yields is what Connect puts
// between name and suffix, e.g. 96 gives "F" and SEEKFDD becomes SEEKFDDF.
void SubDailyValues::ConnectTo(DbConnection& connection, qint32 intervalsPerDay) {
    m_intervalsPerDay = intervalsPerDay;
    SetFrequencyCode();
    m_procedures.Connect(connection, m_frequencyCode);
}

void SubDailyValues::SetFrequencyCode() {
    if (const Frequency* frequency = frequencyOf(m_intervalsPerDay)) {
        m_frequencyCode = QString(QChar(frequency->code));
        m_minutesPerInterval = frequency->minutesPerInterval;
        return;
    }
    // Counts outside the table share the "H" procedures but keep a slot length of their own. For
    // example, 100 per day gives 1440/100 = 14.4, rounded to 14 minutes, and 86400 gives 0.
    m_frequencyCode = QStringLiteral("H");
    // Rounded to the nearest whole number, halves to even; no slot length for
    // a count of zero or below.
    m_minutesPerInterval = m_intervalsPerDay > 0 ? qint32(std::nearbyint(1440.0 / m_intervalsPerDay)) : 0;
}

// The enumerator's value is the index into kProcedures, so DataDDProcedure and that table must
// stay in the same order.
DbCommand& SubDailyValues::prepared(DataDDProcedure procedure) {
    return m_procedures.prepared(std::size_t(procedure));
}

DbCommand& SubDailyValues::command(DataDDProcedure procedure) {
    return prepared(procedure);
}

// Adds minutesPerInterval × 60 seconds through WallClock, e.g. 900 seconds at 96 intervals a day;
// with zero minutes the end equals the start.
QDateTime SubDailyValues::slotEnd(const QDateTime& slotStart) const {
    return WallClock::AddSeconds(slotStart, qint64(m_minutesPerInterval) * 60);
}

void SubDailyValues::DeleteComment(const QDateTime& slotStart, qint32 varId) {
    DbCommand& command = prepared(DataDDProcedure::DeleteComment);
    command.Parameter(DeleteComment::slotstarttime).setValue(slotStart);
    command.Parameter(DeleteComment::varid_2).setValue(varId);
    command.Parameter(DeleteComment::slotendtime).setValue(slotEnd(slotStart));
    command.Parameter(DeleteComment::audituser).setValue(m_auditUser);
    command.Execute();
}

void SubDailyValues::WriteComment(const QDateTime& slotStart, const QDateTime& dateStamp, qint32 varId,
                                  const QString& comment) {
    DbCommand& command = prepared(DataDDProcedure::WriteComment);
    command.Parameter(WriteComment::datestamp_1).setValue(dateStamp);
    command.Parameter(WriteComment::varid_2).setValue(varId);
    command.Parameter(WriteComment::comment_in).setValue(comment);
    command.Parameter(WriteComment::audituser).setValue(m_auditUser);
    command.Parameter(WriteComment::slotstarttime).setValue(slotStart);
    command.Parameter(WriteComment::slotendtime).setValue(slotEnd(slotStart));
    command.Execute();
}

void SubDailyValues::SeekComment(const QDateTime& slotStart, qint32 varId, QString& comment,
                                 QString* auditUser, QDateTime* auditTimeStamp) {
    DbCommand& command = prepared(DataDDProcedure::SeekComment);
    command.Parameter(SeekComment::varid_in).setValue(varId);
    command.Parameter(SeekComment::slotstarttime).setValue(slotStart);
    command.Parameter(SeekComment::slotendtime).setValue(slotEnd(slotStart));
    command.Execute();

    // A comment counts as found only when the output is non-null and its text non-empty; an empty
    // comment reads as no match and leaves every output unchanged.
    const QVariant& found = command.Parameter(SeekComment::comment_out).Value();
    const QString text = DbValue::textOf(found);
    if (DbValue::isNull(found) || text.isEmpty()) {
        m_noMatch = true;
        return;
    }
    m_noMatch = false;
    comment = text;
    // The optional outputs are filled only when the caller passes a pointer.
    if (auditUser)
        *auditUser = DbValue::textOf(command.Parameter(SeekComment::audituser).Value());
    if (auditTimeStamp)
        *auditTimeStamp = dateOrZero(command.Parameter(SeekComment::audittimestamp).Value());
}

void SubDailyValues::SeekData(const QDateTime& slotStart, qint32 varId, QDateTime& dateStamp, double& value,
                              QString& textValue, QString* auditUser, QDateTime* auditTimeStamp,
                              qint32* status, qint32* forced) {
    DbCommand& command = prepared(DataDDProcedure::SeekValue);
    command.Parameter(SeekValue::varid_2).setValue(varId);
    // The slot start goes in both as datestamp_1 and as the slot bound; the row found may carry a
    // different time, which comes back in datestamp_out.
    command.Parameter(SeekValue::datestamp_1).setValue(slotStart);
    command.Parameter(SeekValue::slotstarttime).setValue(slotStart);
    command.Parameter(SeekValue::slotendtime).setValue(slotEnd(slotStart));
    command.Execute();

    // varid_5 alone decides the match: null means the procedure found no row for the slot.
    if (DbValue::isNull(command.Parameter(SeekValue::varid_5).Value())) {
        m_noMatch = true;
        return;
    }
    m_noMatch = false;
    // A stored row without a value is an error of the caller's write, not an empty value.
    value = ValueConversions::toDouble(command.Parameter(SeekValue::curvalue_3).Value());
    dateStamp = DbValue::dateOf(command.Parameter(SeekValue::datestamp_out).Value());
    // Text and audit user come back with blanks trimmed from both ends.
    textValue = trimmedText(command.Parameter(SeekValue::textvalue_4).Value());
    if (auditUser)
        *auditUser = trimmedText(command.Parameter(SeekValue::audituser).Value());
    if (auditTimeStamp)
        *auditTimeStamp = dateOrZero(command.Parameter(SeekValue::audittimestamp).Value());
    if (status)
        *status = ValueConversions::toLong(command.Parameter(SeekValue::status).Value());
    if (forced)
        *forced = ValueConversions::toLong(command.Parameter(SeekValue::forced).Value());
}

void SubDailyValues::DeleteData(const QDateTime& slotStart, qint32 varId) {
    DbCommand& command = prepared(DataDDProcedure::DeleteValue);
    command.Parameter(DeleteValue::slotstarttime).setValue(slotStart);
    command.Parameter(DeleteValue::varid).setValue(varId);
    command.Parameter(DeleteValue::audituser).setValue(m_auditUser);
    command.Parameter(DeleteValue::slotendtime).setValue(slotEnd(slotStart));
    command.Execute();
}

void SubDailyValues::WriteData(const QDateTime& slotStart, const QDateTime& dateStamp, qint32 varId,
                               double value, const QString& textValue, qint32 status) {
    DbCommand& command = prepared(DataDDProcedure::WriteValue);
    // dateStamp is the value's own time, while slotStart and its derived end address the slot the
    // value is stored under.
    command.Parameter(WriteValue::date).setValue(dateStamp);
    command.Parameter(WriteValue::varid).setValue(varId);
    command.Parameter(WriteValue::value).setValue(value);
    command.Parameter(WriteValue::textvalue).setValue(textValue);
    command.Parameter(WriteValue::audituser).setValue(m_auditUser);
    command.Parameter(WriteValue::slotstarttime).setValue(slotStart);
    command.Parameter(WriteValue::slotendtime).setValue(slotEnd(slotStart));
    command.Parameter(WriteValue::status).setValue(status);
    command.Execute();
}

void SubDailyValues::SetStatus(const QDateTime& timeStamp, qint32 varId, qint32 status) {
    // Reads the slot's stored row and writes it back with only the status changed; no row, or the
    // same status, writes nothing. Any failure is swallowed, including an invalid time stamp
    // raised by GetSlotStartDateTime.
    try {
        const QDateTime slotStart = GetSlotStartDateTime(timeStamp);
        QDateTime storedDate;
        double storedValue = 0;
        QString storedText;
        QString storedUser;
        QDateTime storedAuditTime;
        qint32 storedStatus = 0;
        qint32 storedForced = 0;
        SeekData(slotStart, varId, storedDate, storedValue, storedText, &storedUser, &storedAuditTime,
                 &storedStatus, &storedForced);
        // The stored date stamp, value and text are passed back unchanged, but the audit user
        // written is m_auditUser.
        if (!m_noMatch && storedStatus != status)
            WriteData(slotStart, storedDate, varId, storedValue, storedText, status);
    } catch (...) {
        // A status change is best effort: the value itself is already stored.
    }
}

void SubDailyValues::SetForced(const QDateTime& timeStamp, qint32 varId, qint32 forced) {
    // Unlike SetStatus, errors propagate, and the procedure runs whether or not the slot holds a
    // row.
    DbCommand& command = prepared(DataDDProcedure::SetForced);
    const QDateTime slotStart = GetSlotStartDateTime(timeStamp);
    command.Parameter(SetForced::slotstarttime).setValue(slotStart);
    command.Parameter(SetForced::slotendtime).setValue(slotEnd(slotStart));
    command.Parameter(SetForced::varid).setValue(varId);
    command.Parameter(SetForced::audituser).setValue(m_auditUser);
    command.Parameter(SetForced::forced).setValue(forced);
    command.Execute();
}

// The slot rules are those of the variable types; a count of intervals that
// belongs to no frequency starts its slot at midnight. Times are exact here
// (not day fractions), so no time just before midnight can be mistaken for the
// next day and the slot start is the one the writer computed for the value.
QDateTime SubDailyValues::GetSlotStartDateTime(const QDateTime& timeStamp) const {
    // Checked first so that no slot rule is handed an invalid time.
    if (!timeStamp.isValid())
        throw RaisedError(13, QStringLiteral("Type mismatch"));
    // Counts in the table use their type code's slot rule. 86400 is not in the table, so it is
    // tested next. Any other count, e.g. 100, starts its slot at midnight of the stamp's day.
    if (const Frequency* frequency = frequencyOf(m_intervalsPerDay))
        return VariableTypeCode::SlotStart(timeStamp, QLatin1String(frequency->typeCode));
    if (m_intervalsPerDay == kSecondIntervals)
        return VariableTypeCode::SlotStart(timeStamp, QStringLiteral("9"));
    return QDateTime(timeStamp.date(), QTime(0, 0));
}

// The slotEnd parameter hides the member function of the same name, so both bounds are the
// caller's as given, not derived from the slot length.
void SubDailyValues::SeekNext(const QDateTime& slotStart, const QDateTime& slotEnd, qint32 varId,
                              QDateTime& date, double& value, QString& textValue, qint32 nthRecord,
                              QString* auditUser, QDateTime* auditTimeStamp, qint32* status, qint32* forced) {
    DbCommand& command = prepared(DataDDProcedure::SeekNext);
    command.Parameter(SeekNext::varid_in).setValue(varId);
    command.Parameter(SeekNext::slotstart_in).setValue(slotStart);
    command.Parameter(SeekNext::slotend_in).setValue(slotEnd);
    // Any nthRecord below 1, e.g. 0 or -3, sends 1 and so asks for the first row.
    command.Parameter(SeekNext::topnum_in).setValue(nthRecord < 1 ? 1 : nthRecord);
    command.Execute();

    // Same miss test as SeekData, on varid_out; on a miss every output is left unchanged.
    if (DbValue::isNull(command.Parameter(SeekNext::varid_out).Value())) {
        m_noMatch = true;
        return;
    }
    m_noMatch = false;
    value = ValueConversions::toDouble(command.Parameter(SeekNext::curvalue_out).Value());
    date = DbValue::dateOf(command.Parameter(SeekNext::datestamp_out).Value());
    textValue = trimmedText(command.Parameter(SeekNext::textvalue_out).Value());
    if (auditUser)
        *auditUser = trimmedText(command.Parameter(SeekNext::audituser_out).Value());
    if (auditTimeStamp)
        *auditTimeStamp = dateOrZero(command.Parameter(SeekNext::audittimestamp_out).Value());
    if (status)
        *status = ValueConversions::toLong(command.Parameter(SeekNext::status_out).Value());
    if (forced)
        *forced = ValueConversions::toLong(command.Parameter(SeekNext::forced_out).Value());
}

} // namespace limsbridge
