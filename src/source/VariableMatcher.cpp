/*
 * Loads variable descriptions from each facility's database into a table keyed by the upper-cased
 * "facility~id". It then finds the variables whose laboratory location, test and user-defined
 * fields match given values. ReadZuriVARU must run first: it reads the symbol names over the root
 * connection, then each facility's variables with their symbol rules and text lists, and collects
 * the facility's LBXREF settings. Every GetVarFrom lookup returns the matching "facility~id" pairs
 * joined by tabs. The match is found either by walking one facility's records or, for the
 * test-list lookups, through an index that ensureIndex rebuilds lazily after ReadZuriVARU or
 * addRecord mark it stale.
 */
#include "source/VariableMatcher.h"

#include "core/Services.h"
#include "core/TextConversions.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/VariableGatherer.h"
#include "plantdb/VariableTypeCode.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/DbValue.h"
#include "platform/RaisedError.h"
#include "source/MatchingSettings.h"

namespace limsbridge {

namespace {

// Joins facility and id in record keys, and separates the tests in a test list.
const QString kSeparator = QStringLiteral("~");
const QString kRoot = QStringLiteral("QORROOT");

// The 0x1F character separates the parts, so ("AB","C") and ("A","BC") give different keys as long
// as no part contains that character.
QString indexKey(const QString& facility, const QString& location, const QString& test) {
    QString key;
    key.reserve(facility.size() + location.size() + test.size() + 2);
    key += facility;
    key += QChar(0x1F);
    key += location;
    key += QChar(0x1F);
    key += test;
    return key;
}

// A non-numeric or unconvertible value yields the fallback instead of an error.
qint16 integer16Or(const QVariant& value, qint16 fallback) {
    if (!TextConversions::IsNumeric(value))
        return fallback;
    return TextConversions::CInt(DbValue::textOf(value)).value_or(fallback);
}

// Throws error 13 for text that is not a number or lies outside the qint32 range. In range, it
// rounds with the current rounding mode, so 2.5 becomes 2 under the default mode.
qint32 integer32Of(const QVariant& value) {
    bool ok = false;
    const double number = DbValue::textOf(value).toDouble(&ok);
    if (!ok || number < -2147483648.0 || number > 2147483647.0)
        throw RaisedError(13, QStringLiteral("Type mismatch"));
    return qint32(std::nearbyint(number));
}

} // namespace

VariableMatcher::VariableMatcher(const Services& services, const ConfigStore& settings)
    : m_services(services), m_settings(settings), m_ignoreCase(IgnoreCaseEnabled(settings)) {}

VariableMatcher::~VariableMatcher() = default;

// A new ConnectionManager is configured on every call. Any RaisedError, including one from Open,
// yields null, so callers only need to test for null.
std::unique_ptr<DbConnection> VariableMatcher::OpenMatcherConnection(const QString& facility) const {
    try {
        ConnectionManager manager(m_services.logger());
        if (!ConfigureConnectionManager(manager, m_settings)) {
            m_services.ask("Unable to init Vell OXMO Connection Manager", 48);
            return nullptr;
        }
        auto connection = std::make_unique<DbConnection>();
        if (facility == kRoot)
            manager.ConfigCnn4QORROOT(*connection);
        else
            manager.ConfigCnn4FACILITY(*connection, facility);
        connection->Open();
        return connection;
    } catch (const RaisedError&) {
        return nullptr;
    }
}

bool VariableMatcher::ReadZuriVARU(VariableGatherer& myVarGatgerer, QStringList& LBID, QStringList& LBFFN,
                                   QStringList& LBXREF) {
    // The index is marked stale first because m_variables is replaced below.
    m_indexValid = false;
    // Each list starts with one empty entry, so the first setting found lands at index 1. The
    // three lists stay parallel: entry i of each belongs to the same setting.
    LBID = QStringList{QString()};
    LBFFN = QStringList{QString()};
    LBXREF = QStringList{QString()};
    try {
        {
            // The root connection lives only in this block and is closed before the facilities are
            // read. Without symbols, nothing else is loaded.
            std::unique_ptr<DbConnection> root = OpenMatcherConnection(kRoot);
            if (!root)
                return false;
            if (!LoadSymbols(*root))
                return false;
        }
        m_variables = HashTable<std::shared_ptr<VariableRecord>>();
        // Sized at twice the gatherer's variable total, and at least 1, before any record is
        // added.
        m_variables.SetSize(qMax(1, 2 * myVarGatgerer.TotalVariable()), 0, 0);

        for (myVarGatgerer.MoveFirst(); !myVarGatgerer.EOF_Facility(); myVarGatgerer.MoveNext_Facility()) {
            const QString facility = myVarGatgerer.Current_Facility();
            std::unique_ptr<DbConnection> connection = OpenMatcherConnection(facility);
            // A facility whose database cannot be opened is skipped without failing the whole
            // read.
            if (!connection)
                continue;
            for (; !myVarGatgerer.EOF_Variable(); myVarGatgerer.MoveNext_Variable())
                ExpandVaridToRecord(facility, myVarGatgerer.Current_Variable(), *connection);

            DbRecordset settings("SELECT * from \"SETTINGS\" where Setting like 'LBXREF%'", *connection);
            for (; !settings.Eof(); settings.MoveNext()) {
                const QString setting = DbValue::textOf(settings.Field("Setting"));
                const QString value = DbValue::textOf(settings.Field("CurValue"));
                // mid(7) drops the first seven characters, so a name needs at least eight to leave
                // an id; for LBXREF_12 the id is 12. Values containing \CLB: are not collected.
                if (setting.size() < 8 || value.contains("\\CLB:"))
                    continue;
                LBFFN << facility;
                LBID << setting.mid(7);
                LBXREF << value;
            }
        }
        // Any RaisedError ends the read with false, but the records and settings added so far
        // stay.
        return true;
    } catch (const RaisedError&) {
        return false;
    }
}

bool VariableMatcher::LoadSymbols(DbConnection& rootConnection) {
    try {
        // Slot 0 is cleared but never filled; symbols occupy slots 1 upward.
        for (int k = 0; k <= kMaxSymbols; ++k) {
            m_symbols[k].clear();
            m_allowNumeric[k] = 0;
        }
        DbRecordset rows("SELECT * FROM SYMBOLS ORDER BY ID", rootConnection);
        // k counts only rows with a non-null symbol, so a slot is the symbol's position in ID
        // order, not its ID. For IDs 1, 2 and 5 with 2 null, IDs 1 and 5 fill slots 1 and 2.
        int k = 1;
        for (; !rows.Eof(); rows.MoveNext()) {
            const QVariant symbol = rows.Field("Symbol");
            if (DbValue::isNull(symbol))
                continue;
            // Having more non-null symbols than slots fails the whole load instead of truncating
            // it.
            if (k > kMaxSymbols)
                return false;
            m_allowNumeric[k] = integer16Or(rows.Field("AllowNumeric"), 0);
            m_symbols[k] = DbValue::textOf(symbol).trimmed();
            ++k;
        }
        return true;
    } catch (const RaisedError&) {
        return false;
    }
}

void VariableMatcher::ExpandVaridToRecord(const QString& facility, qint32 variableId,
                                          DbConnection& connection) {
    // Uses the same key form as GetVarRecord and addRecord; a variable that is already loaded is
    // not read again.
    const QString key = (facility + kSeparator + QString::number(variableId)).toUpper();
    try {
        if (m_variables.Exists(key))
            return;
        DbRecordset row(
            "select varid,varnum,name,vartype,units,decplaces,description,SOURCE_CNN_APPROVAL,lims_loc,"
            "lims_test,lims_ud1,lims_ud2,lims_ud3,allowsymbol,limit_to_list,list from vardesc where "
            "varid=" +
                QString::number(variableId),
            connection);
        // An unknown varid adds nothing.
        if (row.Eof())
            return;
        auto record = std::make_shared<VariableRecord>();
        const QString type = DbValue::textOf(row.Field("vartype"));
        record->setVartype(type);
        record->setId(variableId);
        const QVariant approval = row.Field("SOURCE_CNN_APPROVAL");
        // A null SOURCE_CNN_APPROVAL counts as 0; a non-numeric one throws, and the variable is
        // logged and left out.
        record->setDataApproval(DbValue::isNull(approval) ? 0 : integer32Of(approval));
        record->setDecPlaces(row.Field("decplaces"));
        record->setDesc(row.Field("description"));
        record->setFacilID(facility);
        record->setName(row.Field("name"));
        record->setNumber(integer32Of(row.Field("varnum")));
        record->setUnits(row.Field("units"));
        record->setLimsLocation(row.Field("lims_loc"));
        record->setLimsTest(row.Field("lims_test"));
        record->setLimsUD1(row.Field("lims_ud1"));
        record->setLimsUD2(row.Field("lims_ud2"));
        record->setLimsUD3(row.Field("lims_ud3"));

        const QVariant allowSymbol = row.Field("allowsymbol");
        // Only the numeric value -1 enables symbols; any other value, including 1, does not.
        if (TextConversions::IsNumeric(allowSymbol) && DbValue::textOf(allowSymbol).toDouble() == -1) {
            record->setAllowSymbol(true);
            LoadSymbolRules(*record, variableId, connection);
        } else {
            record->setAllowSymbol(false);
        }

        // limit_to_list and list are read only for text-parameter types, and the list is loaded
        // only when limiting is on.
        if (VariableTypeCode::IsTypeTextParameter(type)) {
            const QVariant limit = row.Field("limit_to_list");
            record->setLimitToLIST(TextConversions::IsNumeric(limit) &&
                                   DbValue::textOf(limit).toDouble() != 0);
            if (record->gLimitToLIST())
                record->LoadTextListHash(DbValue::textOf(row.Field("list")));
        } else {
            record->setLimitToLIST(false);
        }
        // The record is added only after every field was read, so a failure above leaves no
        // partial record.
        m_variables.Add(key, record);
    } catch (const RaisedError& error) {
        // Errors are logged at level 0, and the caller's loop continues with the next variable.
        m_services.logActivity("Error in Sub ExpandVaridToRecord(VarId = " + QString::number(variableId) +
                                   "): Error " + QString::number(error.number()) + "  " + error.description(),
                               0);
    }
}

void VariableMatcher::LoadSymbolRules(VariableRecord& record, qint32 variableId,
                                      DbConnection& connection) const {
    try {
        DbRecordset row(
            "select symbolrule1,symbolrule2,symbolrule3,symbolrule4,symbolrule5,symbolrule6,symbolrule7,"
            "symbolrule8,symbolrule9,symbolrule10,symbolfactor1,symbolfactor2,symbolfactor3,"
            "symbolfactor4,symbolfactor5,symbolfactor6,symbolfactor7,symbolfactor8,symbolfactor9,"
            "symbolfactor10 from vardesc where varid=" +
                QString::number(variableId),
            connection);
        if (row.Eof())
            return;
        // Rule and factor i pair with symbol slot i from LoadSymbols. A missing rule defaults to
        // 1, a non-numeric factor to 0, and an empty slot adds nothing.
        for (int i = 1; i <= 10; ++i) {
            const qint16 rule = integer16Or(row.Field("symbolrule" + QString::number(i)), 1);
            const QVariant factorValue = row.Field("symbolfactor" + QString::number(i));
            const double factor =
                TextConversions::IsNumeric(factorValue) ? DbValue::textOf(factorValue).toDouble() : 0.0;
            if (!m_symbols[i].isEmpty())
                record.AddSymbol(m_symbols[i], m_allowNumeric[i] == 1, rule, factor);
        }
    } catch (const RaisedError&) {
        // Rules added so far stay; the variable still matches.
    }
}

std::shared_ptr<VariableRecord> VariableMatcher::GetVarRecord(const QString& facility, qint32 id) const {
    try {
        // Any RaisedError from the lookup is returned as null.
        return m_variables.Item((facility + kSeparator + QString::number(id)).toUpper());
    } catch (const RaisedError&) {
        return nullptr;
    }
}

void VariableMatcher::addRecord(const std::shared_ptr<VariableRecord>& record) {
    // setItem replaces a record with the same key; the index is invalidated so that later indexed
    // lookups see the change.
    m_variables.setItem((record->gFacilID() + kSeparator + QString::number(record->gID())).toUpper(), record);
    m_indexValid = false;
}

void VariableMatcher::AppendMatch(QString& result, const QString& facility, const QString& id) {
    // Example: two matches give PLANT1~12, a tab, then PLANT1~40.
    if (!result.isEmpty())
        result += '\t';
    result += facility;
    result += kSeparator;
    result += id;
}

bool VariableMatcher::ListContains(const QString& list, const QString& item, const QString& separator) {
    // With no separator, the whole list must equal the item.
    if (separator.isEmpty())
        return list == item;
    // Example: list PH~TEMP, item TEMP, separator ~. The first piece PH fails, end is 2, start
    // becomes 3, and the piece TEMP matches.
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = list.indexOf(separator, start);
        const QStringView piece = QStringView(list).mid(start, end < 0 ? -1 : end - start);
        // An empty item matches an empty piece, as in A~~B.
        if (piece == item)
            return true;
        if (end < 0)
            return false;
        start = end + separator.size();
    }
}

void VariableMatcher::ensureIndex() const {
    if (m_indexValid)
        return;
    // m_entries and m_index are rebuilt from scratch; the positions stored in m_index are indexes
    // into m_entries.
    m_entries.clear();
    m_index.clear();
    if (m_variables.Count() > 0) {
        // keys[i] is paired with records[i], relying on HashTable giving Keys and Values in the
        // same order.
        const QList<QString> keys = m_variables.Keys();
        const QList<std::shared_ptr<VariableRecord>> records = m_variables.Values();
        m_entries.reserve(size_t(keys.size()));
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const qsizetype tilde = keys[i].indexOf(kSeparator);
            Entry entry;
            // Facility and id are split at the first ~ of the upper-cased key, so the indexed
            // facility is in upper case.
            entry.facility = tilde < 0 ? keys[i] : keys[i].left(tilde);
            entry.id = tilde < 0 ? QString() : keys[i].mid(tilde + 1);
            entry.record = records[i];
            if (entry.record) {
                entry.location = fold(entry.record->gLimsLocation());
                entry.test = fold(entry.record->gLimsTest());
                entry.ud1 = fold(entry.record->gLimsUd1());
            }
            const int position = int(m_entries.size());
            // A null record keeps its entry, so positions stay aligned, but it is not indexed.
            if (entry.record) {
                // Each test of the record gets its own key: tests PH~TEMP at location L index the
                // variable under both (F,L,PH) and (F,L,TEMP).
                for (const QString& piece : entry.test.split(kSeparator)) {
                    std::vector<int>& positions = m_index[indexKey(entry.facility, entry.location, piece)];
                    // A test listed twice must not list the variable twice.
                    if (positions.empty() || positions.back() != position)
                        positions.push_back(position);
                }
            }
            m_entries.push_back(std::move(entry));
        }
    }
    m_indexValid = true;
}

QString VariableMatcher::indexedLookup(const QString& facility, const QString& location, const QString& test,
                                       const QString* ud1) const {
    ensureIndex();
    QString result;
    const auto found = m_index.constFind(indexKey(facility, location, test));
    if (found == m_index.cend())
        return result;
    for (int position : *found) {
        const Entry& entry = m_entries[size_t(position)];
        // A null or empty ud1 applies no filter; otherwise it must equal the entry's folded ud1
        // exactly.
        if (ud1 && !ud1->isEmpty() && *ud1 != entry.ud1)
            continue;
        AppendMatch(result, entry.facility, entry.id);
    }
    return result;
}

QString VariableMatcher::walk(const QString& facility, const Predicate& matches) const {
    QString result;
    try {
        if (m_variables.Count() == 0)
            return result;
        const QList<QString> keys = m_variables.Keys();
        for (const QString& key : keys) {
            const qsizetype tilde = key.indexOf(kSeparator);
            const QString keyFacility = tilde < 0 ? key : key.left(tilde);
            // Keys hold the upper-cased facility, so a facility passed in another case matches
            // nothing.
            if (keyFacility != facility)
                continue;
            const std::shared_ptr<VariableRecord> record = m_variables.Item(key);
            if (record && matches(*record))
                AppendMatch(result, keyFacility, tilde < 0 ? QString() : key.mid(tilde + 1));
        }
    } catch (const RaisedError&) {
        // A RaisedError discards the matches collected so far.
        return QString();
    }
    return result;
}

QString VariableMatcher::GetVarFromLocTestL(const QString& facility, const QString& aLIMS_Loc,
                                            const QString& aLIMS_TestL, const QString& aSeparator) const {
    const QString location = fold(aLIMS_Loc);
    const QString test = fold(aLIMS_TestL);
    const bool tracing = m_services.logger().Verbosity() >= 9;
    // The index is split on ~ only, so another separator falls back to the walk. At verbosity 9 or
    // more the walk also runs, so that every record is traced.
    if (m_indexedLookups && !tracing && aSeparator == kSeparator)
        return indexedLookup(facility, location, test, nullptr);
    return walk(facility, [&](const VariableRecord& record) {
        const QString recordLocation = fold(record.gLimsLocation());
        const QString recordTest = fold(record.gLimsTest());
        if (tracing)
            m_services.log("TargetLIMSLOC=" + recordLocation + "  TargetLimsTest=" + recordTest, 9);
        return location == recordLocation && ListContains(recordTest, test, aSeparator);
    });
}

QString VariableMatcher::GetVarFromLocTestLud1(const QString& facility, const QString& aLIMS_Loc,
                                               const QString& aLIMS_TestL, const QString& aLIMS_Ud1,
                                               const QString& aSeparator) const {
    const QString location = fold(aLIMS_Loc);
    const QString test = fold(aLIMS_TestL);
    const QString ud1 = fold(aLIMS_Ud1);
    // Unlike GetVarFromLocTestL, tracing does not force the walk here.
    if (m_indexedLookups && aSeparator == kSeparator)
        return indexedLookup(facility, location, test, &ud1);
    return walk(facility, [&](const VariableRecord& record) {
        if (location != fold(record.gLimsLocation()) ||
            !ListContains(fold(record.gLimsTest()), test, aSeparator))
            return false;
        // An empty ud1 accepts any record's ud1.
        return ud1.isEmpty() || ud1 == fold(record.gLimsUd1());
    });
}

QString VariableMatcher::GetVarFromLoc(const QString& facility, const QString& aLIMS_Loc) const {
    const QString location = fold(aLIMS_Loc);
    // Location alone decides, so every variable of the facility at that location is returned.
    return walk(facility, [&](const VariableRecord& r) { return location == fold(r.gLimsLocation()); });
}

QString VariableMatcher::GetVarFromLocTest(const QString& facility, const QString& aLIMS_Loc,
                                           const QString& aLIMS_Test) const {
    try {
        // With ignore-case on, the inputs are only trimmed and upper-cased; with it off they are
        // compared as given, while the record fields are still folded.
        const QString location = m_ignoreCase ? aLIMS_Loc.trimmed().toUpper() : aLIMS_Loc;
        const QString test = m_ignoreCase ? aLIMS_Test.trimmed().toUpper() : aLIMS_Test;
        return walk(facility, [&](const VariableRecord& r) {
            return location == fold(r.gLimsLocation()) && test == fold(r.gLimsTest());
        });
    } catch (const RaisedError& error) {
        m_services.log(
            "Error in GetVarFromLocTest:" + QString::number(error.number()) + " - " + error.description(), 0);
        return QString();
    }
}

QString VariableMatcher::GetVarFromLocTestUd1(const QString& facility, const QString& aLIMS_Loc,
                                              const QString& aLIMS_Test, const QString& aLIMS_Ud1) const {
    // Here an empty ud1 is compared like any other value, unlike GetVarFromLocTestLud1, where it
    // accepts any record.
    const QString location = fold(aLIMS_Loc), test = fold(aLIMS_Test), ud1 = fold(aLIMS_Ud1);
    return walk(facility, [&](const VariableRecord& r) {
        return location == fold(r.gLimsLocation()) && test == fold(r.gLimsTest()) &&
               ud1 == fold(r.gLimsUd1());
    });
}

QString VariableMatcher::GetVarFromLocTestUd2(const QString& facility, const QString& aLIMS_Loc,
                                              const QString& aLIMS_Test, const QString& aLIMS_Ud2) const {
    // The test must equal the record's whole folded test field; a ~ list is not split here.
    const QString location = fold(aLIMS_Loc), test = fold(aLIMS_Test), ud2 = fold(aLIMS_Ud2);
    return walk(facility, [&](const VariableRecord& r) {
        return location == fold(r.gLimsLocation()) && test == fold(r.gLimsTest()) &&
               ud2 == fold(r.gLimsUd2());
    });
}

QString VariableMatcher::GetVarFromLocTestUd1Ud2(const QString& facility, const QString& aLIMS_Loc,
                                                 const QString& aLIMS_Test, const QString& aLIMS_Ud1,
                                                 const QString& aLIMS_Ud2) const {
    const QString location = fold(aLIMS_Loc), test = fold(aLIMS_Test);
    const QString ud1 = fold(aLIMS_Ud1), ud2 = fold(aLIMS_Ud2);
    return walk(facility, [&](const VariableRecord& r) {
        return location == fold(r.gLimsLocation()) && test == fold(r.gLimsTest()) &&
               ud1 == fold(r.gLimsUd1()) && ud2 == fold(r.gLimsUd2());
    });
}

QString VariableMatcher::GetVarFromLocTestUd1Ud2Ud3(const QString& facility, const QString& aLIMS_Loc,
                                                    const QString& aLIMS_Test, const QString& aLIMS_Ud1,
                                                    const QString& aLIMS_Ud2,
                                                    const QString& aLIMS_Ud3) const {
    // All five fields must match after folding, with no wildcard for empty values.
    const QString location = fold(aLIMS_Loc), test = fold(aLIMS_Test);
    const QString ud1 = fold(aLIMS_Ud1), ud2 = fold(aLIMS_Ud2), ud3 = fold(aLIMS_Ud3);
    return walk(facility, [&](const VariableRecord& r) {
        return location == fold(r.gLimsLocation()) && test == fold(r.gLimsTest()) &&
               ud1 == fold(r.gLimsUd1()) && ud2 == fold(r.gLimsUd2()) && ud3 == fold(r.gLimsUd3());
    });
}

} // namespace limsbridge
