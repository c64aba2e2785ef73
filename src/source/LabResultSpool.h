// The results of one source read, kept in a compact serial form so that a
// read of years of results costs a few dozen bytes of memory per result, or
// none: past a limit the form moves into a temporary file, whose pages the
// system may drop. Written once, in reading order, then walked forward as
// often as needed, one record alive at a time. Texts that repeat from result
// to result (location, test, units, status) are written once and referred to
// afterwards, and come back as one shared text.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QHash>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

namespace limsbridge {

class LabResult;

class LabResultSpool {
public:
    LabResultSpool();
    ~LabResultSpool();
    LabResultSpool(const LabResultSpool&) = delete;
    LabResultSpool& operator=(const LabResultSpool&) = delete;

    //! The bytes a spool keeps in memory before it moves into a temporary
    //! file; 8 MiB unless set (a test sets 0 to walk the file every time).
    static void SetMemoryLimit(qint64 bytes);
    static qint64 MemoryLimit();

    //! Empties the spool for a new read.
    void Clear();
    //! Adds a record after the last one. `additionalInfo` holds the record's
    //! additional-info fields and values in turn; `hasAdditionalInfo` tells
    //! a record that collects none from one that collects an empty set.
    void Append(const LabResult& record, bool hasAdditionalInfo, const QStringList& additionalInfo);
    qint32 Count() const { return m_count; }

    //! Starts the walk at the first record.
    void Rewind();
    //! The next record of the walk, or null past the last; its additional
    //! info comes back as the field and value list given to Append.
    std::shared_ptr<LabResult> Next(bool& hasAdditionalInfo, QStringList& additionalInfo);

private:
    void writeShared(const QString& text);
    QString readShared();
    void moveToFile();

    QByteArray m_memory;
    QBuffer m_buffer;
    std::unique_ptr<QTemporaryFile> m_file;
    QDataStream m_stream;
    qint32 m_count = 0;
    qint32 m_read = 0;
    bool m_writing = true;
    QHash<QString, qint32> m_sharedIndex;
    QStringList m_sharedTexts;
};

} // namespace limsbridge
