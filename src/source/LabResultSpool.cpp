/*
 * Spools source results: Clear resets to an in-memory buffer in writing mode. Append writes each
 * record's fields through one QDataStream and moves the bytes into a temporary file once they pass
 * the limit. The first Rewind ends writing until the next Clear. Next reads the fields back in the
 * same order. Shared texts use a map from text to number on the writing side and a list rebuilt in
 * order of first appearance on the reading side, so their numbers line up.
 */
#include "source/LabResultSpool.h"

#include "source/LabResult.h"

#include <atomic>

namespace limsbridge {

namespace {

// Held in one atomic value for every spool; 8 << 20 is 8388608 bytes.
std::atomic<qint64> memoryLimit{qint64(8) << 20};

// A shared text is written as its number; a number past the known ones
// is followed by the text, which becomes known under it.
constexpr qint32 kNewText = -1;

} // namespace

void LabResultSpool::SetMemoryLimit(qint64 bytes) {
    memoryLimit = bytes;
}

qint64 LabResultSpool::MemoryLimit() {
    return memoryLimit;
}

LabResultSpool::LabResultSpool() {
    Clear();
}

LabResultSpool::~LabResultSpool() = default;

void LabResultSpool::Clear() {
    // The stream is detached before the buffer closes and its bytes are dropped. It is attached
    // again below with a fixed version, so that writing and reading agree.
    m_stream.setDevice(nullptr);
    m_buffer.close();
    m_memory.clear();
    m_file.reset();
    m_buffer.setBuffer(&m_memory);
    m_buffer.open(QIODevice::ReadWrite);
    m_stream.setDevice(&m_buffer);
    m_stream.setVersion(QDataStream::Qt_6_0);
    m_count = 0;
    m_read = 0;
    m_writing = true;
    m_sharedIndex.clear();
    m_sharedTexts.clear();
}

void LabResultSpool::moveToFile() {
    // When the file cannot be written, m_file stays empty, so the next Append past the limit tries
    // again.
    auto file = std::make_unique<QTemporaryFile>();
    // Without a temporary file the records stay in memory.
    if (!file->open() || file->write(m_memory) != m_memory.size())
        return;
    m_stream.setDevice(nullptr);
    m_buffer.close();
    // The in-memory bytes are released; from here on, Rewind seeks in the file instead of the
    // buffer.
    m_memory = QByteArray();
    m_file = std::move(file);
    m_stream.setDevice(m_file.get());
}

void LabResultSpool::writeShared(const QString& text) {
    // The first "mg/L" is written as -1 followed by the text and becomes number 0; every later
    // "mg/L" is written as 0 alone.
    const auto known = m_sharedIndex.constFind(text);
    if (known != m_sharedIndex.constEnd()) {
        m_stream << *known;
        return;
    }
    m_stream << kNewText << text;
    m_sharedIndex.insert(text, qint32(m_sharedTexts.size()));
    m_sharedTexts.append(text);
}

QString LabResultSpool::readShared() {
    qint32 index = 0;
    m_stream >> index;
    // A number outside the texts learnt so far reads back as empty text.
    if (index != kNewText)
        return index >= 0 && index < m_sharedTexts.size() ? m_sharedTexts.at(index) : QString();
    QString text;
    m_stream >> text;
    // Appended in the order of first appearance, which matches the numbers the writer handed out.
    m_sharedTexts.append(text);
    return text;
}

void LabResultSpool::Append(const LabResult& record, bool hasAdditionalInfo,
                            const QStringList& additionalInfo) {
    // Once Rewind has been called, records are ignored until Clear.
    if (!m_writing)
        return;
    m_stream << record.LimsCollectedDate;
    writeShared(record.LimsLocation);
    writeShared(record.LimsTest);
    // Units are stored as text, so units that were not text come back as a QString.
    writeShared(record.LimsUnits.toString());
    m_stream << record.LimsSampleIdentifier << record.LimsResult;
    // The status is text read from the source, or the number 1 without one.
    const bool statusIsText = record.LimsResultStatus.typeId() == QMetaType::QString;
    // The flag tells Next whether a shared text or a plain QVariant follows, so a numeric status
    // keeps its type.
    m_stream << statusIsText;
    if (statusIsText)
        writeShared(record.LimsResultStatus.toString());
    else
        m_stream << record.LimsResultStatus;
    m_stream << record.LimsUD1 << hasAdditionalInfo;
    if (hasAdditionalInfo)
        m_stream << additionalInfo;
    ++m_count;
    // Checked after each record; a limit of 0 moves the spool to the file on the first Append.
    if (!m_file && m_memory.size() > memoryLimit)
        moveToFile();
}

void LabResultSpool::Rewind() {
    if (m_writing) {
        // The numbers of the shared texts are learnt again as the walk meets them.
        m_writing = false;
        m_sharedIndex.clear();
    }
    // Cleared on every Rewind, because each walk learns the texts again from the first record.
    m_sharedTexts.clear();
    m_read = 0;
    if (m_file)
        m_file->seek(0);
    else
        m_buffer.seek(0);
    // Clears any read error or end-of-data state left by an earlier walk.
    m_stream.resetStatus();
}

std::shared_ptr<LabResult> LabResultSpool::Next(bool& hasAdditionalInfo, QStringList& additionalInfo) {
    hasAdditionalInfo = false;
    additionalInfo.clear();
    // Gives null while still writing and after Count records have been read.
    if (m_writing || m_read >= m_count)
        return nullptr;
    auto record = std::make_shared<LabResult>();
    m_stream >> record->LimsCollectedDate;
    record->LimsLocation = readShared();
    record->LimsTest = readShared();
    record->LimsUnits = readShared();
    m_stream >> record->LimsSampleIdentifier >> record->LimsResult;
    bool statusIsText = false;
    m_stream >> statusIsText;
    if (statusIsText)
        record->LimsResultStatus = readShared();
    else
        m_stream >> record->LimsResultStatus;
    m_stream >> record->LimsUD1 >> hasAdditionalInfo;
    if (hasAdditionalInfo)
        m_stream >> additionalInfo;
    // The comment and flag are not stored, so they always come back empty.
    record->LIMSResultComment = QString();
    record->LimsResultFLAG = QString();
    ++m_read;
    // The record counts as read even when the stream failed; null is then returned.
    return m_stream.status() == QDataStream::Ok ? record : nullptr;
}

} // namespace limsbridge
