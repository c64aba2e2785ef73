/*
 * Builds a zip archive for tests from its public members: write() makes six entries, three
 * identity files from identityFile(), the XML from definitionXml() over fields and features, and
 * the help and browser bytes, leaving out any entry named in omitted. Nothing is cached, so edits
 * made through setField(), removeField() or feature() before write() all show in the result.
 */
#include "support/DefinitionArchive.h"

#include <QDomDocument>
#include <QFile>

#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace limsbridge::testing {

// The order appended is the element order in the XML: five named fields, UD_REQ1-5, UD_CAPTION1-5,
// the article id, BROWSER_REQ1-5, BROWSER_CAPTION1-5, then the two date-adjust fields, 28 in all.
QList<DefinitionArchive::Field> DefinitionArchive::standardFields() {
    QList<Field> fields = {
        {"QUICK_DESC", "Test interface"},          {"COLLECTOR_CONTEXT", "LIMS"},   {"COLLECTOR_TYPE", "DB"},
        {"COLLECTOR_COM", "LimsBridge.Collector"}, {"BROWSER_IMPLEMENTED", "true"},
    };
    // Odd numbers are required: UD_REQ1, 3 and 5 are true, 2 and 4 false.
    for (int n = 1; n <= 5; ++n)
        fields.append(Field("UD_REQ" + QString::number(n), n % 2 ? "true" : "false"));
    for (int n = 1; n <= 5; ++n)
        fields.append(Field("UD_CAPTION" + QString::number(n), "User field " + QString::number(n)));
    fields.append(Field("BROWSER_CHM_ARTICLE_ID", "1200"));
    // Only BROWSER_REQ2 is true.
    for (int n = 1; n <= 5; ++n)
        fields.append(Field("BROWSER_REQ" + QString::number(n), n == 2 ? "true" : "false"));
    for (int n = 1; n <= 5; ++n)
        fields.append(Field("BROWSER_CAPTION" + QString::number(n), "Browser field " + QString::number(n)));
    fields.append(Field("COLLECTOR_DATEADJUST_IMPLEMENTED", "false"));
    fields.append(Field("COLLECTOR_DATEADJUST_CAPTION", "Shift dates"));
    return fields;
}

// Changes the first field of that name in place, so it keeps its position; an unknown name is
// appended after the date-adjust fields.
void DefinitionArchive::setField(const QString& name, const QString& text) {
    for (Field& field : fields) {
        if (field.first == name) {
            field.second = text;
            return;
        }
    }
    fields.append(Field(name, text));
}

void DefinitionArchive::removeField(const QString& name) {
    // Removes every field of that name; an absent name changes nothing.
    fields.removeIf([&name](const Field& field) { return field.first == name; });
}

QList<DefinitionArchive::Field> DefinitionArchive::feature(const QString& key, const QString& value,
                                                           const QString& description) {
    return {{"KEYVALUE", key}, {"CURVALUE", value}, {"KEY_DESC", description}};
}

QByteArray DefinitionArchive::identityFile(const QString& value) {
    // For LBTEST this gives "LBTEST","written by the definition editor" and CR LF; the value goes
    // between the quotes as it is, unescaped.
    return "\"" + value.toUtf8() + "\",\"written by the definition editor\"\r\n";
}

QByteArray DefinitionArchive::definitionXml() const {
    QDomDocument document;
    // QDomDocument writes no declaration of its own, so it is added as the first node.
    document.appendChild(document.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\""));
    QDomElement root = document.createElement("definition");
    document.appendChild(root);
    auto appendFields = [&document](QDomElement& parent, const QList<Field>& children) {
        for (const Field& field : children) {
            QDomElement element = document.createElement(field.first);
            element.appendChild(document.createTextNode(field.second));
            parent.appendChild(element);
        }
    };
    // Field names become element names under g2_server_lu; each feature becomes one feature
    // element under g2_lu_f_lu, which follows it.
    QDomElement definition = document.createElement("g2_server_lu");
    appendFields(definition, fields);
    root.appendChild(definition);
    QDomElement featureList = document.createElement("g2_lu_f_lu");
    for (const QList<Field>& children : features) {
        QDomElement feature = document.createElement("feature");
        appendFields(feature, children);
        featureList.appendChild(feature);
    }
    root.appendChild(featureList);
    return document.toByteArray(2);
}

bool DefinitionArchive::write(const QString& path, QString* error) const {
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    QFile::remove(path);
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return fail("cannot create " + path + " (libzip error " + QString::number(code) + ")");
    const QList<QPair<QString, QByteArray>> entries = {
        {"collector", identityFile(collector)},
        {"locale", identityFile(locale)},
        {"version", identityFile(version)},
        {"definition.xml", definitionXml()},
        {helpEntry, help},
        {browserEntry, browser},
    };
    for (const auto& [name, bytes] : entries) {
        // Matched against entry names, so leaving out the help file means naming helpEntry's
        // current value.
        if (omitted.contains(name))
            continue;
        // libzip reads the buffer only when the archive is closed, so it gets a
        // copy of its own, which it frees.
        void* copy = malloc(size_t(bytes.size()) + 1);
        memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(bytes.size()), 1);
        const zip_int64_t index =
            source ? zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        // If zip_file_add failed, the source still belongs to this code and is freed here; once
        // added, it belongs to the archive, and zip_discard frees it without writing a file.
        if (index < 0 ||
            (!compress && zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) < 0)) {
            if (source && index < 0)
                zip_source_free(source);
            const QString text = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            return fail(text);
        }
    }
    // Entries are read and written only at close; on failure the archive stays open and must be
    // discarded.
    if (zip_close(archive) < 0) {
        const QString text = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return fail(text);
    }
    return true;
}

} // namespace limsbridge::testing
