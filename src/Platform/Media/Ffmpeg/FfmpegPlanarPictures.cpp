#include "FfmpegPlanarPictures.h"

#include "FfmpegSupport.h"

#include <algorithm>
#include <cstring>

namespace FfmpegPlanarPicturesPass {

// Planes with rows padded to 64 bytes and a spare row each: the converters read and write whole
// vector blocks past a row's last sample, which the callers' tight planes have no room for.
struct PaddedPlanes {
    std::vector<uint8_t> bytes[3];
    uint8_t* planes[4] = {};
    int strides[4] = {};

    explicit PaddedPlanes(QSize size) {
        for (int p = 0; p < 3; ++p) {
            const int shift = p == 0 ? 0 : 1;
            strides[p] = FFALIGN((size.width() + shift) >> shift, 64);
            bytes[p].resize(size_t(strides[p]) * size_t(((size.height() + shift) >> shift) + 1));
            planes[p] = bytes[p].data();
        }
    }
};

int planeWidth(QSize size, int plane) {
    return plane == 0 ? size.width() : (size.width() + 1) / 2;
}
int planeHeight(QSize size, int plane) {
    return plane == 0 ? size.height() : (size.height() + 1) / 2;
}

} // namespace FfmpegPlanarPicturesPass

using namespace FfmpegPlanarPicturesPass;

std::expected<void, MediaError> ffmpegImageToPlanar(const QImage& image,
                                                    const PlanarPictures::Target& target) {
    const QSize size = image.size();
    if (size.isEmpty() || target.size != size)
        return std::unexpected(
            MediaError{QStringLiteral("The picture does not fit the planes"), AVERROR(EINVAL)});
    // Premultiplied colours are the picture laid over black; the alpha byte is then left unread.
    // Odd sizes are made even as the writer makes its frames, so that the last chroma samples
    // read the edge repeated and nothing past the picture.
    const QSize even((size.width() + 1) & ~1, (size.height() + 1) & ~1);
    const QImage rgb =
        FfmpegSupport::edgePadded(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), even);
    auto scaler = FfmpegSupport::rgbToPlanarScaler(even, AV_PIX_FMT_BGR0, even, 1);
    if (!scaler)
        return std::unexpected(FfmpegSupport::avError("Cannot convert the picture", AVERROR(EINVAL)));
    PaddedPlanes out(even);
    const uint8_t* from[4] = {rgb.constBits(), nullptr, nullptr, nullptr};
    const int fromStrides[4] = {int(rgb.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler.get(), from, fromStrides, 0, even.height(), out.planes, out.strides);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < planeHeight(size, p); ++y)
            std::memcpy(target.planes[p] + ptrdiff_t(target.strides[p]) * y,
                        out.planes[p] + ptrdiff_t(out.strides[p]) * y, size_t(planeWidth(size, p)));
    return {};
}

std::expected<QImage, MediaError> ffmpegPlanarToImage(const MoviePlanarFrame& frame) {
    const QSize size = frame.size;
    if (size.isEmpty() || !frame.planes[0] || !frame.planes[1] || !frame.planes[2])
        return std::unexpected(MediaError{QStringLiteral("The planes hold no picture"), AVERROR(EINVAL)});
    // The edges repeated into the padding, which the interpolation of the last samples reads.
    PaddedPlanes in(size);
    for (int p = 0; p < 3; ++p) {
        const int w = planeWidth(size, p), h = planeHeight(size, p);
        for (int y = 0; y <= h; ++y) {
            uint8_t* to = in.planes[p] + ptrdiff_t(in.strides[p]) * y;
            std::memcpy(to, frame.planes[p] + ptrdiff_t(frame.strides[p]) * std::min(y, h - 1), size_t(w));
            std::memset(to + w, to[w - 1], size_t(in.strides[p] - w));
        }
    }
    // As a decoded BT.709 frame, through the conversion every movie frame takes to the screen.
    std::unique_ptr<AVFrame, FfmpegSupport::FrameCloser> decoded(av_frame_alloc());
    if (!decoded)
        return std::unexpected(FfmpegSupport::avError("Out of memory", AVERROR(ENOMEM)));
    decoded->format = AV_PIX_FMT_YUV420P;
    decoded->width = size.width();
    decoded->height = size.height();
    decoded->colorspace = AVCOL_SPC_BT709;
    decoded->color_range = AVCOL_RANGE_MPEG;
    for (int p = 0; p < 3; ++p) {
        decoded->data[p] = in.planes[p];
        decoded->linesize[p] = in.strides[p];
    }
    std::unique_ptr<SwsContext, FfmpegSupport::ScaleCloser> scaler;
    return FfmpegSupport::scaledImage(scaler, decoded.get(), size);
}
