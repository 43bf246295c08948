/*
 * Encodes an image with libpng straight into a byte array: the rows are sent once for each
 * interlace pass, and a write callback appends whatever libpng emits. An error inside libpng jumps
 * back to the setjmp point, and the caller gets an empty array.
 */
#pragma once

// Adam7-interlaced PNG bytes of an image, 8 or 16 bits a channel (Qt writes no interlaced PNG).
// A 16-bit file widens each 8-bit sample v to v * 257, so it decodes back to the same picture.
#include <QByteArray>
#include <QImage>

#include <csetjmp>
#include <png.h>
#include <vector>

inline QByteArray interlacedPng(const QImage& source, int bitDepth = 16, bool alpha = false, int level = 6) {
    // ARGB32 gives one QRgb a pixel with colours not premultiplied by alpha, which the scan line
    // cast and PNG's own alpha rule both rely on.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const int channels = alpha ? 4 : 3;
    const size_t rowBytes = size_t(image.width()) * channels * (bitDepth / 8);
    std::vector<png_byte> row(rowBytes);
    // libpng reports errors by longjmp to here. The byte array and the row buffer are made before
    // this point, so the return still destroys them normally.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            static_cast<QByteArray*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char*>(data), qsizetype(length));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), bitDepth,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    png_write_info(png, info);
    // Seven passes for Adam7. With this handling on, libpng wants the full-width rows of the whole
    // image in every pass and picks out the pixels of that pass itself.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            png_bytep at = row.data();
            for (int x = 0; x < image.width(); ++x) {
                const int samples[4] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(line[x])};
                for (int c = 0; c < channels; ++c) {
                    // Both bytes hold the same value, so byte order does not matter: 128 becomes
                    // 0x8080, which is 32896 or 128 * 257.
                    if (bitDepth == 16) {
                        *at++ = png_byte(samples[c]);
                        *at++ = png_byte(samples[c]);
                    } else {
                        *at++ = png_byte(samples[c]);
                    }
                }
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}
