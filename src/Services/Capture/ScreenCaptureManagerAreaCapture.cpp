// Area capture of ScreenCaptureManager: one display's crop, or a composite across displays.
#include "CaptureGeometry.h"
#include "CaptureSizeText.h"
#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "ScreenCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCoroFuture>
#include <QPainter>
#include <QtConcurrentRun>
#include <cmath>

// ---- Area capture ----

QCoro::Task<CaptureResult>
ScreenCaptureManager::captureArea(QRectF rect, QUrl saveDirectory, std::optional<QString> fileName,
                                  ImageFormat format, bool showCursor, CaptureExclusions exclusions,
                                  std::shared_ptr<ShareableContentLoad> prefetched, CaptureContext context) {
    // The gate runs before isCapturing is raised, so a capture refused for lack of permission or
    // availability returns its error without the property ever changing.
    auto gate = ensureCaptureAvailability();
    const std::optional<CaptureError> error = co_await gate;
    if (error)
        co_return CaptureResult::failure(*error);
    // Declared after the gate and before the first grab. Its destructor runs at every co_return
    // below, so isCapturing stays true through the save as well as the grab and drops on failures
    // too.
    const CapturingScope capturing(*this);
    logInfo(DiagnosticLogCategory::capture,
            QStringLiteral("Area capture started ") + captureSizeText(rect.width(), rect.height()));
    const QSet<quint32> displays = displayIDsIntersecting(rect);
    std::optional<CaptureFailure> failure;
    // A rectangle that meets no display takes the single-display path too. The context builder
    // then falls back to the main display, and the crop step decides whether anything is left to
    // capture.
    if (displays.size() < 2) {
        auto prepare = makePreparedAreaCaptureContext(rect, showCursor, exclusions, prefetched, 1.0);
        auto prepared = co_await prepare;
        if (prepared) {
            auto capture = capturePreparedArea(*prepared);
            auto captured = co_await capture;
            // The result has three states: an error from the grab, a success holding no image
            // because the crop came out empty, and a success with an image. The middle one has no
            // error to read, so it gets its own message here.
            if (captured && !*captured) {
                co_return CaptureResult::failure(
                    CaptureError::captureFailed(CaptureErrorText::failedToCropCapturedImage()));
            }
            if (captured) {
                const PreparedAreaCaptureResult r = **captured;
                // The true asks for the save to be announced, and by the rule on saveImage an
                // announced save is also owed a history row. The scale is the one the final image
                // ended up with, after any promotion, so the saved density fits its pixels.
                auto save = saveImage(r.image, saveDirectory, fileName, format, r.scaleFactor, true, context);
                CaptureResult saved = co_await save;
                co_return saved;
            }
            failure = captured.error();
        } else {
            failure = prepared.error();
        }
    } else {
        logInfo(DiagnosticLogCategory::capture,
                QStringLiteral("Area capture spans multiple displays, using composite path"),
                LogContext{{QStringLiteral("displayCount"), QString::number(displays.size())},
                           {QStringLiteral("rect"), QStringLiteral("%1,%2 %3")
                                                        .arg(qint64(rect.x()))
                                                        .arg(qint64(rect.y()))
                                                        .arg(captureSizeText(rect.width(), rect.height()))}});
        auto compose = captureAreaComposite(rect, displays, showCursor, exclusions, prefetched);
        auto composite = co_await compose;
        if (composite) {
            auto save = saveImage(composite->image, saveDirectory, fileName, format, composite->scaleFactor,
                                  true, context);
            CaptureResult saved = co_await save;
            co_return saved;
        }
        failure = composite.error();
    }
    // An engine error that already is a capture failure keeps its reason: wrapping it again would
    // read "Capture failed: Capture failed: ...".
    const CaptureError* engineError = failure->captureError();
    // Each branch that gets this far has set failure. The engine error can be null, hence the test
    // before its kind is read. A captureFailed error with payload "X" yields just "X", which the
    // new captureFailed below wraps once.
    const QString description = engineError && engineError->kind() == CaptureError::Kind::captureFailed
                                    ? engineError->payload()
                                    : failure->localizedDescription();
    logErrorMessage(DiagnosticLogCategory::capture, QStringLiteral("Area capture failed: ") + description);
    co_return CaptureResult::failure(CaptureError::captureFailed(description));
}

// Takes the same two paths as captureArea, with the cursor left out, but saves nothing, announces
// nothing and leaves isCapturing alone. A success holding an empty optional means the crop
// contained no pixels. The scale is dropped, so a caller that needs it must go through
// prepareAreaCapture and capturePreparedArea.
QCoro::Task<CaptureExpected<std::optional<QImage>>>
ScreenCaptureManager::captureAreaAsImage(QRectF rect, CaptureExclusions exclusions,
                                         std::shared_ptr<ShareableContentLoad> prefetched) {
    auto gate = ensureCaptureAvailability();
    const std::optional<CaptureError> error = co_await gate;
    if (error)
        co_return std::unexpected(CaptureFailure(*error));
    const QSet<quint32> displays = displayIDsIntersecting(rect);
    if (displays.size() < 2) {
        auto prepare = makePreparedAreaCaptureContext(rect, false, exclusions, prefetched, 1.0);
        auto prepared = co_await prepare;
        if (!prepared)
            co_return std::unexpected(prepared.error());
        auto capture = capturePreparedArea(*prepared);
        auto captured = co_await capture;
        if (!captured)
            co_return std::unexpected(captured.error());
        if (!*captured)
            co_return std::optional<QImage>();
        co_return std::optional<QImage>((*captured)->image);
    }
    auto compose = captureAreaComposite(rect, displays, false, exclusions, prefetched);
    auto composite = co_await compose;
    if (!composite)
        co_return std::unexpected(composite.error());
    co_return std::optional<QImage>(composite->image);
}

// Resolves the display, filter and crop once, so that capturePreparedArea can be called repeatedly
// with the result; it takes the context by value and leaves the caller's copy unchanged. There is
// no composite path here: a rectangle across two displays is prepared for one of them.
QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>>
ScreenCaptureManager::prepareAreaCapture(QRectF rect, bool showCursor, CaptureExclusions exclusions,
                                         std::shared_ptr<ShareableContentLoad> prefetched) {
    auto gate = ensureCaptureAvailability();
    const std::optional<CaptureError> error = co_await gate;
    if (error)
        co_return std::unexpected(CaptureFailure(*error));
    auto prepare = makePreparedAreaCaptureContext(rect, showCursor, exclusions, prefetched, 1.0);
    auto prepared = co_await prepare;
    co_return prepared;
}

// Loads the content, picks a display, then settles the scale and the crop before any pixels exist.
// The crop therefore rests on an assumed full size, which capturePreparedArea checks against the
// real image. The parameters are values because a reference could dangle while the coroutine is
// suspended.
QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>> ScreenCaptureManager::makePreparedAreaCaptureContext(
    QRectF rect, bool showCursor, CaptureExclusions exclusions,
    std::shared_ptr<ShareableContentLoad> prefetched, double minimumOutputScaleFactor) {
    // Collected before the content load can suspend, so the list dates from the request and not
    // from after the wait.
    const auto quickLook = immediateQuickLookCaptures();
    auto load = loadShareableContent(prefetched, exclusions.needsDesktopWindows());
    auto content = co_await load;
    if (!content)
        co_return std::unexpected(CaptureFailure(content.error()));
    // Read after the wait, so the frames used below are those current once the content has
    // arrived.
    const std::vector<CaptureScreen> list = screens();
    const std::optional<size_t> index = CaptureGeometry::indexOfLargestIntersectingFrame(list, rect);
    std::optional<CaptureScreen> screen;
    quint32 displayID = mainDisplayID();
    if (index) {
        screen = list[*index];
        displayID = screen->displayID;
    }
    // Must come before the search below, whose fallback dereferences begin().
    if (content->displays.empty())
        co_return std::unexpected(CaptureFailure(CaptureError::noDisplayFound()));
    auto display = std::find_if(content->displays.begin(), content->displays.end(),
                                [&](const CaptureDisplay& d) { return d.displayID == displayID; });
    // The content may not list the chosen display, for example when it was loaded before a change
    // of displays. The first listed one then stands in, and the list is known not to be empty.
    if (display == content->displays.end())
        display = content->displays.begin();
    const ContentFilter filter = buildFilter(*display, *content, exclusions);
    // No frame met the rectangle, so the screen is looked up from the display that was settled on.
    // Without a screen there is no frame to convert points to pixels with, hence the error.
    if (!screen) {
        for (const CaptureScreen& s : list)
            if (s.displayID == display->displayID) {
                screen = s;
                break;
            }
        if (!screen)
            co_return std::unexpected(CaptureFailure(CaptureError::noDisplayFound()));
    }
    double s = displaySnapshotScaleFactor(screen, *display, &filter);
    const QRectF f = screen->frame;
    // A scaled screen's points are rounded (1280 pixels at 1.5 are 853 points), so its pixels over
    // its points are not its scale: the crop is taken on its own pixels at its own scale.
    QSize pixels;
    // Snaps a nearly equal scale to the exact one: if s arrived as 1280 / 853 = 1.5006, it is
    // within 0.01 of 1.5 and becomes 1.5. Only then is pixels filled in. Otherwise it stays empty,
    // which later tells capturePreparedArea that the display's own size is not known.
    if (const double k = screen->backingScaleFactor;
        std::abs(s - k) < 0.01 && CaptureGeometry::isFrameAtScale(screen->rootPixels.size(), f.size(), k)) {
        s = k;
        pixels = screen->rootPixels.size();
    }
    // The minimum is a floor and not a target: with a minimum of 1, a scale of 2 stays 2 and a
    // scale of 0.8 gives 1.
    const double outputScale = std::max(minimumOutputScaleFactor, s);
    const auto crop = CaptureGeometry::areaCrop(rect, f, s, pixels);
    if (!crop)
        co_return std::unexpected(
            CaptureFailure(CaptureError::captureFailed(CaptureErrorText::selectionOutsideDisplayBounds())));
    const int fullWidth = crop->fullWidth, fullHeight = crop->fullHeight;
    const QRectF& pixelCrop = crop->pixelCropRect;

    StreamConfiguration configuration;
    configuration.ignoreShadowsSingleWindow = !includesWindowShadow();
    // The grab is sized for the whole display and cropped afterwards, unlike
    // makeAreaStreamConfiguration, which asks for the cropped area alone.
    configuration.width = fullWidth;
    configuration.height = fullHeight;
    configuration.pixelFormat = 0x42475241;
    configuration.showsCursor = showCursor;
    // With no preferred name the field keeps its default. Whatever stands here is reused when the
    // image is promoted or sharpened and when a stream is configured from this context.
    if (auto name = preferredCaptureColorSpaceName(*screen))
        configuration.colorSpaceName = name;

    logDebug(DiagnosticLogCategory::capture, QStringLiteral("Area prepared context"),
             LogContext{{QStringLiteral("displayID"), QString::number(display->displayID)},
                        {QStringLiteral("screenFrame"), captureSizeText(f.width(), f.height())},
                        {QStringLiteral("nativeScale"), QString::number(s, 'f', 3)},
                        {QStringLiteral("scale"), QString::number(s, 'f', 3)},
                        {QStringLiteral("outputScale"), QString::number(outputScale, 'f', 3)},
                        {QStringLiteral("assumedFull"), captureSizeText(fullWidth, fullHeight)},
                        {QStringLiteral("assumedPixelCrop"),
                         QStringLiteral("%1x%2+%3")
                             .arg(qint64(pixelCrop.x()))
                             .arg(qint64(pixelCrop.y()))
                             .arg(captureSizeText(pixelCrop.width(), pixelCrop.height()))}});

    PreparedAreaCaptureContext c;
    c.contentFilter = filter;
    c.configuration = configuration;
    // The same area is kept in pixels here and in points in sourceRect. The pixel form is valid
    // only for the assumed size; the point form lets the crop be worked out again for a grab of
    // another size.
    c.pixelCropRect = pixelCrop;
    c.sourceRect = crop->sourceRect;
    c.outputWidth = crop->outputWidth;
    c.outputHeight = crop->outputHeight;
    c.scaleFactor = s;
    c.screenFrame = f;
    // The size after alignment to pixels, which can differ slightly from the size of the requested
    // rectangle.
    c.logicalCropSize = crop->alignedRect.size();
    // This stores the raised floor and not the parameter. With a minimum of 1 on a display at
    // scale 2 it holds 2, so a grab that comes back at scale 1 counts as too small and is a
    // candidate for promotion.
    c.minimumOutputScaleFactor = outputScale;
    c.assumedFullPixelSize = QSizeF(fullWidth, fullHeight);
    c.displayPixels = pixels;
    c.displayID = display->displayID;
    c.quickLookCaptures = quickLook;
    co_return c;
}

// Grabs the full display, paints in the Quick Look windows, crops, then promotes the scale if
// needed. An unexpected value means the grab failed; an empty optional means the grab worked but
// the crop gave no image.
QCoro::Task<CaptureExpected<std::optional<PreparedAreaCaptureResult>>>
ScreenCaptureManager::capturePreparedArea(PreparedAreaCaptureContext c) {
    auto grab = captureImageCompat(c.contentFilter, c.configuration);
    auto captured = co_await grab;
    if (!captured)
        co_return std::unexpected(captured.error());
    // Done on the full image before cropping, because the windows are placed relative to the frame
    // of the whole screen.
    const QImage full = imageByCompositingQuickLookWindows(*captured, c.screenFrame, c.quickLookCaptures);
    const int W = full.width(), H = full.height();
    // When the grab has exactly the display's known size, the prepared crop is used untouched.
    // Recomputing it from rounded points would drift: on a 1280-pixel screen of 853 points, an
    // edge at 800 points belongs at 800 * 1.5 = 1200, while 800 * 1280 / 853 gives 1200.47.
    const ReconciledCrop crop =
        !c.displayPixels.isEmpty() && QSize(W, H) == c.displayPixels
            ? ReconciledCrop{c.pixelCropRect, c.scaleFactor}
            : reconciledPixelCrop(W, H, c.screenFrame, c.sourceRect, c.logicalCropSize, c.scaleFactor);
    const int assumedW = int(std::round(c.assumedFullPixelSize.width()));
    const int assumedH = int(std::round(c.assumedFullPixelSize.height()));
    // One pixel of difference per side is accepted as rounding: 1919 against 1920 is no mismatch,
    // 1918 is. This only decides whether the message is logged, since the crop has already been
    // chosen.
    const bool mismatch = std::abs(W - assumedW) > 1 || std::abs(H - assumedH) > 1;
    const QString cropText = QStringLiteral("%1x%2+%3")
                                 .arg(qint64(crop.pixelRect.x()))
                                 .arg(qint64(crop.pixelRect.y()))
                                 .arg(captureSizeText(crop.pixelRect.width(), crop.pixelRect.height()));
    logDebug(DiagnosticLogCategory::capture, QStringLiteral("Area captured image"),
             LogContext{{QStringLiteral("displayID"), QString::number(c.displayID)},
                        {QStringLiteral("actualFull"), captureSizeText(W, H)},
                        {QStringLiteral("assumedFull"), captureSizeText(assumedW, assumedH)},
                        {QStringLiteral("actualScale"), QString::number(crop.actualScale, 'f', 3)},
                        {QStringLiteral("assumedScale"), QString::number(c.scaleFactor, 'f', 3)},
                        {QStringLiteral("rebuiltCrop"), cropText}});
    if (mismatch)
        logInfo(DiagnosticLogCategory::capture,
                QStringLiteral("#308 dimension mismatch (actual≠assumed) — rebuilt crop from actual pixels"),
                LogContext{{QStringLiteral("displayID"), QString::number(c.displayID)},
                           {QStringLiteral("actualFull"), captureSizeText(W, H)},
                           {QStringLiteral("assumedFull"), captureSizeText(assumedW, assumedH)},
                           {QStringLiteral("actualScale"), QString::number(crop.actualScale, 'f', 3)}});
    QImage image;
    // A crop that covers the whole image skips the copy; QImage shares its pixel data, so the
    // assignment is cheap.
    if (CGRectMath::equal(CGRectMath::integral(crop.pixelRect), QRectF(0, 0, W, H))) {
        image = full;
    } else {
        // Tested before the copy because QImage::copy treats a null rectangle as a request for the
        // entire image, which would turn an empty selection into a full-display capture.
        if (CGRectMath::isEmpty(crop.pixelRect))
            co_return std::optional<PreparedAreaCaptureResult>();
        image = full.copy(CGRectMath::integral(crop.pixelRect).toRect());
        // QImage returns a null image when it cannot allocate the copy; that is reported like an
        // empty crop.
        if (image.isNull())
            co_return std::optional<PreparedAreaCaptureResult>();
    }
    auto promoted = FrozenAreaCaptureSession::imageByPromotingScaleIfNeeded(
        image, c.logicalCropSize, crop.actualScale, c.minimumOutputScaleFactor,
        c.configuration.colorSpaceName);
    // Sharpening is meant only for images that were really enlarged. The margin of 0.0001 keeps
    // floating-point noise in an unchanged scale from triggering it.
    if (promoted.scale > crop.actualScale + 0.0001)
        promoted.image = FrozenAreaCaptureSession::sharpenPromotedImageIfUseful(
            promoted.image, c.configuration.colorSpaceName);
    co_return std::optional<PreparedAreaCaptureResult>(
        PreparedAreaCaptureResult{promoted.image, promoted.scale});
}

// Describes a continuous stream of the prepared area. Unlike the still configuration, it passes
// the source rectangle in points together with the output size in pixels, so frames arrive already
// cropped. The colour space comes from the context, while the shadow setting is read afresh at
// each call.
StreamConfiguration ScreenCaptureManager::makeAreaStreamConfiguration(const PreparedAreaCaptureContext& c,
                                                                      int n, bool showsCursor) const {
    StreamConfiguration s;
    s.width = c.outputWidth;
    s.height = c.outputHeight;
    s.pixelFormat = 0x42475241;
    s.showsCursor = showsCursor;
    s.sourceRect = c.sourceRect;
    // From 60 frames per second up the queue holds three frames, below that two.
    s.queueDepth = n > 59 ? 3 : 2;
    // The shortest time between frames in seconds: 30 gives 1/30. Zero or a negative rate is
    // raised to 1, which avoids a division by zero and yields one frame per second.
    s.minimumFrameInterval = 1.0 / std::max(1, n);
    s.ignoreShadowsSingleWindow = !includesWindowShadow();
    s.colorSpaceName = c.configuration.colorSpaceName;
    return s;
}

// Takes a snapshot of each display, then lets a frozen-area session cut and join the parts. It
// makes no availability check of its own; captureArea and captureAreaAsImage do that before they
// call it.
QCoro::Task<CaptureExpected<FrozenAreaCropResult>>
ScreenCaptureManager::captureAreaComposite(QRectF rect, QSet<quint32> displayIDs, bool showCursor,
                                           CaptureExclusions exclusions,
                                           std::shared_ptr<ShareableContentLoad> prefetched) {
    auto core = captureDisplaySnapshotsCore(displayIDs, showCursor, exclusions, prefetched);
    auto snapshots = co_await core;
    if (!snapshots)
        co_return std::unexpected(snapshots.error());
    // Iterating a QHash yields its values, so the identifiers used as keys are left behind and the
    // order is unspecified.
    std::vector<FrozenDisplaySnapshot> values(snapshots->begin(), snapshots->end());
    auto session = FrozenAreaCaptureSession::fromSnapshots(values);
    const std::vector<CaptureScreen> list = screens();
    // The display with the largest share of the rectangle leads. If no frame meets it, some member
    // of the set is taken, in no particular order, and an empty set falls back to the main
    // display, so begin() is never dereferenced on an empty set.
    quint32 primary = 0;
    if (auto index = CaptureGeometry::indexOfLargestIntersectingFrame(list, rect))
        primary = list[*index].displayID;
    else if (!displayIDs.isEmpty())
        primary = *displayIDs.begin();
    else
        primary = mainDisplayID();
    const AreaSelectionResult selection(AreaSelectionTarget::fromRect(rect), primary,
                                        SelectionMode::screenshot, displayIDs);
    auto result = session->cropCompositeImage(selection, 1.0);
    if (!result)
        co_return std::unexpected(CaptureFailure(result.error()));
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Area composite completed"),
            LogContext{{QStringLiteral("displays"), QString::number(displayIDs.size())},
                       {QStringLiteral("outputSize"),
                        captureSizeText(result->image.width(), result->image.height())},
                       {QStringLiteral("scaleFactor"), QString::number(result->scaleFactor, 'f', 2)}});
    co_return *result;
}
