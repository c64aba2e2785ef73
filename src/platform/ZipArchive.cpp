/*
 * ZipArchive holds one libzip handle and its path: Open() replaces any archive already open, and
 * Close() discards the handle without writing anything back. ExtractEntry finds the entry by a
 * case-insensitive linear scan, streams it in 64 KiB chunks into a QSaveFile, and commits only
 * after libzip reports the end of the entry. Every failure is thrown as a RaisedError carrying
 * libzip's code (or EntryNotFound or WriteFailed) and libzip's description, with the path or entry
 * name added. ZipErrorText and EntryCloser release libzip resources on every exit path, throws
 * included.
 */
#include "platform/ZipArchive.h"

#include "platform/RaisedError.h"

#include <QFile>
#include <QSaveFile>

#include <zip.h>

#include <array>
#include <memory>

namespace limsbridge {

namespace {

// Owns a libzip error structure for the length of one call.
class ZipErrorText {
public:
    // Initialising from a bare code lets a libzip error number that has no archive behind it be
    // turned into libzip's text.
    explicit ZipErrorText(int code) { zip_error_init_with_code(&m_error, code); }
    ~ZipErrorText() { zip_error_fini(&m_error); }
    ZipErrorText(const ZipErrorText&) = delete;
    ZipErrorText& operator=(const ZipErrorText&) = delete;
    QString text() { return QString::fromUtf8(zip_error_strerror(&m_error)); }

private:
    zip_error_t m_error;
};

// Closes an entry opened for reading.
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

ZipArchive::~ZipArchive() {
    Close();
}

void ZipArchive::Open(const QString& path) {
    Close();
    int code = ZIP_ER_OK;
    // ZIP_RDONLY means the archive is never changed; ZIP_CHECKCONS makes the open fail on an
    // archive whose directory and local headers disagree.
    zip* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        ZipErrorText error(code);
        throw RaisedError(code, error.text() + " (" + path + ")");
    }
    // Set only after a successful open; since Close() ran first, a failed Open leaves the object
    // closed.
    m_archive = archive;
    m_path = path;
}

void ZipArchive::Close() {
    if (m_archive)
        zip_discard(m_archive);
    m_archive = nullptr;
    m_path.clear();
}

void ZipArchive::raiseArchiveError(const QString& context) const {
    // Reads the last error recorded on the archive handle, which describes the libzip call that
    // has just failed on it.
    zip_error_t* error = zip_get_error(m_archive);
    const int code = zip_error_code_zip(error);
    throw RaisedError(code, QString::fromUtf8(zip_error_strerror(error)) + " (" + context + ")");
}

qint64 ZipArchive::findEntry(const QString& name) const {
    if (!m_archive)
        return -1;
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        // ZIP_FL_ENC_GUESS has libzip guess the stored name's encoding and return UTF-8; the first
        // match wins, so of two names differing only in case the lower index is used.
        const char* entryName = zip_get_name(m_archive, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
        if (entryName && QString::fromUtf8(entryName).compare(name, Qt::CaseInsensitive) == 0)
            return index;
    }
    return -1;
}

void ZipArchive::ExtractEntry(const QString& name, const QString& destination) {
    if (!m_archive)
        throw RaisedError(ZIP_ER_INVAL, "No archive is open");
    const qint64 index = findEntry(name);
    if (index < 0) {
        ZipErrorText error(ZIP_ER_NOENT);
        throw RaisedError(EntryNotFound, error.text() + ": the archive " + m_path + " has no entry " + name);
    }
    // EntryCloser closes the entry on every exit, throws included.
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(m_archive, zip_uint64_t(index), 0));
    if (!entry)
        raiseArchiveError(name);

    // QSaveFile writes to a temporary file; the destination keeps its old contents until commit().
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly)) {
        ZipErrorText error(ZIP_ER_WRITE);
        throw RaisedError(WriteFailed, error.text() + ": " + destination + ": " + file.errorString());
    }
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        // libzip verifies the entry's checksum when the last byte has been read
        // and reports a mismatch as a failed read.
        const zip_int64_t read = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (read < 0) {
            // Drops the temporary file before throwing, so the destination is left as it was.
            file.cancelWriting();
            zip_error_t* error = zip_file_get_error(entry.get());
            throw RaisedError(zip_error_code_zip(error),
                              QString::fromUtf8(zip_error_strerror(error)) + " (" + name + ")");
        }
        // A read of 0 bytes marks the end of the entry, reached only after the checksum was
        // verified.
        if (read == 0)
            break;
        // A short write counts as a failure, like a refused one.
        if (file.write(buffer.data(), read) != read) {
            file.cancelWriting();
            ZipErrorText error(ZIP_ER_WRITE);
            throw RaisedError(WriteFailed, error.text() + ": " + destination + ": " + file.errorString());
        }
    }
    if (!file.commit()) {
        ZipErrorText error(ZIP_ER_WRITE);
        throw RaisedError(WriteFailed, error.text() + ": " + destination + ": " + file.errorString());
    }
}

} // namespace limsbridge
