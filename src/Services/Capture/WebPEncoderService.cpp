/*
 * Converts between QImage and WebP bytes in memory, with a file writer on top of the encoder.
 * Pixels cross to libwebp as RGBA in both directions, with the image's own row stride. The
 * encoder's picture and output buffer are C structures, so each exit must free what has been
 * filled by then.
 */
#include "WebPEncoderService.h"

#include "Platform/Foundation/FileOperations.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <cmath>
#include <webp/decode.h>
#include <webp/encode.h>

namespace WebPEncoderService {

std::optional<QByteArray> encode(const QImage& image, double quality) {
    if (image.isNull()) {
        logErrorMessage(DiagnosticLogCategory::export_, QStringLiteral("WebP encoding skipped; image has no bitmap"));
        return std::nullopt;
    }
    // libwebp expects straight alpha.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    WebPConfig config;
    // Out-of-range values are clamped before scaling: 0.8 gives 80, and 1.5 gives 100.
    const float q = float(std::clamp(quality, 0.0, 1.0) * 100.0);
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, q) || !WebPValidateConfig(&config)) {
        logErrorMessage(DiagnosticLogCategory::export_, QStringLiteral("WebP encoder configuration failed"));
        return std::nullopt;
    }
    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        return std::nullopt;
    // Has to be set before the import, which fills the ARGB or the YUV planes according to it.
    picture.use_argb = 1;
    picture.width = rgba.width();
    picture.height = rgba.height();
    if (!WebPPictureImportRGBA(&picture, rgba.constBits(), int(rgba.bytesPerLine()))) {
        WebPPictureFree(&picture);
        logErrorMessage(DiagnosticLogCategory::export_, QStringLiteral("WebP picture import failed"));
        return std::nullopt;
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    // The write callback finds its buffer through this pointer, so `writer` must outlive the
    // WebPEncode call.
    picture.custom_ptr = &writer;
    const bool ok = WebPEncode(&config, &picture);
    const int errorCode = picture.error_code;
    WebPPictureFree(&picture);
    if (!ok) {
        WebPMemoryWriterClear(&writer);
        logErrorMessage(DiagnosticLogCategory::export_, QStringLiteral("WebP encoding failed"),
                        LogContext{{QStringLiteral("code"), QString::number(errorCode)}});
        return std::nullopt;
    }
    // Copies the bytes, so the writer's buffer can be released right after.
    QByteArray bytes(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size));
    WebPMemoryWriterClear(&writer);
    return bytes;
}

// An encoding failure has already been logged by encode; only the file error is logged here.
bool write(const QImage& image, const QString& path, double quality) {
    auto bytes = encode(image, quality);
    if (!bytes)
        return false;
    auto written = FileOperations::writeAtomically(path, *bytes);
    if (!written) {
        logErrorMessage(DiagnosticLogCategory::export_, QStringLiteral("WebP file write failed"),
                        LogContext{{QStringLiteral("error"), written.error().message}});
        return false;
    }
    return true;
}

QImage decode(const QByteArray& data) {
    int width = 0, height = 0;
    // Reads just the header, so bytes that are not WebP are rejected before an image is allocated.
    if (!WebPGetInfo(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), &width, &height))
        return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    // Decodes straight into the image's memory; the size and stride passed here bound what is
    // written.
    if (!WebPDecodeRGBAInto(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), image.bits(),
                            size_t(image.sizeInBytes()), int(image.bytesPerLine())))
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace WebPEncoderService
