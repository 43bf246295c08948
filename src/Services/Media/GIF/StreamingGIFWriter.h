#pragma once

#include "GIFConversionError.h"
#include "Platform/Media/GIFFrameEncoder.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <expected>
#include <memory>
#include <optional>

// Writes a looping GIF89a file block by block: each frame is encoded on its own, its colour
// table and image data are copied in, and it is written at once, so memory does not grow with
// the number of frames. With a shared colour table, the first frame's global table (else its own)
// becomes the file's global one, and every frame that carries that table leaves its own out.
class StreamingGIFWriter {
public:
    // What is taken from a one-frame GIF.
    struct EncodedFrame {
        int width = 0;
        int height = 0;
        bool isInterlaced = false;
        std::uint8_t colorTableSizeExponent = 0; // N: the table holds 2^(N+1) entries
        QByteArray colorTable;                   // 3 bytes per entry
        QByteArray imageData;                    // LZW minimum code size … block terminator
        QByteArray screenColorTable;             // the GIF's global table, when it has one
        std::uint8_t screenColorTableSizeExponent = 0;

        bool operator==(const EncodedFrame&) const = default;
    };

    // Opens `path` (a file the caller reserved) for writing and writes the header (with a shared
    // table, once the first frame is in). Without an encoder only frames encoded elsewhere can be
    // appended. A loop count of 0 loops forever.
    static std::expected<std::unique_ptr<StreamingGIFWriter>, GIFConversionError>
    open(const QString& path, int width, int height, int loopCount, std::unique_ptr<GIFFrameEncoder> encoder,
         bool sharedColorTable = false);
    ~StreamingGIFWriter(); // closes the file; a close error is ignored here

    std::expected<void, GIFConversionError> append(const QImage& image, int delayCentiseconds);
    // A frame that a GIFFrameEncoder encoded as a one-frame GIF.
    std::expected<void, GIFConversionError> appendEncoded(const QByteArray& singleFrameGIF,
                                                          int delayCentiseconds);
    // Writes the trailer and closes the file; acts once.
    std::expected<void, GIFConversionError> finish();

    static std::optional<EncodedFrame> extractFrame(const QByteArray& singleFrameGIF);

private:
    StreamingGIFWriter(std::unique_ptr<QFile> file, std::unique_ptr<GIFFrameEncoder> encoder);
    std::expected<void, GIFConversionError> writeHeader(const EncodedFrame* tableSource);
    static std::optional<qsizetype> skipSubBlocks(const QByteArray& bytes, qsizetype from);
    std::expected<void, GIFConversionError> write(const QByteArray& bytes);

    std::unique_ptr<QFile> m_file;
    std::unique_ptr<GIFFrameEncoder> m_encoder;
    int m_width = 0;
    int m_height = 0;
    int m_loopCount = 0;
    bool m_sharesColorTable = false;
    bool m_hasHeader = false;
    QByteArray m_globalColorTable; // the shared table once the header is written
    bool m_isFinished = false;
};
