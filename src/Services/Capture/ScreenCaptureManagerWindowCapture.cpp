// Window capture of ScreenCaptureManager.
#include "CaptureSizeText.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "ScreenCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "WindowCaptureImagePath.h"
#include "WindowCaptureResolution.h"
#include "WindowSelectionQueryService.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

namespace {

QString scaleText(double value) {
    return QLocale::c().toString(value, 'f', 3);
}

} // namespace

// Picks the screen a window belongs to in three steps: the one holding its centre, then the one
// with the fallback ID, then the one its frame overlaps most. A window spanning x 1800 to 2200
// over two side-by-side screens 1920 wide has its centre at 2000 and so belongs to the second.
// Nothing is returned when all three steps miss, so callers must cope without a screen.
std::optional<CaptureScreen> ScreenCaptureManager::screenContainingWindow(const QRectF& windowFrame,
                                                                          quint32 fallbackDisplayID) const {
    const auto all = screens();
    const QPointF centre = windowFrame.center();
    for (const CaptureScreen& s : all)
        if (CGRectMath::containsPoint(s.frame, centre))
            return s;
    // Reached only when the centre is on no screen, as for a window pushed mostly past an edge.
    for (const CaptureScreen& s : all)
        if (s.displayID == fallbackDisplayID)
            return s;
    if (const auto index = CaptureGeometry::indexOfLargestIntersectingFrame(all, windowFrame))
        return all[*index];
    return std::nullopt;
}

// Grabs the window, works out its scale, rejects a picture too small for it and trims the fringe.
// `window` is taken by value because the fresher description replaces it below. An error returned
// here is not final: captureWindow answers it with an area capture.
QCoro::Task<CaptureExpected<ScreenCaptureManager::ScaledImage>>
ScreenCaptureManager::captureWindowImage(CaptureWindow window, WindowCaptureTarget fallbackTarget,
                                         bool showCursor) {
    // The window's own pixmap, read off the main thread; covering windows and our overlays are
    // not in it. Its geometry and title are read with it: a content load of a moment ago may
    // describe a window that was resized or renamed since.
    struct Grab {
        std::optional<CaptureWindow> current;
        std::expected<QImage, PlatformCaptureError> image;
    };
    // The worker gets copies of the ID and options but only a pointer to the backend, which must
    // therefore outlive the grab.
    ScreenCaptureBackend* b = &backend();
    const quint32 windowID = window.windowID;
    const WindowImageOptions options{includesWindowShadow(), showCursor};
    QFuture<Grab> grab = QtConcurrent::run([b, windowID, options] {
        // Braced initialisers run left to right, so the window is described just before its pixels
        // are read.
        Grab g{b->describeWindow(windowID), b->captureWindowImage(windowID, options)};
        return g;
    });
    Grab grabbed = co_await grab;
    // With no fresh description the window passed in stands, frame and title included.
    if (grabbed.current)
        window = *grabbed.current;

    const auto displays = backend().displays();
    // The frame is converted from root coordinates, relative to the first display, before it is
    // compared with screen frames. With no display to convert by, it is used as it is.
    const QRectF logical = displays.empty()
                               ? QRectF(window.frame)
                               : ScreenSpace(displays.front().frame).fromRoot(QRectF(window.frame));
    const auto screen = screenContainingWindow(logical, fallbackTarget.displayID);
    const auto mainScreens = screens();
    // The window's screen gives the scale when one was found; the first screen's scale, or 2
    // without screens, is handed over as the last resort. The outer max keeps the result at 1 or
    // more.
    const double scale =
        std::max(1.0, WindowCaptureResolution::scaleFactor(
                          screen ? std::optional<double>(screen->backingScaleFactor) : std::nullopt, 1.0,
                          mainScreens.empty() ? 2.0 : mainScreens.front().backingScaleFactor));
    if (!grabbed.image)
        co_return std::unexpected(CaptureFailure(grabbed.image.error()));
    QImage image = *grabbed.image;

    const QSizeF pixelSize(image.width(), image.height());
    // Checked before trimming, so that pixels removed as fringe cannot make a good grab look
    // undersized.
    if (WindowCaptureResolution::isUndersized(pixelSize, logical.size(), scale)) {
        const QSizeF expected = WindowCaptureResolution::expectedPixelSize(logical.size(), scale);
        const auto actual = WindowCaptureResolution::actualScaleFactor(pixelSize, logical.size());
        logWarning(
            DiagnosticLogCategory::capture,
            QStringLiteral("Window capture returned an undersized image; falling back to display crop"),
            LogContext{
                {QStringLiteral("windowID"), QString::number(windowID)},
                {QStringLiteral("expected"), captureSizeText(expected.width(), expected.height())},
                {QStringLiteral("actual"), captureSizeText(image.width(), image.height())},
                {QStringLiteral("requestedScale"), scaleText(scale)},
                {QStringLiteral("actualScale"), actual ? scaleText(*actual) : QStringLiteral("unknown")}});
        // Failing here, instead of returning the small picture, is what leads captureWindow to the
        // display crop.
        co_return std::unexpected(CaptureFailure(
            CaptureError::captureFailed(QStringLiteral("The X server returned an undersized window image"))));
    }

    // The lambda's copy of the image shares its pixels, so handing it to the worker is cheap, and
    // `image` still has the untrimmed size for the log below.
    QFuture<TrimResult> trim = QtConcurrent::run([image] { return trimTransparentWindowFringe(image, 1); });
    const TrimResult trimmed = co_await trim;
    if (trimmed.didTrim)
        logDebug(DiagnosticLogCategory::capture, QStringLiteral("Trimmed transparent window capture fringe"),
                 LogContext{{QStringLiteral("input"), captureSizeText(image.width(), image.height())},
                            {QStringLiteral("output"),
                             captureSizeText(trimmed.image.width(), trimmed.image.height())}});
    // The scale was found before the trim and still holds, since trimming removes pixels without
    // resampling. The title is the refreshed one, which captureWindow uses for the file name.
    co_return ScaledImage{trimmed.image, scale, window.title};
}

// Grabs a popover straight by its window ID, without the cursor. The scale comes from comparing
// the image with the target's frame, not from a screen, and is at least 1. A failed or null grab
// gives nothing, and the title is left empty.
QCoro::Task<std::optional<ScreenCaptureManager::ScaledImage>>
ScreenCaptureManager::captureMenuBarPopoverImage(WindowCaptureTarget target) {
    ScreenCaptureBackend* b = &backend();
    const quint32 windowID = target.windowID;
    const WindowImageOptions options{includesWindowShadow(), false};
    QFuture<std::expected<QImage, PlatformCaptureError>> grab =
        QtConcurrent::run([b, windowID, options] { return b->captureWindowImage(windowID, options); });
    auto image = co_await grab;
    if (!image || image->isNull())
        co_return std::nullopt;
    co_return ScaledImage{*image, std::max(1.0, imageScaleFactor(*image, target.frame, 1)), {}};
}

// Resolves the window, tries the one image path that suits it, and saves the picture; whenever
// that path yields none, the target's frame is captured as an area instead.
QCoro::Task<CaptureResult> ScreenCaptureManager::captureWindow(
    WindowCaptureTarget target, QUrl saveDirectory, std::optional<QString> fileName, ImageFormat format,
    bool showCursor, CaptureExclusions exclusions,
    std::shared_ptr<ShareableContentLoad> prefetchedContentTask,
    std::optional<ImmediateMenuBarPopoverCapture> immediateMenuBarPopoverCapture, CaptureContext context) {
    auto gate = ensureCaptureAvailability();
    const std::optional<CaptureError> error = co_await gate;
    if (error)
        co_return CaptureResult::failure(*error);
    // Created only after the availability check has passed, and alive until the coroutine ends, so
    // it spans the grab, the fallback and the save.
    const CapturingScope capturing(*this);
    const LogContext windowContext{{QStringLiteral("windowID"), QString::number(target.windowID)}};
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Window capture started"), windowContext);

    auto resolve = WindowSelectionQueryService::resolveWindow(*this, target.windowID, prefetchedContentTask);
    const std::optional<CaptureWindow> window = co_await resolve;
    // The choice must agree with the optionals: the first case below dereferences `window` and the
    // second `immediateMenuBarPopoverCapture`, neither with a check of its own.
    const WindowCaptureImagePath path = WindowCaptureImagePaths::resolve(
        target.kind, window.has_value(), immediateMenuBarPopoverCapture.has_value());

    // Staying empty is the signal for the area capture; a failing branch only logs and leaves it
    // so.
    std::optional<ScaledImage> picture;
    switch (path) {
    case WindowCaptureImagePath::shareableWindow: {
        auto capture = captureWindowImage(*window, target, showCursor);
        auto captured = co_await capture;
        if (captured) {
            picture = *captured;
        } else {
            const QString description = captured.error().localizedDescription();
            DiagnosticLogger::shared().logError(
                DiagnosticLogCategory::capture,
                DiagnosticError{QStringLiteral("ScreenCapture"), 0, description},
                QStringLiteral("Exact window capture failed; falling back to rect capture"));
        }
        break;
    }
    case WindowCaptureImagePath::retainedMenuBarPopover:
        // This picture was taken before the call, so nothing is grabbed again and its own scale
        // goes with it.
        picture = ScaledImage{
            immediateMenuBarPopoverCapture->image, immediateMenuBarPopoverCapture->scaleFactor, {}};
        break;
    case WindowCaptureImagePath::coreGraphicsMenuBarPopover: {
        auto capture = captureMenuBarPopoverImage(target);
        picture = co_await capture;
        if (!picture)
            logInfo(
                DiagnosticLogCategory::capture,
                QStringLiteral("Menu bar popover Core Graphics capture failed; falling back to area capture"),
                windowContext);
        break;
    }
    case WindowCaptureImagePath::areaCapture:
        logInfo(DiagnosticLogCategory::capture,
                QStringLiteral("Window missing from shareable content; falling back to area capture"),
                windowContext);
        break;
    }

    // The title changes only if the context already had one and the picture brings a non-empty
    // one; popover pictures bring none, so they keep the caller's.
    CaptureResult result;
    // A file named after the window takes the title it has now.
    if (picture && context.windowTitle && !picture->windowTitle.isEmpty())
        context.windowTitle = picture->windowTitle;
    if (picture) {
        // The scale ends up as the file's density: a scale of 2 gives 144 dots per inch, written
        // as 5669 per metre. Passing true makes saveImage announce the finished capture.
        auto save =
            saveImage(picture->image, saveDirectory, fileName, format, picture->scaleFactor, true, context);
        result = co_await save;
    } else {
        // The area is the frame the target was given with, not a refreshed one. Its result,
        // failure included, becomes the result of the window capture.
        auto area = captureArea(target.frame, saveDirectory, fileName, format, showCursor, exclusions,
                                prefetchedContentTask, context);
        result = co_await area;
    }
    co_return result;
}
