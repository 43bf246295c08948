/*
 * Encodes images to WebP in memory or to a file, and reads WebP sizes and pixels back, all through
 * libwebp. Encoding converts to RGBA, configures the encoder, collects the output in a memory
 * writer and copies it into a QByteArray; write() adds an atomic file write on top. In the other
 * direction the size is read from the header first, and decode() uses it to refuse an image before
 * allocating pixels. Failures come back as an empty optional, false or a null image.
 */
#include "WebPEncoderService.h"

#include "Platform/Foundation/FileOperations.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Extensions/FileURL.h"

#include <webp/decode.h>
#include <webp/encode.h>

namespace WebPEncoderService {
namespace {

// The default branch also covers codes that have no text of their own, so the log gets a sentence
// for any value.
QString encodingErrorText(WebPEncodingError code) {
    switch (code) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
        return QStringLiteral("libwebp ran out of memory");
    case VP8_ENC_ERROR_NULL_PARAMETER:
        return QStringLiteral("libwebp was given no picture");
    case VP8_ENC_ERROR_INVALID_CONFIGURATION:
        return QStringLiteral("libwebp rejected the encoder configuration");
    case VP8_ENC_ERROR_BAD_DIMENSION:
        return QStringLiteral("the image size is not supported by WebP");
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
        return QStringLiteral("the WebP partition is too large");
    case VP8_ENC_ERROR_BAD_WRITE:
        return QStringLiteral("libwebp could not write the output");
    case VP8_ENC_ERROR_FILE_TOO_BIG:
        return QStringLiteral("the WebP file would be too large");
    case VP8_ENC_ERROR_USER_ABORT:
        return QStringLiteral("the WebP encoding was aborted");
    default:
        return QStringLiteral("libwebp failed to encode the image");
    }
}

void logEncodingFailure(int code, const QString& description) {
    DiagnosticLogger::shared().logError(
        DiagnosticLogCategory::export_,
        DiagnosticError{QStringLiteral("WebPEncoderService"), code, description, {}},
        QStringLiteral("WebP encoding failed"));
}

} // namespace

// `quality` runs from 0 to 1 and is scaled to libwebp's 0 to 100, so 0.85 becomes 85. Each failure
// is logged here before nothing is returned.
std::optional<QByteArray> encode(const QImage& image, double quality) {
    const int width = image.width();
    const int height = image.height();
    if (image.isNull() || width <= 0 || height <= 0) {
        logErrorMessage(DiagnosticLogCategory::export_,
                        QStringLiteral("WebP: failed to create bitmap context"),
                        LogContext{{QStringLiteral("width"), QString::number(width)},
                                   {QStringLiteral("height"), QString::number(height)}});
        return std::nullopt;
    }
    // Straight RGBA in memory order, rows packed (4 × width is always a multiple of 4).
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888);
    // A conversion that cannot allocate its copy gives a null image, which must not reach libwebp
    // as a pixel pointer.
    if (pixels.isNull() || pixels.constBits() == nullptr) {
        logErrorMessage(DiagnosticLogCategory::export_,
                        QStringLiteral("WebP: failed to get pixel data from context"));
        return std::nullopt;
    }

    WebPConfig config;
    // The preset fills the whole configuration, so it has to come before the single fields set
    // below, which it would otherwise overwrite.
    if (!WebPConfigPreset(&config, WEBP_PRESET_PHOTO, static_cast<float>(quality * 100.0))) {
        logEncodingFailure(VP8_ENC_ERROR_INVALID_CONFIGURATION, QStringLiteral("libwebp version mismatch"));
        return std::nullopt;
    }
    // Methods go from 0, the fastest, to 6, the slowest with the best compression; 1 favours speed
    // over file size. The thread level lets libwebp use more than one thread.
    config.method = 1;
    config.thread_level = 1;
    if (!WebPValidateConfig(&config)) {
        logEncodingFailure(VP8_ENC_ERROR_INVALID_CONFIGURATION,
                           encodingErrorText(VP8_ENC_ERROR_INVALID_CONFIGURATION));
        return std::nullopt;
    }

    WebPPicture picture;
    // Sets every field to a known value, so the size and the writer must be assigned after it.
    if (!WebPPictureInit(&picture)) {
        logEncodingFailure(VP8_ENC_ERROR_INVALID_CONFIGURATION, QStringLiteral("libwebp version mismatch"));
        return std::nullopt;
    }
    picture.width = width;
    picture.height = height;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    // libwebp hands its output to this function piece by piece, and custom_ptr tells it which
    // buffer to append to. `writer` must therefore live until WebPEncode has returned.
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;

    // The stride is passed in bytes, four a pixel: 1920 pixels make 7680. The import copies the
    // pixels into the picture's own planes.
    const bool imported =
        WebPPictureImportRGBA(&picture, pixels.constBits(), int(pixels.bytesPerLine())) != 0;
    const bool encoded = imported && WebPEncode(&config, &picture) != 0;
    // After a failed import the encoder has not run and set no code, so the failure is reported as
    // out of memory. The status is taken before the picture is released.
    const WebPEncodingError status = imported ? picture.error_code : VP8_ENC_ERROR_OUT_OF_MEMORY;
    WebPPictureFree(&picture);
    if (!encoded) {
        // Freeing the picture does not free the writer's buffer. It needs its own clear on this
        // path too, since a failed encode may have left partial output in it.
        WebPMemoryWriterClear(&writer);
        logEncodingFailure(status, encodingErrorText(status));
        return std::nullopt;
    }
    // QByteArray makes a deep copy here, so the writer's memory can be released before returning.
    QByteArray bytes(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size));
    WebPMemoryWriterClear(&writer);
    return bytes;
}

// A failed encode leaves two log entries, the cause from encode() and the one here, and the target
// file is not touched.
bool write(const QImage& image, const QUrl& url, double quality) {
    const auto bytes = encode(image, quality);
    if (!bytes) {
        logErrorMessage(DiagnosticLogCategory::export_, QStringLiteral("WebP: failed to encode data"));
        return false;
    }
    const auto written = FileOperations::writeAtomically(FileURL::localPath(url), *bytes);
    if (!written) {
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::export_,
            DiagnosticError{
                QStringLiteral("FileOperations"), qint64(written.error().code), written.error().message, {}},
            QStringLiteral("WebP file write failed"));
        return false;
    }
    return true;
}

// Needs only the first bytes of a file, not all of it. Nothing is returned when they are too few
// or are not WebP.
std::optional<QSize> headerSize(const QByteArray& head) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(head.constData());
    // The extended form says its canvas first; the chunks after it (alpha, colour profile) may be
    // long, and libwebp would want them before the frame's own header.
    if (head.size() >= 30 && head.startsWith("RIFF") && head.mid(8, 8) == "WEBPVP8X") {
        // Reads three bytes, lowest first. The header stores each side minus one, hence the 1
        // added below: 7F 07 00 is 127 + 7 × 256 = 1919, a width of 1920. The height ends at byte
        // 29, which is why 30 bytes are required.
        const auto le24 = [bytes](int at) {
            return int(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16);
        };
        return QSize(1 + le24(24), 1 + le24(27));
    }
    int width = 0, height = 0;
    if (!WebPGetInfo(bytes, size_t(head.size()), &width, &height))
        return std::nullopt;
    return QSize(width, height);
}

// Gives a null image for data that is not WebP, is over the limit, cannot be allocated or fails to
// decode. Without a limit the size check is skipped.
QImage decode(const QByteArray& data, std::optional<qint64> allocationLimitBytes) {
    int width = 0, height = 0;
    if (!WebPGetInfo(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), &width,
                     &height))
        return {};
    // The header's size decides before anything is allocated: the decoded pixels and their
    // premultiplied copy, four bytes a pixel each.
    const qint64 needed = 2 * 4 * qint64(width) * qint64(height);
    // An image of 4000 × 3000 needs 2 × 4 × 12,000,000 = 96,000,000 bytes; a limit of exactly that
    // much still lets it through.
    if (allocationLimitBytes && needed > *allocationLimitBytes) {
        logWarning(DiagnosticLogCategory::export_,
                   QStringLiteral("WebP image refused; larger than the allocation limit"),
                   LogContext{{QStringLiteral("width"), QString::number(width)},
                              {QStringLiteral("height"), QString::number(height)}});
        return {};
    }
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    // Decodes straight into the image's own memory, so libwebp is given the image's real stride
    // and total size as bounds.
    if (!WebPDecodeRGBAInto(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()),
                            image.bits(), size_t(image.sizeInBytes()), int(image.bytesPerLine())))
        return {};
    // libwebp delivers straight alpha, and the conversion multiplies it into the colours, the form
    // QPainter works with fastest. Both images exist at this moment, which the factor 2 in the
    // size check accounts for.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace WebPEncoderService
