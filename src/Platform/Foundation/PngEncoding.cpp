/*
 * Encodes an image as PNG by cutting its rows into strips that several threads filter and deflate,
 * then joining the pieces into one zlib stream in a single IDAT chunk. Threads take strip numbers
 * from a shared atomic counter and each strip's results go into its own record, so no lock is
 * needed. Once the threads are joined, encode() writes the strips in row order and combines their
 * checksums without reading the filtered bytes again. One failed strip means no result at all.
 */
#include "PngEncoding.h"

#include <QColorSpace>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#include <zlib.h>

namespace PngEncoding {
namespace {

// The farthest back a deflate match can reach, so no more than this much earlier data can help a
// strip.
constexpr int kWindow = 32 * 1024;

struct Layout {
    int width = 0;
    int height = 0;
    int channels = 3; // 3: RGB, 4: RGBA
    size_t rowBytes() const { return size_t(width) * size_t(channels); }
    // A filtered row starts with one byte that names its filter: 100 RGB pixels are 300 sample
    // bytes and 301 filtered ones.
    size_t filteredRowBytes() const { return rowBytes() + 1; }
};

// One source row as PNG samples (R, G, B[, A], straight alpha).
void convertRow(const QImage& image, int y, uint8_t* out) {
    const int w = image.width();
    const uchar* line = image.constScanLine(y);
    switch (image.format()) {
    case QImage::Format_RGB32: {
        // QRgb is a packed value in native byte order, so the channels are read through accessors
        // and not copied as bytes.
        const auto* px = reinterpret_cast<const QRgb*>(line);
        for (int x = 0; x < w; ++x, out += 3) {
            out[0] = uint8_t(qRed(px[x]));
            out[1] = uint8_t(qGreen(px[x]));
            out[2] = uint8_t(qBlue(px[x]));
        }
        break;
    }
    case QImage::Format_ARGB32: {
        const auto* px = reinterpret_cast<const QRgb*>(line);
        for (int x = 0; x < w; ++x, out += 4) {
            out[0] = uint8_t(qRed(px[x]));
            out[1] = uint8_t(qGreen(px[x]));
            out[2] = uint8_t(qBlue(px[x]));
            out[3] = uint8_t(qAlpha(px[x]));
        }
        break;
    }
    case QImage::Format_RGBX8888:
        for (int x = 0; x < w; ++x, out += 3)
            std::memcpy(out, line + 4 * x, 3);
        break;
    case QImage::Format_RGBA8888:
        std::memcpy(out, line, size_t(w) * 4);
        break;
    case QImage::Format_RGB888:
        std::memcpy(out, line, size_t(w) * 3);
        break;
    // Not reached from encode(), which rejects other formats and converts the premultiplied ones
    // first; `out` would stay unwritten here.
    default:
        break;
    }
}

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours, taking the one
// nearest to a + b - c. For 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and
// the answer is 20. Ties go to a, then b; a decoder repeats the same choice, so that order must
// stay.
uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// What a filtered byte costs in the choice below: its distance from zero, read as signed.
inline uint32_t signedMagnitude(uint8_t c) {
    // 200 stands for -56 and costs 56; 255 costs 1.
    return c < 128 ? c : 256u - c;
}

// Filters one row with the one of the five filters whose bytes, read as signed, sum to the least
// (the first of equals): the usual heuristic, and the one libpng uses. The sums are taken as the
// bytes are worked out, and only the chosen filter's bytes are written.
class RowFilter {
public:
    explicit RowFilter(size_t rowBytes, int bpp) : m_rowBytes(rowBytes), m_bpp(bpp) {}

    // `prior` is the unfiltered row above (null for the first row); writes 1 + rowBytes bytes.
    void filter(const uint8_t* row, const uint8_t* prior, uint8_t* out) {
        const size_t n = m_rowBytes;
        const size_t bpp = std::min(size_t(m_bpp), n);
        if (!prior) {
            // PNG treats the missing row above the first one as zeros, so the loops below need no
            // separate case.
            m_zero.assign(n, 0);
            prior = m_zero.data();
        }
        uint64_t none = 0, sub = 0, up = 0, avg = 0, pae = 0;
        // The first pixel has no left neighbour, which counts as zero. Sub then leaves the byte as
        // it is, average halves the upper byte alone, and Paeth always predicts the upper byte, so
        // its sum here equals that of up.
        for (size_t i = 0; i < bpp; ++i) {
            none += signedMagnitude(row[i]);
            sub += signedMagnitude(row[i]);
            up += signedMagnitude(uint8_t(row[i] - prior[i]));
            avg += signedMagnitude(uint8_t(row[i] - (prior[i] >> 1)));
            pae += signedMagnitude(uint8_t(row[i] - prior[i]));
        }
        for (size_t i = bpp; i < n; ++i) {
            none += signedMagnitude(row[i]);
            sub += signedMagnitude(uint8_t(row[i] - row[i - bpp]));
            up += signedMagnitude(uint8_t(row[i] - prior[i]));
            // The neighbours are added as int, so 200 and 100 average to 150 without losing the
            // carry.
            avg += signedMagnitude(uint8_t(row[i] - ((row[i - bpp] + prior[i]) >> 1)));
        }
        for (size_t i = bpp; i < n; ++i)
            pae += signedMagnitude(uint8_t(row[i] - paeth(row[i - bpp], prior[i], prior[i - bpp])));
        const std::array<uint64_t, 5> sums{none, sub, up, avg, pae};
        // The sums stand in the order of PNG's filter numbers, so the index of the least is also
        // the byte the decoder reads to undo the row.
        const int type = int(std::min_element(sums.begin(), sums.end()) - sums.begin());
        out[0] = uint8_t(type);
        uint8_t* f = out + 1;
        switch (type) {
        case 0:
            std::memcpy(f, row, n);
            break;
        case 1:
            std::memcpy(f, row, bpp);
            for (size_t i = bpp; i < n; ++i)
                f[i] = uint8_t(row[i] - row[i - bpp]);
            break;
        case 2:
            for (size_t i = 0; i < n; ++i)
                f[i] = uint8_t(row[i] - prior[i]);
            break;
        case 3:
            for (size_t i = 0; i < bpp; ++i)
                f[i] = uint8_t(row[i] - (prior[i] >> 1));
            for (size_t i = bpp; i < n; ++i)
                f[i] = uint8_t(row[i] - ((row[i - bpp] + prior[i]) >> 1));
            break;
        default:
            for (size_t i = 0; i < bpp; ++i)
                f[i] = uint8_t(row[i] - prior[i]);
            for (size_t i = bpp; i < n; ++i)
                f[i] = uint8_t(row[i] - paeth(row[i - bpp], prior[i], prior[i - bpp]));
            break;
        }
    }

private:
    size_t m_rowBytes;
    int m_bpp;
    std::vector<uint8_t> m_zero;
};

// Filters rows [first, last) into `out`; the row above `first` is converted for the filter.
void filterRows(const QImage& image, const Layout& layout, int first, int last, std::vector<uint8_t>& out) {
    const size_t rowBytes = layout.rowBytes();
    std::vector<uint8_t> prior(rowBytes), current(rowBytes);
    RowFilter filter(rowBytes, layout.channels);
    out.resize(size_t(last - first) * layout.filteredRowBytes());
    if (first > 0)
        convertRow(image, first - 1, prior.data());
    for (int y = first; y < last; ++y) {
        convertRow(image, y, current.data());
        // Only row 0 of the image goes without a row above. A later strip's first row is filtered
        // against the row before the strip, so the filtered bytes are the same however the image
        // is cut.
        filter.filter(current.data(), y > 0 ? prior.data() : nullptr,
                      out.data() + size_t(y - first) * layout.filteredRowBytes());
        // The row just read, still unfiltered, becomes the row above for the next turn.
        std::swap(prior, current);
    }
}

// A band of rows [firstRow, lastRow) and what encoding it gave. The Adler-32 covers the filtered
// bytes and the CRC the deflated ones, because zlib checks the data before compression and PNG the
// chunk as stored.
struct Strip {
    int firstRow = 0;
    int lastRow = 0;
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    uLong filteredLength = 0;
    uLong crc = 0;
    // Stays false when encodeStrip() returns early, and encode() then gives nothing.
    bool ok = false;
};

void encodeStrip(const QImage& image, const Layout& layout, int level, bool last, Strip& strip) {
    std::vector<uint8_t> filtered;
    filterRows(image, layout, strip.firstRow, strip.lastRow, filtered);
    strip.filteredLength = uLong(filtered.size());
    strip.adler = adler32(adler32(0, nullptr, 0), filtered.data(), uInt(filtered.size()));

    z_stream z{};
    // Negative window bits ask for raw deflate data without header or trailer; encode() writes
    // those once around all strips. 15 bits are the 32768 bytes of kWindow.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    // The previous strip's tail is what the decoder's window holds when this strip begins:
    // filter those rows again (filtering is deterministic) and use them as the dictionary.
    if (strip.firstRow > 0) {
        // Rounded up to whole rows: at 3001 bytes a row this gives 11 rows, or 33011 bytes, of
        // which the last 32768 are used. Near the top of the image there may be fewer.
        const int rows = int((kWindow + layout.filteredRowBytes() - 1) / layout.filteredRowBytes());
        std::vector<uint8_t> before;
        filterRows(image, layout, std::max(0, strip.firstRow - rows), strip.firstRow, before);
        const size_t take = std::min(before.size(), size_t(kWindow));
        deflateSetDictionary(&z, before.data() + before.size() - take, uInt(take));
    }
    strip.deflated.resize(deflateBound(&z, uLong(filtered.size())) + 64);
    z.next_in = filtered.data();
    z.avail_in = uInt(filtered.size());
    z.next_out = strip.deflated.data();
    z.avail_out = uInt(strip.deflated.size());
    // Only the last strip may mark the end of the deflate stream. The others end in a full flush,
    // which stops on a byte boundary with the stream still open, so the next strip's bytes can
    // follow directly.
    const int flush = last ? Z_FINISH : Z_FULL_FLUSH;
    int status = Z_OK;
    for (;;) {
        status = deflate(&z, flush);
        if (status == Z_STREAM_ERROR)
            break;
        // A flush is complete only when the input is used up and output room is left; a full
        // buffer may mean that more is waiting. The last strip is complete at Z_STREAM_END.
        if (last ? status == Z_STREAM_END : (z.avail_in == 0 && z.avail_out > 0))
            break;
        const size_t used = strip.deflated.size() - z.avail_out;
        strip.deflated.resize(strip.deflated.size() * 2);
        // Resizing may move the buffer, so the output pointer is set again behind the bytes
        // already written.
        z.next_out = strip.deflated.data() + used;
        z.avail_out = uInt(strip.deflated.size() - used);
    }
    strip.deflated.resize(strip.deflated.size() - z.avail_out);
    deflateEnd(&z);
    if (status == Z_STREAM_ERROR)
        return;
    strip.crc = crc32(crc32(0, nullptr, 0), strip.deflated.data(), uInt(strip.deflated.size()));
    strip.ok = true;
}

void appendBigEndian(QByteArray& out, quint32 value) {
    char b[4];
    qToBigEndian(value, b);
    out.append(b, 4);
}

// The length field counts the data alone, while the CRC covers type and data. An empty IEND thus
// has length 0 and a CRC over its four type bytes.
void appendChunk(QByteArray& out, const char type[4], const QByteArray& data) {
    appendBigEndian(out, quint32(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    appendBigEndian(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start),
                                       uInt(out.size() - start))));
}

// The second byte of the zlib header: a hint of the level in the top two bits, and low bits that
// make the two-byte header a multiple of 31. Level 6 gives 128; 30720 + 128 leaves 3 on division
// by 31, so 28 is added and the byte is 156.
uint8_t zlibFlags(int level) {
    const int flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    int flg = flevel << 6;
    flg += 31 - ((0x78 * 256 + flg) % 31);
    return uint8_t(flg);
}

} // namespace

// Must agree with convertRow(): a format accepted here needs a case there, or a conversion in
// encode() as the two premultiplied ones have.
bool supportsFormat(QImage::Format format) {
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGB888:
        return true;
    default:
        return false;
    }
}

std::optional<QByteArray> encode(const QImage& original, const Options& options) {
    if (original.isNull() || !supportsFormat(original.format()))
        return std::nullopt;
    // Premultiplied pixels are un-premultiplied the way Qt's own writer does it, so both writers
    // give the same file content.
    const QImage image = original.format() == QImage::Format_ARGB32_Premultiplied
                             ? original.convertToFormat(QImage::Format_ARGB32)
                         : original.format() == QImage::Format_RGBA8888_Premultiplied
                             ? original.convertToFormat(QImage::Format_RGBA8888)
                             : original;
    Layout layout;
    layout.width = image.width();
    layout.height = image.height();
    // Has to match what convertRow() writes for the converted image: four bytes a pixel for ARGB32
    // and RGBA8888, three for the rest.
    layout.channels = image.hasAlphaChannel() ? 4 : 3;
    const int level = std::clamp(options.compressionLevel, 0, 9);
    const int threads =
        std::clamp(options.threads > 0 ? options.threads : QThread::idealThreadCount(), 1, 64);

    // A single thread gets one strip. Otherwise there are several per thread if asked for, but no
    // more than rows, so no strip is empty: 4 threads with 2 strips each on 5 rows make 5 strips.
    const int stripCount =
        std::clamp(threads == 1 ? 1 : threads * std::max(1, options.stripsPerThread), 1, layout.height);
    std::vector<Strip> strips(static_cast<size_t>(stripCount));
    for (int i = 0; i < stripCount; ++i) {
        // Each strip ends where the next begins: 10 rows in 3 strips split into [0, 3), [3, 6) and
        // [6, 10). The product is taken in 64 bits so that it cannot overflow.
        strips[size_t(i)].firstRow = int(qint64(layout.height) * i / stripCount);
        strips[size_t(i)].lastRow = int(qint64(layout.height) * (i + 1) / stripCount);
    }
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i; (i = next.fetch_add(1)) < stripCount;)
            encodeStrip(image, layout, level, i == stripCount - 1, strips[size_t(i)]);
    };
    {
        // The calling thread works too, so the pool is one smaller. A jthread joins when
        // destroyed, so leaving this block waits for every strip before any is read.
        std::vector<std::jthread> pool;
        for (int t = 1; t < std::min(threads, stripCount); ++t)
            pool.emplace_back(work);
        work();
    }
    size_t deflatedSize = 0;
    for (const Strip& s : strips) {
        if (!s.ok)
            return std::nullopt;
        deflatedSize += s.deflated.size();
    }

    QByteArray out;
    out.reserve(qsizetype(deflatedSize) + 4096);
    out.append("\x89PNG\r\n\x1a\n", 8);

    QByteArray header;
    appendBigEndian(header, quint32(layout.width));
    appendBigEndian(header, quint32(layout.height));
    header.append(char(8));                            // bit depth
    header.append(char(layout.channels == 4 ? 6 : 2)); // colour type
    header.append(3, '\0');                            // deflate, adaptive filtering, no interlace
    appendChunk(out, "IHDR", header);

    // The colour profile and density chunks have to come before IDAT.
    if (const QColorSpace space = image.colorSpace(); space.isValid()) {
        const QByteArray profile = space.iccProfile();
        if (!profile.isEmpty()) {
            // PNG limits the profile name to 79 Latin-1 bytes and ends it with a zero byte, so an
            // empty name or one with a zero inside is replaced.
            QByteArray name = space.description().toLatin1().left(79).trimmed();
            if (name.isEmpty() || name.contains('\0'))
                name = "ICC Profile";
            uLongf size = compressBound(uLong(profile.size()));
            QByteArray compressed(qsizetype(size), Qt::Uninitialized);
            if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                          reinterpret_cast<const Bytef*>(profile.constData()), uLong(profile.size()),
                          Z_BEST_COMPRESSION) == Z_OK) {
                compressed.truncate(qsizetype(size));
                // The first zero ends the name, the second is the compression method, deflate. If
                // compressing fails, the image is written without its profile.
                appendChunk(out, "iCCP", name + QByteArray(2, '\0') + compressed);
            }
        }
    }
    const int dpmX = options.dotsPerMeter.value_or(image.dotsPerMeterX());
    const int dpmY = options.dotsPerMeter.value_or(image.dotsPerMeterY());
    // Without a positive density in both directions the chunk is left out.
    if (dpmX > 0 && dpmY > 0) {
        QByteArray phys;
        appendBigEndian(phys, quint32(dpmX));
        appendBigEndian(phys, quint32(dpmY));
        phys.append(char(1)); // metres
        appendChunk(out, "pHYs", phys);
    }

    // One IDAT: the zlib header, the strips as they are, the Adler-32 of all filtered bytes. Its
    // CRC is put together from the strips' own CRCs.
    const char zlibHeader[2] = {char(0x78), char(zlibFlags(level))};
    uLong adler = strips.front().adler;
    // Combining depends on order and on the length of the part being added, which is why each
    // strip keeps its filtered length.
    for (size_t i = 1; i < strips.size(); ++i)
        adler = adler32_combine(adler, strips[i].adler, z_off_t(strips[i].filteredLength));
    char adlerBytes[4];
    qToBigEndian(quint32(adler), adlerBytes);

    // The length must be known before the data: 2 header bytes, the strips and 4 Adler bytes, so
    // 1000 deflated bytes give 1006.
    appendBigEndian(out, quint32(2 + deflatedSize + 4));
    const qsizetype typeAt = out.size();
    out.append("IDAT", 4);
    out.append(zlibHeader, 2);
    // Starts with the four type bytes and the two zlib header bytes; the length field stays out of
    // the CRC.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.constData() + typeAt), 6);
    for (const Strip& s : strips) {
        out.append(reinterpret_cast<const char*>(s.deflated.data()), qsizetype(s.deflated.size()));
        crc = crc32_combine(crc, s.crc, z_off_t(s.deflated.size()));
    }
    out.append(adlerBytes, 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(adlerBytes), 4);
    appendBigEndian(out, quint32(crc));

    appendChunk(out, "IEND", {});
    return out;
}

} // namespace PngEncoding
