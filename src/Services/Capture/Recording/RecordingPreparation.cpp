/*
 * Prepares a recording with functions that turn arguments into a value and keep nothing between
 * calls. They choose the screen, fix the exact pixels, decide what the stream leaves out and size
 * the writer's queue. None calls another, so the caller carries results from one step to the next.
 * Only the filter decision looks beyond its arguments, asking the shared DesktopIconManager about
 * icons and widgets.
 */
#include "RecordingPreparation.h"

#include "ScreenRecordingManager.h"
#include "Services/Capture/FrozenAreaCaptureSession.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/Recording.h"
#include "Shared/Services/DesktopIconManager.h"

#include <algorithm>
#include <cmath>

// Rounds outwards so no partly covered pixel is lost: at scale 2, a span from 10.3 to 20.2 becomes
// 10 to 20.5. Clipping comes last, so rounding can't push an edge past `bounds`. A zero, negative
// or non-finite scale skips the rounding.
QRectF RecordingPreparation::pixelAlignedRect(const QRectF& rect, double s, const QRectF& bounds) {
    QRectF aligned = rect;
    if (s > 0 && std::isfinite(s)) {
        const double x0 = std::floor(rect.left() * s) / s, y0 = std::floor(rect.top() * s) / s;
        const double x1 = std::ceil(rect.right() * s) / s, y1 = std::ceil(rect.bottom() * s) / s;
        aligned = QRectF(x0, y0, std::max(x1 - x0, 0.0), std::max(y1 - y0, 0.0));
    }
    return aligned.intersected(bounds);
}

// Clips in points, snaps to pixels, then derives every part of the result from that one pixel
// rectangle, so they agree. A selection hanging over an edge is cut to the display; one wholly
// outside fails.
std::expected<RecordingPreparation::CaptureGeometry, RecordingError>
RecordingPreparation::resolveCaptureGeometry(const CaptureDisplay& display, const QRectF& frame,
                                             const QRectF& rect, double s) {
    const QString displayID = QString::number(display.displayID);
    const QRectF relative(rect.x() - frame.x(), rect.y() - frame.y(), rect.width(), rect.height());
    const QRectF bounds(0, 0, frame.width(), frame.height());
    const QRectF clipped = relative.intersected(bounds);
    const RecordingError outside{RecordingError::Kind::setupFailed,
                                 L10n::Recording::selectionOutsideDisplayBounds()};
    if (clipped.isEmpty()) {
        logErrorMessage(
            DiagnosticLogCategory::recording,
            QStringLiteral("Recording geometry failed: selection outside display bounds"),
            LogContext{{QStringLiteral("displayID"), displayID},
                       {QStringLiteral("relativeRect"),
                        QStringLiteral("%1x%2").arg(qint64(relative.width())).arg(qint64(relative.height()))},
                       {QStringLiteral("screenBounds"),
                        QStringLiteral("%1x%2").arg(qint64(bounds.width())).arg(qint64(bounds.height()))}});
        return std::unexpected(outside);
    }
    // The display's own pixels, counted from its top edge, the one edge on a pixel boundary in both
    // spaces: a scaled display's height in points is rounded (1024 pixels at 1.5 are 683 points).
    const double k = s > 0 && std::isfinite(s) ? s : 1;
    // Without a reported pixel frame the size is estimated by rounding up. For 683 points at 1.5
    // that gives 1025 rows where the display has 1024, so the reported size is preferred.
    const QSize pixelSize = display.pixelFrame.isEmpty()
                                ? QSize(int(std::ceil(frame.width() * k)), int(std::ceil(frame.height() * k)))
                                : display.pixelFrame.size();
    const QRect px = FrozenAreaCaptureSession::pixelsTouched(clipped, k, frame.height(), pixelSize);
    const QRectF a =
        px.isEmpty() ? QRectF() : FrozenAreaCaptureSession::pointsOfPixels(px, k, frame.height());
    if (a.isEmpty()) {
        logErrorMessage(DiagnosticLogCategory::recording,
                        QStringLiteral("Recording geometry failed: pixel-aligned rect empty"),
                        LogContext{{QStringLiteral("displayID"), displayID},
                                   {QStringLiteral("scaleFactor"), QString::asprintf("%.2f", s)}});
        return std::unexpected(outside);
    }
    CaptureGeometry g;
    // `px` counts from the top edge, so dividing by the scale is enough: pixel 300 at 1.5 is point
    // 200. `a` has a bottom-left origin and needs only the frame's offset.
    g.sourceRect = QRectF(px.x() / k, px.y() / k, px.width() / k, px.height() / k);
    g.screenRect = QRectF(frame.x() + a.x(), frame.y() + a.y(), a.width(), a.height());
    g.outputWidth = px.width();
    g.outputHeight = px.height();
    return g;
}

RecordingPreparation::FilterDecision
RecordingPreparation::decideContentFilter(const FilterInputs& in, const ShareableContent& content,
                                          qint32 ownProcessID) {
    FilterDecision d;
    auto addUnique = [](auto& list, auto value) {
        if (std::find(list.begin(), list.end(), value) == list.end())
            list.push_back(value);
    };
    // A window target that isn't on screen falls through to the display filters below. Excepted
    // windows join the target only if the content lists them.
    if (in.windowTarget && in.targetOnScreen) {
        d.form = FilterForm::singleWindow;
        d.includedWindows.push_back(*in.windowTarget);
        for (const CaptureWindow& w : content.windows)
            if (in.exceptedWindowIDs.contains(w.windowID))
                addUnique(d.includedWindows, w.windowID);
        return d;
    }
    // The desktop host and the widget hosts, the same rule as the still captures': by application
    // where the filter excludes applications, by window where it excludes windows.
    const auto desktop =
        DesktopIconManager::shared().exclusions(content, in.excludeDesktopIcons, in.excludeDesktopWidgets);
    // Here the desktop exclusions pick the form: a process to leave out makes it an application
    // filter, otherwise it lists windows.
    if (!in.excludeOwnApplication) {
        if (!desktop.excludedProcessIDs.empty()) {
            d.form = FilterForm::excludingApplications;
            for (qint32 p : desktop.excludedProcessIDs)
                addUnique(d.excludedProcesses, p);
            d.exceptedWindows = desktop.exceptedWindowIDs;
            return d;
        }
        d.form = FilterForm::excludingWindows;
        for (const CaptureWindow& w : content.windows)
            if (in.excludedWindowIDs.contains(w.windowID))
                addUnique(d.excludedWindows, w.windowID);
        for (quint32 w : desktop.excludedWindowIDs)
            addUnique(d.excludedWindows, w);
        return d;
    }
    d.form = FilterForm::excludingOwnApplication;
    d.excludedProcesses.push_back(ownProcessID);
    for (const CaptureWindow& w : content.windows)
        if (in.exceptedWindowIDs.contains(w.windowID))
            addUnique(d.exceptedWindows, w.windowID);
    // Our overlays are override-redirect, so the window manager's list never names them.
    std::vector<quint32> unlisted(in.exceptedWindowIDs.begin(), in.exceptedWindowIDs.end());
    // A QSet iterates in no fixed order; sorting makes equal inputs give the same list.
    std::sort(unlisted.begin(), unlisted.end());
    for (quint32 w : unlisted)
        addUnique(d.exceptedWindows, w);
    for (qint32 p : desktop.excludedProcessIDs)
        addUnique(d.excludedProcesses, p);
    for (quint32 w : desktop.exceptedWindowIDs)
        addUnique(d.exceptedWindows, w);
    return d;
}

int RecordingPreparation::writerQueueDepth(int fps, int width, int height) {
    // Frames wait converted (4:2:0, 1.5 bytes a pixel): half a second of them rides out an encoder
    // that falls behind for a moment, within 128 MiB, and never fewer than the stream has in flight.
    const int streamDepth = fps >= 60 ? 8 : 5;
    // Widening before the multiplication avoids int overflow, and the minimum of 1 avoids a
    // division by zero. At 60 fps, 1920x1080 fits 43 frames, so half a second (30) decides;
    // 3840x2160 fits 10; 5120x2880 fits 6 and is raised to 8.
    const int64_t frameBytes = std::max<int64_t>(1, int64_t(width) * height * 3 / 2);
    const int64_t budget = std::min<int64_t>(fps / 2, (int64_t(128) << 20) / frameBytes);
    return int(std::max<int64_t>(streamDepth, budget));
}

RecordingPreparation::DisplayChoice
RecordingPreparation::chooseDisplay(const std::vector<CaptureDisplay>& screens, const QRectF& target) {
    DisplayChoice choice;
    const auto primary =
        std::find_if(screens.begin(), screens.end(), [](const CaptureDisplay& d) { return d.isPrimary; });
    // Without a primary the first screen stands in; with no screens the space gets an empty
    // rectangle and the fallback number is 0.
    choice.space = ScreenSpace(
        primary != screens.end() ? primary->frame : (screens.empty() ? QRect() : screens.front().frame));
    const quint32 mainDisplayID =
        primary != screens.end() ? primary->displayID : (screens.empty() ? 0 : screens.front().displayID);
    for (const CaptureDisplay& screen : screens) {
        const QRectF overlap = choice.space.fromRoot(QRectF(screen.frame)).intersected(target);
        const double area = overlap.width() * overlap.height();
        // The comparison is strict, so of two equal overlaps the first listed screen wins.
        if (!overlap.isEmpty() && area > choice.bestOverlap) {
            choice.best = screen;
            choice.bestOverlap = area;
        }
    }
    choice.targetDisplayID = choice.best ? choice.best->displayID : mainDisplayID;
    return choice;
}
