#include "support/plantdb/DefUploadFixture.h"

#include "core/MessageBoxHandler.h"
#include "core/Services.h"
#include "plantdb/DefinitionUpload.h"

#include <gtest/gtest.h>

namespace limsbridge::testing {

QString PathAnswer::AskDefinitionFile(const QString& title, const QString& filterName, const QString& pattern,
                                      const QString& initialFolder) {
    // Keeps the question's arguments for the test to check; the answer is whatever path was
    // preset.
    asked = {title, filterName, pattern, initialFolder};
    return path;
}

// Records every box and answers each with the same value 1, whatever buttons it offers.
int RecordedBoxes::show(const QString& prompt, int buttonsValue, const QString& title, const QString&, int) {
    prompts << prompt;
    titles << title;
    buttons << buttonsValue;
    return 1;
}

void RecordedActivity::appendLine(const QString& text) {
    lines << text;
    // The callback is optional and lets a test act while the upload is still running.
    if (onLine)
        onLine(text);
}

DefUploadFixture::DefUploadFixture(int dbType) : m_env(dbType) {
    // The upload belongs to the main window: boxes go to a presenter, activity
    // lines to the window's list.
    Services& services = m_env.services();
    services.setWindowsAllowed(true);
    services.messages().setSilentOperation(false);
    services.messages().setPresenter(&boxes);
    services.setActivitySink(&activity);
}

// Detaches the recorders so the services keep no pointers to them after the fixture ends.
DefUploadFixture::~DefUploadFixture() {
    Services& services = m_env.services();
    services.setActivitySink(nullptr);
    services.messages().setPresenter(nullptr);
}

QString DefUploadFixture::writeArchive(const DefinitionArchive& archive, const QString& name) {
    const QString path = m_archives.filePath(name);
    QString error;
    // A failed write is reported with its error text but does not stop the test; the path is
    // returned either way.
    EXPECT_TRUE(archive.write(path, &error)) << error.toStdString();
    return path;
}

bool DefUploadFixture::upload(const QString& path) {
    // The file question inside the upload gets this path as its answer.
    answer.path = path;
    DefinitionUpload upload(m_env.services(), answer);
    return upload.UploadCurrentDefinition();
}

QString DefUploadFixture::tables() {
    QStringList text;
    // The file data is compared by its md5 and the rows by key order, so the text is stable
    // between runs.
    const QStringList queries = {
        "select id, dirname, filename, audituser, audittimestamp, md5(filedata) as data from qorroot.files "
        "order by id",
        "select * from qorroot.g2_server_lu order by lu_id, lu_version, lu_locale_id",
        "select * from qorroot.g2_lu_f_lu order by lu_id, lu_version, lu_locale_id, keyvalue"};
    for (const QString& query : queries) {
        for (const QVariantMap& row : plant().rows(query)) {
            QStringList cells;
            // QVariantMap iterates in key order, so cells are listed by column name, not by table
            // order.
            for (auto cell = row.begin(); cell != row.end(); ++cell)
                cells << cell.key() + '=' + (cell.value().isNull() ? "NULL" : cell.value().toString());
            text << cells.join(", ");
        }
        // The "--" line ends each table's rows, even when a table has none.
        text << "--";
    }
    return text.join('\n');
}

void DefUploadFixture::addEarlierDefinition(const QString& collector, const QString& locale,
                                            const QString& version) {
    // The folder name joins the three parts with dashes, e.g. "C1", "en", "2" gives "C1-en-2".
    const QString dir = PlantDb::literal(collector + '-' + locale + '-' + version);
    const QString id = PlantDb::literal(collector);
    const QString lv = PlantDb::literal(version);
    const QString ll = PlantDb::literal(locale);
    // An ASSERT failure returns from this function, so later inserts are skipped once one fails.
    ASSERT_TRUE(plant().exec("insert into qorroot.files (dirname, filename, audituser, filedata) values (" +
                             dir + ", 'HELP.CHM', 'EARLIER', '\\x0102'::bytea)"))
        << plant().lastError().toStdString();
    // currval gives the id of the files row just inserted in this session, linking the definition
    // to that file.
    ASSERT_TRUE(plant().exec("insert into qorroot.g2_server_lu (lu_id, lu_version, lu_locale_id, quick_desc, "
                             "chm_file_id) values (" +
                             id + ", " + lv + ", " + ll + ", 'earlier', currval('qorroot.files_id_seq'))"))
        << plant().lastError().toStdString();
    // This insert has no column list, so its values follow the table's column order.
    ASSERT_TRUE(plant().exec("insert into qorroot.g2_lu_f_lu values (" + id + ", " + lv + ", " + ll +
                             ", 'SERVER', 'old', 'Server name')"))
        << plant().lastError().toStdString();
}

QString DefUploadFixture::versionFolder(const DefinitionArchive& archive) const {
    // Where an archive's files go under the test home, e.g. "<home>/temp/C1/en/2".
    return m_env.home() + "/temp/" + archive.collector + '/' + archive.locale + '/' + archive.version;
}

} // namespace limsbridge::testing
