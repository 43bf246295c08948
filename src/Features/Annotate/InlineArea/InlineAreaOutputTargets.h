#pragma once

#include <QImage>
#include <QRectF>
#include <optional>

enum class InlineAreaOutputNotice { savedToClipboard, copyImageFailed, renderFailed };

// What the in-place capture hands its results to beyond the clipboard and the file: the pinned
// windows, the recognition panels, the other capture modes and the toasts. The application
// supplies it; every member may do nothing where that feature is missing.
class InlineAreaOutputTargets {
public:
    virtual ~InlineAreaOutputTargets() = default;
    // `screenFrame` is where the pinned image goes, screen coordinates (y up), in points.
    virtual void pin(const QImage& image, double scaleFactor, const QRectF& screenFrame) = 0;
    virtual void recognizeText(const QImage& image, const QRectF& besideScreenRect) = 0;
    virtual void detectQRCode(const QImage& image, const QRectF& besideScreenRect) = 0;
    virtual void translate(const QImage& image, const QRectF& besideScreenRect) = 0;
    // Text capture with its own selection.
    virtual void captureText() = 0;
    // With the selection's screen rectangle, or with a selection of their own.
    virtual void captureScrolling(std::optional<QRectF> screenRect) = 0;
    virtual void startRecording(std::optional<QRectF> screenRect) = 0;
    virtual void notify(InlineAreaOutputNotice notice) = 0;
};
