/*
 * Registers a new interface definition from an archive the user picks. It opens the root
 * connection, asks for the file and extracts the four definition entries into the temp folder
 * below the program folder. It then reads the collector, locale and version and stops when
 * G2_SERVER_LU already holds that identity. Otherwise it extracts the help file and browser into
 * temp/collector/locale/version/, stores both inside one transaction, calls InsertDefinitionRows
 * and commits. The steps that catch a RaisedError log it and show a one-button message before
 * returning false.
 */
#include "plantdb/DefinitionUpload.h"

#include "core/AppInfo.h"
#include "core/ConfigStore.h"
#include "core/Services.h"
#include "plantdb/DefinitionFileQuestion.h"
#include "plantdb/RootConnectionOpen.h"
#include "plantdb/StoredFiles.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/DbTransaction.h"
#include "platform/RaisedError.h"
#include "platform/ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace limsbridge {

namespace {

// The style that say() passes to Services::ask for a message with a single OK button.
constexpr int kOkOnly = 0;

// The archive's entries, by the names the archive gives them; each is
// extracted to the same name in lower case.
const QStringList kDefinitionEntries = {"collector", "definition.xml", "locale", "version"};
// These are extracted in lower case, so "Browser.exe" lands as browser.exe, the name kBrowserFile
// stores.
const QStringList kBinaryEntries = {"Browser.exe", "help.chm"};
const QString kHelpFile = QStringLiteral("help.chm");
const QString kBrowserFile = QStringLiteral("browser.exe");

// The busy pointer from the moment a file is chosen to every end of the upload.
class BusyWhileUploading {
public:
    // processEvents lets the busy pointer show before the long work begins, and is skipped when no
    // application object exists.
    explicit BusyWhileUploading(DefinitionFileQuestion& question) : m_question(question) {
        m_question.setBusy(true);
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    // Runs on every return of UploadCurrentDefinition after the dialog, a cancel included.
    ~BusyWhileUploading() { m_question.setBusy(false); }
    BusyWhileUploading(const BusyWhileUploading&) = delete;
    BusyWhileUploading& operator=(const BusyWhileUploading&) = delete;

private:
    DefinitionFileQuestion& m_question;
};

} // namespace

DefinitionUpload::DefinitionUpload(const Services& services, DefinitionFileQuestion& question)
    : m_services(services), m_question(question) {}

DefinitionUpload::~DefinitionUpload() = default;

void DefinitionUpload::say(const QString& prompt) const {
    m_services.ask(prompt, kOkOnly);
}

void DefinitionUpload::logError(const QString& routine, long number, const QString& description) const {
    m_services.log(routine + " Error: " + QString::number(number) + " - " + description, 0);
}

bool DefinitionUpload::UploadCurrentDefinition() {
    m_root = OpenRootConnectionOrSay(m_services, m_services.config());
    if (!m_root)
        return false;
    m_extractionFolder = App::Path() + "/temp";
    const QString archivePath = m_question.AskDefinitionFile(
        QString::fromLatin1(kDefinitionFileTitle), QString::fromLatin1(kDefinitionFilterName),
        QString::fromLatin1(kDefinitionFilterPattern), App::Path());
    BusyWhileUploading busy(m_question);
    if (archivePath.isEmpty())
        return false;
    if (!ExtractDefinitionFiles(archivePath))
        return false;

    DefinitionIdentity identity;
    const QString known = ReadDefinitionIdentity(identity);
    // ReadDefinitionIdentity answers "True", "False" or "Error", and it has already told the user
    // about an error, so "Error" returns without another message.
    if (known == "True") {
        say(QStringLiteral("Definition already exists. Operation Aborted."));
        return false;
    }
    if (known != "False")
        return false;

    // usableAsFolders was checked in ReadDefinitionIdentity, so each value adds exactly one folder
    // level here.
    const QString versionFolder =
        m_extractionFolder + '/' + identity.collector + '/' + identity.locale + '/' + identity.version + '/';
    if (!ExtractDefinitionBinaries(archivePath, versionFolder))
        return false;

    // Nothing is written outside this transaction: a failure anywhere below,
    // a lost connection included, leaves FILES and the definition tables as
    // they were, with no clean-up statement that could itself fail.
    std::unique_ptr<DbTransaction> transaction;
    try {
        transaction = std::make_unique<DbTransaction>(*m_root);
    } catch (const RaisedError& error) {
        logError("UploadCurrentDefinition", error.number(), error.description());
        say(QStringLiteral("CHM File was not uploaded to the database properly."));
        return false;
    }
    QString helpFileId;
    QString pluginId;
    // Returning false here destroys the transaction without calling Commit.
    if (!storeDefinitionFiles(identity, versionFolder, helpFileId, pluginId))
        return false;
    if (!InsertDefinitionRows(identity, helpFileId, pluginId))
        return false;
    try {
        transaction->Commit();
    } catch (const RaisedError& error) {
        logError("UploadCurrentDefinition", error.number(), error.description());
        say(QString::number(error.number()) + " - " + error.description() +
            " Could not insert recordes into g2_lu or g2_lu_f_lu.");
        return false;
    }
    // The root connection is closed only after a successful commit.
    m_root->Close();
    m_services.logActivity(QStringLiteral("Upload Successful"), 0);
    return true;
}

bool DefinitionUpload::storeDefinitionFiles(const DefinitionIdentity& identity, const QString& versionFolder,
                                            QString& helpFileId, QString& pluginId) {
    // && stops at the first failure, so the browser is stored only after the help file, and each
    // has its own message; the help file's id goes to helpFileId and the browser's to pluginId.
    return storeFile(identity, versionFolder, kHelpFile,
                     QStringLiteral("CHM File was not uploaded to the database properly."), helpFileId) &&
           storeFile(identity, versionFolder, kBrowserFile,
                     QStringLiteral("Browser File was not uploaded to the database properly. Action Aborted"),
                     pluginId);
}

bool DefinitionUpload::storeFile(const DefinitionIdentity& identity, const QString& versionFolder,
                                 const QString& fileName, const QString& notStored, QString& idText) {
    qint32 id = -1;
    try {
        // The file goes into the definition's FILES directory, dirName(), under its lower-case
        // name. A false result and a RaisedError both end in the same message, but only the error
        // is logged.
        if (!PutFileThrough(*m_root, versionFolder + fileName, identity.dirName(), fileName, id)) {
            say(notStored);
            return false;
        }
    } catch (const RaisedError& error) {
        logError("UploadCurrentDefinition", error.number(), error.description());
        say(notStored);
        return false;
    }
    idText = QString::number(id);
    // Logged at level 5 with the new id as decimal text, e.g. "Stored help.chm of C-L-V as file
    // 42".
    m_services.logActivity("Stored " + fileName + " of " + identity.dirName() + " as file " + idText, 5);
    return true;
}

bool DefinitionUpload::extractEntries(const QString& archivePath, const QString& folder,
                                      const QStringList& entries) {
    try {
        // mkpath also creates missing parent folders and succeeds when the folder already exists.
        if (!QDir().mkpath(folder))
            throw RaisedError(ZipArchive::WriteFailed, "Cannot create the folder " + folder);
        // Files of an earlier upload go first, so that an entry this archive
        // lacks cannot be read from the previous archive's file.
        for (const QString& entry : entries) {
            const QString local = folder + '/' + entry.toLower();
            if (QFileInfo::exists(local) && !QFile::remove(local))
                throw RaisedError(ZipArchive::WriteFailed, "Cannot remove the earlier file " + local);
        }
        // Errors from opening the archive or extracting an entry arrive as RaisedError and take
        // the same path as the folder errors above.
        ZipArchive archive;
        archive.Open(archivePath);
        for (const QString& entry : entries)
            archive.ExtractEntry(entry, folder + '/' + entry.toLower());
        return true;
    } catch (const RaisedError& error) {
        // Binary extraction shares this routine, so its errors are also logged under
        // "ExtractDefinitionFiles".
        logError("ExtractDefinitionFiles", error.number(), error.description());
        say(QString::number(error.number()) + " - " + error.description() + " Could not extract files to " +
            folder);
        return false;
    }
}

bool DefinitionUpload::ExtractDefinitionFiles(const QString& archivePath) {
    return extractEntries(archivePath, m_extractionFolder, kDefinitionEntries);
}

// A damaged or incomplete binary is an extraction failure with its message
// like any other, so that nothing is stored from a broken archive.
bool DefinitionUpload::ExtractDefinitionBinaries(const QString& archivePath, const QString& folder) {
    return extractEntries(archivePath, folder, kBinaryEntries);
}

QString DefinitionUpload::ReadDefinitionIdentity(DefinitionIdentity& identity) {
    try {
        // Each file is read whole but only its first field is kept, and a file that cannot be
        // opened raises error 53.
        auto firstField = [this](const QString& name) {
            QFile file(m_extractionFolder + '/' + name);
            if (!file.open(QIODevice::ReadOnly))
                throw RaisedError(53, "File not found: " + file.fileName());
            return DefinitionFirstField(file.readAll());
        };
        identity.collector = firstField("collector");
        identity.locale = firstField("locale");
        identity.version = firstField("version");
        // The values name folders below the working folder: anything that
        // could lead elsewhere is as unreadable as a missing file.
        if (!identity.usableAsFolders())
            throw RaisedError(
                52, "Bad file name or number: the collector, locale or version is not a plain name");

        // Each identity value enters the SQL text through the root connection's textLiteral.
        DbRecordset known(
            "Select lu_ID from G2_SERVER_LU where LU_ID = " + m_root->textLiteral(identity.collector) +
                " and LU_LOCALE_ID = " + m_root->textLiteral(identity.locale) +
                " and LU_Version = " + m_root->textLiteral(identity.version),
            *m_root);
        // Any row means the identity is already registered; the recordset is closed before the
        // answer is returned.
        const bool registered = !known.Eof();
        known.Close();
        return registered ? QStringLiteral("True") : QStringLiteral("False");
    } catch (const RaisedError& error) {
        logError("ReadDefinitionIdentity", error.number(), error.description());
        say(QStringLiteral(
            "There was an error Reading the collector, locale, or version definition files. "));
        return QStringLiteral("Error");
    }
}

} // namespace limsbridge
