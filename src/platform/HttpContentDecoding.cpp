/*
 * Undoes an HTTP answer's content codings in place. Decode splits the Content-Encoding value,
 * drops empty and "identity" entries, reverses the list and passes each name to decodeOne, which
 * sends "br" to the Brotli decoder and the gzip and deflate names to zlib's inflate. Both decoders
 * grow their output in 64 KiB pieces and compare the running size with maxBytes after each piece,
 * so an oversized answer fails as soon as it passes the bound rather than after it has fully
 * unpacked. The first failing coding stops the chain and leaves its reason in why.
 */
#include "platform/HttpContentDecoding.h"

#include <QList>

#include <brotli/decode.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

namespace limsbridge::HttpContentDecoding {

namespace {

// A single decoder call writes at most this much, so the output never grows more than 64 KiB past
// maxBytes before the size check catches it.
constexpr qsizetype kPieceBytes = 64 * 1024;

QString tooLarge(const QByteArray& coding, qint64 maxBytes) {
    return QStringLiteral("The server's answer, encoded as '") + QString::fromLatin1(coding) +
           QStringLiteral("', decodes to more than ") + QString::number(maxBytes) + QStringLiteral(" bytes");
}

QString damaged(const QByteArray& coding) {
    return QStringLiteral("The server's answer is not valid '") + QString::fromLatin1(coding) +
           QStringLiteral("' data");
}

// windowBits as inflateInit2 takes them: 16 + 15 for gzip, 15 for the zlib
// format, -15 for raw deflate data.
enum class Inflated { Done, Damaged, TooLarge };
Inflated inflateWith(int windowBits, const QByteArray& input, QByteArray& output, qint64 maxBytes) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK)
        return Inflated::Damaged;
    // From here on, inflateEnd runs on every return, including the early ones from inside the
    // loop.
    const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&stream, inflateEnd);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = uInt(input.size());
    output.clear();
    for (;;) {
        // Each pass adds a piece of room, lets inflate fill what it can, then trims to what was
        // written: if 10 000 bytes come out, the output grows by exactly 10 000.
        const qsizetype at = output.size();
        output.resize(at + kPieceBytes);
        stream.next_out = reinterpret_cast<Bytef*>(output.data() + at);
        stream.avail_out = uInt(kPieceBytes);
        const int status = inflate(&stream, Z_NO_FLUSH);
        output.resize(at + kPieceBytes - qsizetype(stream.avail_out));
        // Checked before the status, so even a stream that finished in this pass fails when it
        // ended up larger than maxBytes.
        if (output.size() > maxBytes)
            return Inflated::TooLarge;
        if (status == Z_STREAM_END)
            return Inflated::Done;
        // The whole body is given at once, so input used up with output room left over means the
        // data ended before its end marker; a truncated body counts as damaged.
        if (status != Z_OK || (stream.avail_in == 0 && stream.avail_out != 0))
            return Inflated::Damaged;
    }
}

// Brotli counterpart of inflateWith. The decoder state is destroyed on every return, and a state
// that cannot be made is reported as damaged data.
bool decodeBrotli(const QByteArray& input, QByteArray& output, qint64 maxBytes, QString& why) {
    const std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!state) {
        why = damaged("br");
        return false;
    }
    size_t availableIn = size_t(input.size());
    const uint8_t* nextIn = reinterpret_cast<const uint8_t*>(input.constData());
    output.clear();
    for (;;) {
        const qsizetype at = output.size();
        output.resize(at + kPieceBytes);
        size_t availableOut = size_t(kPieceBytes);
        uint8_t* nextOut = reinterpret_cast<uint8_t*>(output.data() + at);
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &availableIn, &nextIn,
                                                                         &availableOut, &nextOut, nullptr);
        output.resize(at + kPieceBytes - qsizetype(availableOut));
        if (output.size() > maxBytes) {
            why = tooLarge("br", maxBytes);
            return false;
        }
        if (result == BROTLI_DECODER_RESULT_SUCCESS)
            return true;
        // NEEDS_MORE_INPUT lands here too: the whole body was already given, so a stream that
        // wants more is cut short.
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            why = damaged("br");
            return false;
        }
    }
}

// The body is replaced only when this coding decodes fully; on failure it keeps the bytes from
// before this coding.
bool decodeOne(const QByteArray& coding, QByteArray& body, qint64 maxBytes, QString& why) {
    QByteArray output;
    if (coding == "br") {
        if (!decodeBrotli(body, output, maxBytes, why))
            return false;
        body = output;
        return true;
    }
    if (coding != "gzip" && coding != "x-gzip" && coding != "deflate") {
        why = QStringLiteral("The server's answer is encoded as '") + QString::fromLatin1(coding) +
              QStringLiteral("', which this program cannot decode");
        return false;
    }
    // "deflate" is meant to be the zlib format, yet some servers send raw
    // deflate data under that name; gzip is told by its own header.
    Inflated result = inflateWith(coding == "deflate" ? MAX_WBITS : 16 + MAX_WBITS, body, output, maxBytes);
    // The retry as raw deflate discards the first attempt's output, because inflateWith clears it.
    if (result == Inflated::Damaged && coding == "deflate")
        result = inflateWith(-MAX_WBITS, body, output, maxBytes);
    if (result == Inflated::TooLarge)
        why = tooLarge(coding, maxBytes);
    else if (result == Inflated::Damaged)
        why = damaged(coding);
    if (result != Inflated::Done)
        return false;
    body = output;
    return true;
}

} // namespace

// Example: "gzip, br" becomes ["gzip","br"], reversed to ["br","gzip"], so the Brotli layer is
// undone first. " GZIP , identity" leaves only "gzip", and an empty value leaves the body
// untouched and returns true.
bool Decode(const QByteArray& contentEncoding, QByteArray& body, qint64 maxBytes, QString& why) {
    QList<QByteArray> codings;
    for (const QByteArray& coding : contentEncoding.split(',')) {
        const QByteArray name = coding.trimmed().toLower();
        if (!name.isEmpty() && name != "identity")
            codings.append(name);
    }
    // The codings are listed in the order they were applied.
    std::reverse(codings.begin(), codings.end());
    for (const QByteArray& coding : codings)
        if (!decodeOne(coding, body, maxBytes, why))
            return false;
    return true;
}

} // namespace limsbridge::HttpContentDecoding
