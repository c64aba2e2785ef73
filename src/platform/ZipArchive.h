// A zip archive opened for reading, over libzip. Entries are found by name
// without regard to letter case, and an entry's bytes are written to a file
// whose path the caller chooses, never to a path taken from the archive.
// Failures are raised as RaisedError with libzip's error number and its
// description (or one of the numbers below).
#pragma once

#include <QString>

struct zip;

namespace limsbridge {

class ZipArchive {
public:
    //! Numbers of failures libzip has no number of its own for.
    static constexpr long EntryNotFound = 9; // libzip's "No such file"
    static constexpr long WriteFailed = 6;   // libzip's "Write error"

    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    //! Opens the archive read-only, checking its central directory against
    //! the local headers; an open archive is closed first.
    void Open(const QString& path);
    void Close();
    bool isOpen() const { return m_archive != nullptr; }

    //! The index of the first entry whose full name equals name, ignoring
    //! letter case; -1 when there is none.
    qint64 findEntry(const QString& name) const;

    //! Writes the bytes of the entry found by name to the file at destination,
    //! which is replaced only once every byte has been read and its checksum
    //! verified: a damaged entry leaves no file behind.
    void ExtractEntry(const QString& name, const QString& destination);

private:
    [[noreturn]] void raiseArchiveError(const QString& context) const;

    zip* m_archive = nullptr;
    QString m_path;
};

} // namespace limsbridge
