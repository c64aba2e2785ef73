// Writes definition archives with libzip: the three identity files, the
// definition document with its 28 fields and its features, a help file and a
// browser plug-in. A default-constructed archive is a good one; the tests
// change a field, a feature or an entry to make the fault they need.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace limsbridge::testing {

struct DefinitionArchive {
    using Field = QPair<QString, QString>;

    //! The 28 fields of g2_server_lu in their usual order, with sample texts.
    static QList<Field> standardFields();

    QString collector = "LBTEST";
    QString locale = "1033";
    QString version = "1.0";
    //! The children of g2_server_lu, written in this order.
    QList<Field> fields = standardFields();
    //! The children of g2_lu_f_lu: each feature's child elements, in order.
    QList<QList<Field>> features = {
        {{"KEYVALUE", "SERVER"}, {"CURVALUE", "localhost"}, {"KEY_DESC", "Server name"}},
        {{"KEYVALUE", "PORT"}, {"CURVALUE", "1521"}, {"KEY_DESC", "Port number"}},
    };
    QByteArray help = QByteArray("help file bytes\x00\x01\x02\xff", 19);
    QByteArray browser = QByteArray("MZ\x90\x00 browser plug-in", 20);
    //! The names the entries get in the archive.
    QString helpEntry = "help.chm";
    QString browserEntry = "Browser.exe";
    //! Entries left out of the archive, by name.
    QStringList omitted;
    //! False stores every entry uncompressed, so that a test can find an
    //! entry's bytes in the file and damage them.
    bool compress = true;

    //! Sets the text of a field (added at the end when it is not there).
    void setField(const QString& name, const QString& text);
    //! Removes a field.
    void removeField(const QString& name);
    //! A feature with the three usual children.
    static QList<Field> feature(const QString& key, const QString& value, const QString& description);

    //! The identity file's content: the value in double quotes, a second field
    //! and a line end, as the program that makes these archives writes them.
    static QByteArray identityFile(const QString& value);
    //! The definition document.
    QByteArray definitionXml() const;

    //! Writes the archive; false with error set on failure.
    bool write(const QString& path, QString* error = nullptr) const;
};

} // namespace limsbridge::testing
