#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

// A quick look at a large interlaced PNG: the first Adam7 passes hold a sub-sampled grid of the
// picture, so a picture of a quarter (or less) of the pixels decodes from the first part of the
// compressed data, at 8 bits a channel whatever the file's depth.
namespace PngPreview {

struct Header {
    QSize size;
    int bitDepth = 0;
    bool interlaced = false;
};

// The IHDR of PNG bytes, or nothing for bytes that are no PNG.
std::optional<Header> header(const QByteArray& bytes);

// Every chunk lies whole within the bytes and IEND closes them: a cut-off file is not.
bool chunksComplete(const QByteArray& bytes);

// The grid of every `step`-th pixel (8, 4 or 2) that the first passes of an interlaced PNG hold,
// for the coarsest step that divides both sides and still fills `display` in one axis at least
// (the picture fitted into it); Format_ARGB32, or Format_RGB32 for a file without alpha. Nothing
// for a PNG that is not interlaced, is cut off, fails to decode, or would need every pass.
std::optional<QImage> interlacedPreview(const QByteArray& bytes, QSize display);

} // namespace PngPreview
