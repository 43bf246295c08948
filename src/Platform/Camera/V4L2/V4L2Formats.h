#pragma once

#include <QSize>
#include <QString>
#include <cstdint>
#include <linux/videodev2.h>
#include <optional>
#include <vector>

// What a device node's answers mean for us: whether it is a camera, what it is called, and which of
// its picture formats to read. Pure functions over the kernel's structures.
namespace V4L2Formats {

// A node that captures video by streaming; metadata and output nodes of the same device are not.
bool isVideoCapture(const v4l2_capability& capability);
// The card name, as the device reports it.
QString cardName(const v4l2_capability& capability);
// The identifier of a node without a by-id link: bus and card, stable while it sits on that port.
QString fallbackID(const v4l2_capability& capability);

// One size of one format, with the fastest rate the device offers for it.
struct FrameOption {
    std::uint32_t pixelFormat = 0;
    QSize size;
    double framesPerSecond = 0;
    bool operator==(const FrameOption&) const = default;
};
inline constexpr QSize preferredSize{1280, 720};
inline constexpr double preferredRate = 30;
// YUYV and MJPEG only: those reaching 30 frames a second first, then the size nearest 1280 × 720,
// then YUYV (no decoding). None when the device offers neither.
std::optional<FrameOption> chooseFrameOption(const std::vector<FrameOption>& options);
bool isReadable(std::uint32_t pixelFormat);

} // namespace V4L2Formats
