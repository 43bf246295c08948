#include "PngPreview.h"

#include <QtEndian>

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace PngPreview {
namespace {

const QByteArray& signature() {
    static const QByteArray s("\x89PNG\r\n\x1a\n", 8);
    return s;
}

quint32 be32(const char* p) {
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(p));
}

struct Source {
    const uchar* data;
    size_t size;
    size_t at;
};

void readFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->size - source->at < length)
        png_error(png, "read past the end");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

void ignoreWarning(png_structp, png_const_charp) {}

// A file that fails here is the whole decode's to report.
[[noreturn]] void quietError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// The passes whose pixels make the grid of every `step`-th pixel complete.
int lastPassFor(int step) {
    return step == 8 ? 0 : step == 4 ? 2 : 4;
}

// Decodes passes 0..lastPass into `grid`; false on any libpng error. Nothing here may need a
// destructor after setjmp: libpng's errors return through longjmp.
bool decodePasses(const QByteArray& bytes, QImage& grid, int step, png_bytep row) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Source source{reinterpret_cast<const uchar*>(bytes.constData()), size_t(bytes.size()), 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, readFromMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    // 8-bit BGRA in memory: Qt's 32-bit formats on this little-endian machine.
    png_set_expand(png);
    png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    // Without interlace handling each row read is the next row of the current pass's sub-image.
    png_read_update_info(png, info);
    const int lastPass = lastPassFor(step);
    for (int pass = 0; pass <= lastPass; ++pass) {
        const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
        const png_uint_32 cols = PNG_PASS_COLS(width, pass);
        if (rows == 0 || cols == 0)
            continue;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, row, nullptr);
            const png_uint_32 y = PNG_ROW_FROM_PASS_ROW(r, pass);
            auto* line = reinterpret_cast<quint32*>(grid.scanLine(int(y / png_uint_32(step))));
            const auto* px = reinterpret_cast<const quint32*>(row);
            for (png_uint_32 c = 0; c < cols; ++c)
                line[PNG_COL_FROM_PASS_COL(c, pass) / png_uint_32(step)] = px[c];
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

std::optional<Header> header(const QByteArray& bytes) {
    // Signature, then IHDR: length 13, type, width, height, depth, colour, method, filter, interlace.
    if (bytes.size() < 33 || !bytes.startsWith(signature()) || bytes.mid(12, 4) != "IHDR" ||
        be32(bytes.constData() + 8) != 13)
        return std::nullopt;
    const quint32 width = be32(bytes.constData() + 16);
    const quint32 height = be32(bytes.constData() + 20);
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return std::nullopt;
    return Header{QSize(int(width), int(height)), int(uchar(bytes[24])), bytes[28] == 1};
}

bool chunksComplete(const QByteArray& bytes) {
    if (!bytes.startsWith(signature()))
        return false;
    qsizetype at = 8;
    while (bytes.size() - at >= 12) {
        const quint32 length = be32(bytes.constData() + at);
        if (length > quint32(bytes.size() - at - 12))
            return false;
        if (std::memcmp(bytes.constData() + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + qsizetype(length);
    }
    return false;
}

std::optional<QImage> interlacedPreview(const QByteArray& bytes, QSize display) {
    const auto h = header(bytes);
    if (!h || !h->interlaced || display.isEmpty() || !chunksComplete(bytes))
        return std::nullopt;
    int step = 0;
    const int width = h->size.width(), height = h->size.height();
    for (const int s : {8, 4, 2}) {
        // A step that divides both sides: the grid is then the picture at 1/step, edge to edge.
        if (width % s != 0 || height % s != 0)
            continue;
        if (width / s >= display.width() || height / s >= display.height()) {
            step = s;
            break;
        }
    }
    if (step == 0)
        return std::nullopt;
    const int colorType = uchar(bytes[25]);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || bytes.contains("tRNS");
    QImage grid(width / step, height / step, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (grid.isNull())
        return std::nullopt;
    // The widest pass row at 4 bytes a pixel, with room for libpng's working depth.
    QByteArray row(qsizetype(h->size.width()) * 8 + 16, '\0');
    if (!decodePasses(bytes, grid, step, reinterpret_cast<png_bytep>(row.data())))
        return std::nullopt;
    return grid;
}

} // namespace PngPreview
