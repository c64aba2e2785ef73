// Registers a new interface definition in the plant database from a
// definition archive the user picks: checks that the definition is not
// registered yet, stores its help file and browser plug-in in FILES, and
// inserts its definition row (g2_server_lu) and feature rows (g2_lu_f_lu).
// Everything it writes goes into one transaction on one root connection, so
// that whatever fails - a statement, the connection, a file - the three
// tables are left exactly as they were.
#pragma once

#include "plantdb/DefinitionIdentity.h"

#include <QString>
#include <QStringList>

#include <memory>

class QDomElement;

namespace limsbridge {

class Services;

class DbConnection;
class DefinitionFileQuestion;

class DefinitionUpload {
public:
    //! The question answers the file dialog; it must outlive the upload.
    DefinitionUpload(const Services& services, DefinitionFileQuestion& question);
    ~DefinitionUpload();
    DefinitionUpload(const DefinitionUpload&) = delete;
    DefinitionUpload& operator=(const DefinitionUpload&) = delete;

    //! Asks for an archive and registers its definition; true when it is
    //! registered. Every failure has shown its message (or none, for a
    //! cancelled dialog) and left the database unchanged.
    bool UploadCurrentDefinition();

private:
    bool ExtractDefinitionFiles(const QString& archivePath);
    //! "True" (registered already), "False" (not yet) or "Error".
    QString ReadDefinitionIdentity(DefinitionIdentity& identity);
    bool ExtractDefinitionBinaries(const QString& archivePath, const QString& folder);
    bool InsertDefinitionRows(const DefinitionIdentity& identity, const QString& helpFileId,
                              const QString& pluginId);
    bool storeDefinitionFiles(const DefinitionIdentity& identity, const QString& versionFolder,
                              QString& helpFileId, QString& pluginId);
    //! Stores one extracted file; on failure shows notStored and gives false.
    bool storeFile(const DefinitionIdentity& identity, const QString& versionFolder, const QString& fileName,
                   const QString& notStored, QString& idText);

    bool extractEntries(const QString& archivePath, const QString& folder, const QStringList& entries);
    void insertFeatureRows(const DefinitionIdentity& identity, const QDomElement& features,
                           bool& incorrectState);
    void logError(const QString& routine, long number, const QString& description) const;
    //! An OK box with the prompt.
    void say(const QString& prompt) const;

    const Services& m_services;
    DefinitionFileQuestion& m_question;
    std::unique_ptr<DbConnection> m_root;
    QString m_extractionFolder;
};

} // namespace limsbridge
