/*
 * Builds an animated GIF on disk frame by frame, without holding earlier frames in memory. Each
 * image is encoded as a complete single-frame GIF, which extractFrame takes apart; its colour
 * table and compressed data are then wrapped in a new block with the wanted delay. The header is
 * written at open, or held back until the first frame when that frame's colour table is to be
 * shared. The caller opens, appends frames in display order and calls finish, which adds the
 * trailer.
 */
#include "StreamingGIFWriter.h"

#include <algorithm>

namespace {

// Low byte first, as GIF stores its numbers: 960 is 0x03C0 and goes out as C0 03. Higher bits are
// dropped, so callers keep values within 16 bits.
void appendLittleEndian16(QByteArray& bytes, qint64 value) {
    bytes.append(char(value & 0xff));
    bytes.append(char((value >> 8) & 0xff));
}

// Goes through an unsigned type because char may be signed: 0xF7 would otherwise read as -9 and
// spoil the flag and length arithmetic.
int byteAt(const QByteArray& bytes, qsizetype i) {
    return std::uint8_t(bytes.at(i));
}

} // namespace

StreamingGIFWriter::StreamingGIFWriter(std::unique_ptr<QFile> file, std::unique_ptr<GIFFrameEncoder> encoder)
    : m_file(std::move(file)), m_encoder(std::move(encoder)) {}

// Closes the file without writing a trailer; a GIF is complete only after finish.
StreamingGIFWriter::~StreamingGIFWriter() {
    if (m_file && m_file->isOpen())
        m_file->close();
}

std::expected<std::unique_ptr<StreamingGIFWriter>, GIFConversionError>
StreamingGIFWriter::open(const QString& path, int width, int height, int loopCount,
                         std::unique_ptr<GIFFrameEncoder> encoder, bool sharedColorTable) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::unexpected(GIFConversionError::destinationCreationFailed());
    std::unique_ptr<StreamingGIFWriter> writer(new StreamingGIFWriter(std::move(file), std::move(encoder)));
    writer->m_width = width;
    writer->m_height = height;
    writer->m_loopCount = loopCount;
    writer->m_sharesColorTable = sharedColorTable;
    // Without a shared table the header depends on nothing in the frames, so it goes out now and a
    // write error shows up at open. With one it has to wait, because the table is part of the
    // header.
    if (!sharedColorTable)
        if (auto written = writer->writeHeader(nullptr); !written)
            return std::unexpected(written.error());
    return writer;
}

std::expected<void, GIFConversionError> StreamingGIFWriter::writeHeader(const EncodedFrame* tableSource) {
    m_hasHeader = true;
    QByteArray header("GIF89a");
    appendLittleEndian16(header, m_width);
    appendLittleEndian16(header, m_height);
    if (tableSource) {
        // The encoder's screen table is preferred; a first frame that carries just a local table
        // lends that one instead.
        const bool screen = !tableSource->screenColorTable.isEmpty();
        m_globalColorTable = screen ? tableSource->screenColorTable : tableSource->colorTable;
        const int exponent =
            screen ? tableSource->screenColorTableSizeExponent : tableSource->colorTableSizeExponent;
        // The low three bits give the table's size as 2^(exponent + 1) colours: exponent 7 makes
        // the byte 0xF7 and announces 256 colours, or 768 bytes.
        header.append(char(0xF0 | (exponent & 0x07))); // 8 bits per primary
        header.append(2, '\0');
        header.append(m_globalColorTable);
    } else {
        header.append(3, '\0'); // no global colour table, background 0, square pixels
    }
    // The application extension that makes players repeat the animation. Lengths are passed
    // explicitly since these are raw bytes, not text.
    header.append("\x21\xFF\x0B", 3);
    header.append("NETSCAPE2.0");
    header.append("\x03\x01", 2);
    appendLittleEndian16(header, m_loopCount);
    header.append('\0');
    return write(header);
}

std::expected<void, GIFConversionError> StreamingGIFWriter::write(const QByteArray& bytes) {
    // A write cut short (the disk filled part way) carries no error of its own: the rest is
    // written again, and that write says why it fails.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = m_file->write(bytes.constData() + done, bytes.size() - done);
        // Zero counts as failure too, or a device that takes nothing would keep this loop running
        // for ever.
        if (written <= 0)
            return std::unexpected(GIFConversionError::writeFailed(m_file->errorString()));
        done += qsizetype(written);
    }
    return {};
}

std::expected<void, GIFConversionError> StreamingGIFWriter::append(const QImage& image,
                                                                   int delayCentiseconds) {
    // A writer opened without an encoder can still take frames through appendEncoded.
    if (!m_encoder)
        return std::unexpected(GIFConversionError::finalizationFailed());
    auto encoded = m_encoder->encodeSingleFrameGIF(image);
    if (!encoded)
        return std::unexpected(GIFConversionError::finalizationFailed());
    return appendEncoded(*encoded, delayCentiseconds);
}

std::expected<void, GIFConversionError> StreamingGIFWriter::appendEncoded(const QByteArray& singleFrameGIF,
                                                                          int delayCentiseconds) {
    // Parsed before anything is written, so a frame that cannot be read adds no bytes to the file.
    const std::optional<EncodedFrame> frame = extractFrame(singleFrameGIF);
    if (!frame)
        return std::unexpected(GIFConversionError::finalizationFailed());
    if (!m_hasHeader)
        if (auto written = writeHeader(m_sharesColorTable ? &*frame : nullptr); !written)
            return written;
    QByteArray block;
    // The 18 bytes are the 8-byte graphic control extension plus the 10-byte image descriptor.
    block.reserve(frame->colorTable.size() + frame->imageData.size() + 18);
    block.append("\x21\xF9\x04\x04", 4); // leave in place, no transparent colour
    // The field has 16 bits, while a timeline delay can be far larger: 70000 is held at 65535,
    // about 655 seconds, instead of wrapping to 4464.
    appendLittleEndian16(block, std::clamp(delayCentiseconds, 0, 65535));
    block.append(2, '\0');
    block.append(char(0x2C));
    appendLittleEndian16(block, 0);
    appendLittleEndian16(block, 0);
    appendLittleEndian16(block, frame->width);
    appendLittleEndian16(block, frame->height);
    const char interlaced = frame->isInterlaced ? 0x40 : 0;
    // A frame whose table equals the global one byte for byte leaves it out, saving up to 768
    // bytes. Any other frame carries its own, since its pixels are indexes into that table.
    if (!m_globalColorTable.isEmpty() && frame->colorTable == m_globalColorTable) {
        block.append(interlaced);
    } else {
        block.append(char(0x80 | interlaced | (frame->colorTableSizeExponent & 0x07)));
        block.append(frame->colorTable);
    }
    block.append(frame->imageData);
    return write(block);
}

std::expected<void, GIFConversionError> StreamingGIFWriter::finish() {
    if (m_isFinished)
        return {};
    m_isFinished = true;
    // With a shared table and no frames appended, the header is still outstanding and is written
    // here without a table.
    if (!m_hasHeader)
        if (auto written = writeHeader(nullptr); !written)
            return written;
    if (auto written = write(QByteArray(1, char(0x3B))); !written)
        return written;
    // Written bytes may still sit in QFile's buffer, so a full disk can first show up in this
    // flush or in the close below.
    if (!m_file->flush())
        return std::unexpected(GIFConversionError::writeFailed(m_file->errorString()));
    m_file->close();
    if (m_file->error() != QFileDevice::NoError)
        return std::unexpected(GIFConversionError::writeFailed(m_file->errorString()));
    return {};
}

// Follows the chain of length-prefixed blocks to its zero length and returns the position just
// after it. For the bytes 02 AA BB 00 starting at 0, it steps to 3 and returns 4.
std::optional<qsizetype> StreamingGIFWriter::skipSubBlocks(const QByteArray& bytes, qsizetype from) {
    qsizetype i = from;
    while (i < bytes.size()) {
        const int length = byteAt(bytes, i);
        if (length == 0)
            return i + 1;
        i += 1 + length;
    }
    return std::nullopt; // a sub-block runs to or past the end
}

std::optional<StreamingGIFWriter::EncodedFrame> StreamingGIFWriter::extractFrame(const QByteArray& bytes) {
    if (bytes.size() < 14 || !bytes.startsWith("GIF8"))
        return std::nullopt;
    const int screenFlags = byteAt(bytes, 10);
    // The signature takes 6 bytes and the screen descriptor 7, so the global colour table or the
    // first block starts at 13.
    qsizetype position = 13;
    QByteArray globalTable;
    int globalExponent = -1;
    if (screenFlags & 0x80) {
        globalExponent = screenFlags & 0x07;
        const qsizetype length = 3 * (qsizetype(1) << (globalExponent + 1));
        if (bytes.size() <= position + length)
            return std::nullopt;
        globalTable = bytes.mid(position, length);
        position += length;
    }
    // Steps over extensions in front of the image, the encoder's own delay among them;
    // appendEncoded writes a new one. The 2 skips the introducer and the label.
    while (position < bytes.size() && byteAt(bytes, position) == 0x21) {
        position += 2;
        if (position >= bytes.size())
            return std::nullopt;
        const std::optional<qsizetype> next = skipSubBlocks(bytes, position);
        if (!next)
            return std::nullopt;
        position = *next;
    }
    if (position >= bytes.size() || byteAt(bytes, position) != 0x2C || bytes.size() < position + 10)
        return std::nullopt;
    EncodedFrame frame;
    frame.width = byteAt(bytes, position + 5) | (byteAt(bytes, position + 6) << 8);
    frame.height = byteAt(bytes, position + 7) | (byteAt(bytes, position + 8) << 8);
    const int flags = byteAt(bytes, position + 9);
    position += 10;
    // A local table takes precedence over the global one, as in the format; with neither, the
    // pixel indexes have no colours and the frame is refused.
    if (flags & 0x80) {
        const int exponent = flags & 0x07;
        const qsizetype length = 3 * (qsizetype(1) << (exponent + 1));
        if (bytes.size() < position + length)
            return std::nullopt;
        frame.colorTable = bytes.mid(position, length);
        frame.colorTableSizeExponent = std::uint8_t(exponent);
        position += length;
    } else if (globalExponent >= 0) {
        frame.colorTable = globalTable;
        frame.colorTableSizeExponent = std::uint8_t(globalExponent);
    } else {
        return std::nullopt;
    }
    // The position is now at the LZW minimum code size, one byte ahead of the data sub-blocks. It
    // is copied along with them and their zero terminator, so the pixels need no decoding.
    if (position + 1 >= bytes.size())
        return std::nullopt;
    const std::optional<qsizetype> end = skipSubBlocks(bytes, position + 1);
    if (!end || *end > bytes.size())
        return std::nullopt;
    frame.imageData = bytes.mid(position, *end - position);
    // Kept apart from the frame's own table, which may be a local one, so that writeHeader can
    // choose the screen's.
    if (globalExponent >= 0) {
        frame.screenColorTable = globalTable;
        frame.screenColorTableSizeExponent = std::uint8_t(globalExponent);
    }
    frame.isInterlaced = flags & 0x40;
    return frame;
}
