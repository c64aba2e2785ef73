// The definition row and the feature rows of an upload, read from the
// archive's definition.xml.
#include "plantdb/DefinitionUpload.h"

#include "platform/DbConnection.h"
#include "platform/RaisedError.h"

#include <QDomDocument>
#include <QFile>

#include <vector>

namespace limsbridge {

namespace {

// The one message shown for every malformed definition.xml: a file that cannot be read or parsed,
// a definition element with the wrong number of children, or a feature with the wrong number of
// children.
const QString kIncorrectState =
    QStringLiteral("Could not read XML File. G2_Server_LU file is in an incorrect state.");
// The 33 columns of definitionColumns less the five filled from the identity and the FILES ids
// (collector, version, locale, help file, plug-in). That leaves 5 Text, 11 Flag, 10 Caption and 2
// date-adjust columns, 28 children in all.
constexpr int kDefinitionElements = 28;
// Each feature must have exactly three children; insertFeatureRows reads KEYVALUE, CURVALUE and
// KEY_DESC from them.
constexpr int kFeatureElements = 3;
// The number an absent element raises when it is read.
constexpr long kNoSuchElement = 91;

// What goes into one column of the definition row.
enum class ColumnValue {
    // Collector, Version and Locale are taken from the DefinitionIdentity, not from
    // definition.xml.
    Collector,
    Version,
    Locale,
    Text,       // the element's text, quoted
    Flag,       // '-1' for exactly "true", else '0'
    Caption,    // the text quoted, or null when empty
    HelpFileId, // the FILES ids, quoted
    PluginId,
    DateAdjustFlag,   // -1 for "true" in any letter case, else 0, unquoted
    DateAdjustCaption // the text quoted, '' when empty
};

struct DefinitionColumn {
    QString name; // the column, and the element it is read from
    ColumnValue value;
};

// The columns of g2_server_lu in the order the statement writes them.
const std::vector<DefinitionColumn>& definitionColumns() {
    // Built by the lambda on the first call only; later calls return the same list.
    static const std::vector<DefinitionColumn> columns = [] {
        std::vector<DefinitionColumn> list = {
            {"LU_ID", ColumnValue::Collector},        {"LU_VERSION", ColumnValue::Version},
            {"LU_LOCALE_ID", ColumnValue::Locale},    {"QUICK_DESC", ColumnValue::Text},
            {"COLLECTOR_CONTEXT", ColumnValue::Text}, {"COLLECTOR_TYPE", ColumnValue::Text},
            {"COLLECTOR_COM", ColumnValue::Text},     {"BROWSER_IMPLEMENTED", ColumnValue::Flag},
            {"CHM_FILE_ID", ColumnValue::HelpFileId},
        };
        // Appends prefix1 through prefix5, so "UD_REQ" gives UD_REQ1 to UD_REQ5.
        auto numbered = [&list](const QString& prefix, ColumnValue value) {
            for (int number = 1; number <= 5; ++number)
                list.push_back({prefix + QString::number(number), value});
        };
        numbered("UD_REQ", ColumnValue::Flag);
        numbered("UD_CAPTION", ColumnValue::Caption);
        list.push_back({"BROWSER_PLUGIN_FILE_ID", ColumnValue::PluginId});
        list.push_back({"BROWSER_CHM_ARTICLE_ID", ColumnValue::Text});
        numbered("BROWSER_REQ", ColumnValue::Flag);
        numbered("BROWSER_CAPTION", ColumnValue::Caption);
        // This column is read from the element COLLECTOR_DATEADJUST_IMPLEMENTED, not from an
        // element of its own name (see the DateAdjustFlag case).
        list.push_back({"COLLECTOR_DATEADJUST_IMP", ColumnValue::DateAdjustFlag});
        list.push_back({"COLLECTOR_DATEADJUST_CAPTION", ColumnValue::DateAdjustCaption});
        return list;
    }();
    return columns;
}

// Counts element children only, skipping text and comment nodes. A null parent gives 0, so a
// missing g2_server_lu fails the count check below.
int childElementCount(const QDomElement& parent) {
    int count = 0;
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        ++count;
    return count;
}

// A missing child throws RaisedError 91. InsertDefinitionRows catches it, logs it and shows it.
QString childText(const QDomElement& parent, const QString& name) {
    const QDomElement child = parent.firstChildElement(name);
    if (child.isNull())
        throw RaisedError(kNoSuchElement, "The element " + parent.tagName() + " has no child " + name);
    return child.text();
}

} // namespace

bool DefinitionUpload::InsertDefinitionRows(const DefinitionIdentity& identity, const QString& helpFileId,
                                            const QString& pluginId) {
    QDomDocument document;
    {
        // The file lives in this block, so it is closed as soon as parsing ends, whether or not
        // parsing succeeded.
        QFile file(m_extractionFolder + "/definition.xml");
        if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file)) {
            say(kIncorrectState);
            return false;
        }
    }
    const QDomElement root = document.documentElement();
    const QDomElement definition = root.firstChildElement("g2_server_lu");
    if (childElementCount(definition) != kDefinitionElements) {
        say(kIncorrectState);
        return false;
    }

    // A failure leaves the rows written so far to the caller's transaction,
    // whose rollback removes them with the stored files.
    try {
        DbConnection& db = *m_root;
        QStringList columns;
        QStringList values;
        // Each pass appends one column and one value, so the two joined lists stay paired position
        // by position.
        for (const DefinitionColumn& column : definitionColumns()) {
            columns << column.name;
            switch (column.value) {
            case ColumnValue::Collector:
                values << db.textLiteral(identity.collector);
                break;
            case ColumnValue::Version:
                values << db.textLiteral(identity.version);
                break;
            case ColumnValue::Locale:
                values << db.textLiteral(identity.locale);
                break;
            case ColumnValue::Text:
                values << db.textLiteral(childText(definition, column.name));
                break;
            case ColumnValue::Flag:
                // Only the exact text "true" gives '-1'; "True" gives '0', unlike the case-blind
                // DateAdjustFlag below.
                values << (childText(definition, column.name) == "true" ? "'-1'" : "'0'");
                break;
            case ColumnValue::Caption: {
                const QString text = childText(definition, column.name);
                // An empty caption is stored as an unquoted SQL null rather than an empty string.
                values << (text.isEmpty() ? QStringLiteral("null") : db.textLiteral(text));
                break;
            }
            case ColumnValue::HelpFileId:
                values << db.textLiteral(helpFileId);
                break;
            case ColumnValue::PluginId:
                values << db.textLiteral(pluginId);
                break;
            case ColumnValue::DateAdjustFlag:
                // Lowercased first, so "TRUE" and "True" both give -1. The value goes in unquoted,
                // unlike Flag.
                values << (childText(definition, "COLLECTOR_DATEADJUST_IMPLEMENTED").toLower() == "true"
                               ? "-1"
                               : "0");
                break;
            case ColumnValue::DateAdjustCaption:
                values << db.textLiteral(childText(definition, column.name));
                break;
            }
        }
        // A single insert writes all 33 columns. A failure throws RaisedError and lands in the
        // catch below.
        db.Execute("insert into g2_Server_LU(" + columns.join(", ") + ") values (" + values.join(", ") + ")");

        bool incorrectState = false;
        // Feature rows are inserted only after the definition row. A missing g2_lu_f_lu element
        // throws instead of setting incorrectState.
        insertFeatureRows(identity, root.firstChildElement("g2_lu_f_lu"), incorrectState);
        if (incorrectState) {
            say(kIncorrectState);
            return false;
        }
        return true;
    } catch (const RaisedError& error) {
        logError("InsertDefinitionRows", error.number(), error.description());
        say(QString::number(error.number()) + " - " + error.description() +
            " Could not insert recordes into g2_lu or g2_lu_f_lu.");
        return false;
    }
}

void DefinitionUpload::insertFeatureRows(const DefinitionIdentity& identity, const QDomElement& features,
                                         bool& incorrectState) {
    if (features.isNull())
        throw RaisedError(kNoSuchElement, "The definition has no element g2_lu_f_lu");
    DbConnection& db = *m_root;
    // The loop runs once per element child. It starts at the first "feature" element and then
    // steps to the next sibling of any name. If "feature" is not the first child, the walk runs
    // out early and throws at the null check.
    const int count = childElementCount(features);
    QDomElement feature = features.firstChildElement("feature");
    for (int index = 0; index < count; ++index) {
        if (feature.isNull())
            throw RaisedError(kNoSuchElement, "The element g2_lu_f_lu has fewer features than children");
        // A feature with other than three children stops the loop. Rows inserted so far remain for
        // the caller's rollback.
        if (childElementCount(feature) != kFeatureElements) {
            incorrectState = true;
            return;
        }
        db.Execute(
            "insert into g2_LU_F_LU(LU_ID, LU_VERSION, LU_LOCALE_ID, KEYVALUE, CURVALUE, KEY_DESC) values (" +
            db.textLiteral(identity.collector) + ", " + db.textLiteral(identity.version) + ", " +
            db.textLiteral(identity.locale) + ", " + db.textLiteral(childText(feature, "KEYVALUE")) + ", " +
            db.textLiteral(childText(feature, "CURVALUE")) + ", " +
            db.textLiteral(childText(feature, "KEY_DESC")) + ")");
        // The next sibling is taken without a tag name, so a non-feature child in the list is also
        // read as a feature.
        feature = feature.nextSiblingElement();
    }
}

} // namespace limsbridge
