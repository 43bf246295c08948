/*
 * Creates the floating panels and the preview of a scrolling capture session, places them around
 * the selected region, and keeps them and the application's other windows out of the grabbed
 * pixels. The model's phase drives the layout: before Start the start and help buttons stand by
 * the region, afterwards the result bar is placed first, then the pill and the message find room
 * around what is already taken. A change of panel size leads to a deferred layout, while moving
 * the region lays out at once. Where a panel has to cover the region, it is hidden for a grab and
 * put back by a fresh layout. The moment the region last became clear is recorded, because live
 * frames from before it still show the covering windows.
 */
#include "ScrollingCaptureCoordinatorChrome.h"
#include "Platform/WindowSystem/QuestionStacking.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "ScrollingCaptureAsync.h"
#include "ScrollingCaptureChromeLayout.h"
#include "ScrollingCaptureChromeViews.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QDialog>
#include <QTimer>
#include <cmath>

namespace L = ScrollingCaptureChromeLayout;

// The display under the centre wins, so a region spanning two screens belongs to the one holding
// its middle. A centre off all screens, for instance in a gap between them, falls back to the
// first display the region touches, then to the first in the list. The result is empty when no
// displays are known, and callers have to handle that.
std::optional<ScrollingCaptureCoordinator::Display>
ScrollingCaptureCoordinator::display(const QRectF& rect) const {
    const std::vector<Display> displays = m_deps.displays ? m_deps.displays() : std::vector<Display>{};
    const QPointF centre = rect.center();
    for (const Display& d : displays)
        if (d.frame.contains(centre))
            return d;
    for (const Display& d : displays)
        if (d.frame.intersects(rect))
            return d;
    if (!displays.empty())
        return displays.front();
    return std::nullopt;
}

// With no display known, a margin of 400 around the region stands in for the screen: a region at
// (500, 500) of 300 x 200 gives (100, 100) of 1100 x 1000. The layout formulas then still have
// space to work with.
QRectF ScrollingCaptureCoordinator::visibleFrame(const QRectF& rect) const {
    if (const auto d = display(rect))
        return d->visibleFrame;
    return rect.adjusted(-400, -400, 400, 400);
}

// Needs m_model first, since several views are built on it; without it, or when chrome is switched
// off, m_chrome stays null and the layout functions return early. The callbacks hold a QPointer to
// the coordinator because closeChrome deletes the panels later, so a panel can outlive the code
// that closed it.
void ScrollingCaptureCoordinator::makeChrome() {
    if (!m_deps.showsChrome || !m_model)
        return;
    const ScreenSpace space = m_deps.space ? m_deps.space() : ScreenSpace();
    const bool composited = m_deps.hasCompositingManager ? m_deps.hasCompositingManager() : true;
    const ColorScheme scheme = m_deps.colorScheme ? m_deps.colorScheme() : ColorScheme::light;
    QPointer<ScrollingCaptureCoordinator> self(this);
    ScrollingCaptureSessionModel& model = *m_model;
    // Wraps a view in its panel and routes size changes to scheduleChromeLayout, so a view that
    // grows or shrinks gets the whole group placed again. The QPointer result turns null if the
    // panel is destroyed, which is why the loops over the panels test each entry.
    const auto panel = [&](QWidget* view, bool ignoresMouse, const QString& title) {
        auto* p = new ScrollingCaptureChromePanel(view, ignoresMouse, space, composited, title);
        p->onChromeSizeChange = [self] {
            if (self)
                self->scheduleChromeLayout();
        };
        return QPointer<ScrollingCaptureChromePanel>(p);
    };
    m_chrome = std::make_unique<Chrome>();
    auto& all = m_chrome->all;
    all[Chrome::start] = panel(new ScrollingCaptureStartButton(
                                   [self] {
                                       if (self)
                                           self->startCapture();
                                   },
                                   scheme),
                               false, QStringLiteral("scrolling-capture.start"));
    all[Chrome::help] =
        panel(new ScrollingCaptureHelpButton(model, scheme), false, QStringLiteral("scrolling-capture.help"));
    all[Chrome::helpCard] =
        panel(new ScrollingCaptureHelpCard(scheme), true, QStringLiteral("scrolling-capture.help-card"));
    all[Chrome::pill] = panel(new ScrollingCaptureAutoscrollPill(
                                  model,
                                  [self] {
                                      if (self)
                                          self->toggleAutoScroll();
                                  },
                                  scheme),
                              false, QStringLiteral("scrolling-capture.pill"));
    ScrollingCaptureResultBar::Actions actions;
    actions.onEdit = [self] {
        if (self)
            self->complete(ScrollingCaptureCompletionAction::edit);
    };
    actions.onDownload = [self] {
        if (self)
            self->complete(ScrollingCaptureCompletionAction::download);
    };
    actions.onComplete = [self] {
        if (self)
            self->complete(ScrollingCaptureCompletionAction::copyToClipboard);
    };
    actions.onClose = [self] {
        if (self)
            self->cancel();
    };
    auto* resultBar = new ScrollingCaptureResultBar(model, std::move(actions), scheme);
    all[Chrome::resultBar] = panel(resultBar, false, QStringLiteral("scrolling-capture.result-bar"));
    // The bar and its panel refer to each other: the panel asks the bar for its visible shape, and
    // the bar tells the panel to reshape when that shape changes. The panel is held weakly here,
    // so a late shape change after its deletion does nothing.
    QPointer<ScrollingCaptureChromePanel> resultPanel = all[Chrome::resultBar];
    resultPanel->chromeShape = [resultBar] { return resultBar->visibleShape(); };
    resultBar->onShapeChange = [resultPanel] {
        if (resultPanel)
            resultPanel->reshape();
    };
    all[Chrome::message] =
        panel(new ScrollingCaptureMessageBubble(model), true, QStringLiteral("scrolling-capture.message"));
    m_previewWindow = new ScrollingCapturePreviewWindow(space);
}

// Hides at once but leaves destruction to the event loop, so a panel whose own button led here is
// not destroyed while its handler is still running. A layout already scheduled finds m_chrome null
// and returns. Calling this twice is harmless, as both pointers are cleared.
void ScrollingCaptureCoordinator::closeChrome() {
    if (m_chrome)
        for (auto& p : m_chrome->all)
            if (p) {
                p->hide();
                p->deleteLater();
            }
    m_chrome.reset();
    if (m_previewWindow) {
        m_previewWindow->hide();
        m_previewWindow->deleteLater();
    }
    m_previewWindow = nullptr;
}

// Accepts 0 to 5, the six slots makeChrome fills, and gives null for any other index, before the
// chrome exists, or for a panel already destroyed.
ScrollingCaptureChromePanel* ScrollingCaptureCoordinator::panel(int index) const {
    if (!m_chrome || index < 0 || index >= 6)
        return nullptr;
    return m_chrome->all[size_t(index)];
}

// Visible or not, since the list serves to tell the session's windows from others: storeContext
// excludes them from the capture, and hideOwnWindowsOverRegion leaves them alone. storeContext
// copies the window ids at that moment, so windows created later are not in its list.
QList<QWidget*> ScrollingCaptureCoordinator::sessionWindows() const {
    QList<QWidget*> windows;
    if (m_chrome)
        for (const auto& p : m_chrome->all)
            if (p)
                windows << p;
    if (m_previewWindow)
        windows << m_previewWindow;
    if (m_overlays)
        windows << m_overlays->windows();
    return windows;
}

// Lists what would really spoil a grab: panels and the preview that are visible now and overlap
// the region. Merely touching its edge does not count as an overlap. The overlays are left out, as
// their border is a clear hole over the region.
QList<QWidget*> ScrollingCaptureCoordinator::chromeOverRegion() const {
    QList<QWidget*> over;
    if (!m_selectedRect)
        return over;
    if (m_chrome)
        for (const auto& p : m_chrome->all)
            if (p && p->isVisible() && p->chromeFrame().intersects(*m_selectedRect))
                over << p;
    if (m_previewWindow && m_previewWindow->isVisible() &&
        m_previewWindow->frame().intersects(*m_selectedRect))
        over << m_previewWindow;
    return over;
}

// Stamps the time on the change from covered to clear, and not on later calls while the region
// stays clear. Covered, clear, clear therefore keeps the time of the second call.
void ScrollingCaptureCoordinator::noteChromePlacement() {
    const bool over = !chromeOverRegion().isEmpty();
    if (m_chromeOverRegion && !over)
        m_chromeLeftRegionAt = scrollingCaptureUptime();
    m_chromeOverRegion = over;
}

// A region without room around it keeps its chrome: a grab of it hides what covers the region
// until the screen beneath is drawn again, once per commit (never per live frame).
bool ScrollingCaptureCoordinator::takeChromeOffRegion() {
    // True means something was hidden and putChromeBack has to follow, because layouts stay
    // suspended until then. False means nothing covered the region and no state changed.
    const QList<QWidget*> over = chromeOverRegion();
    if (over.isEmpty())
        return false;
    // The watch has to begin before the windows are hidden, or the redraw it waits for could
    // already be over. Without a watch the function returns right after hiding.
    auto watch = WindowSystem::UncoverWatch::begin(over);
    // Set before hiding, so a layout triggered in the meantime cannot show the panels again in the
    // middle of the grab.
    m_chromeOffForGrab = true;
    for (QWidget* w : over)
        w->QWidget::hide();
    if (watch)
        watch->wait({}, 300);
    logDebug(QStringLiteral("chrome-off-region"),
             {{QStringLiteral("windows"), QString::number(over.size())}});
    return true;
}

// The flag is cleared first because layoutChrome returns early while it is set. The panels come
// back through a full layout rather than from a saved list, so a phase or message that changed
// during the grab is respected.
void ScrollingCaptureCoordinator::putChromeBack() {
    m_chromeOffForGrab = false;
    layoutChrome();
}

// ---- Our other windows ----

namespace {

bool isQuestionOrAsking(const QWidget* w) {
    const auto* dialog = qobject_cast<const QDialog*>(w);
    return (dialog && dialog->windowModality() != Qt::NonModal) || QuestionStacking::holdsQuestion(w);
}

} // namespace

void ScrollingCaptureCoordinator::hideOwnWindowsOverRegion() {
    if (!m_deps.ownWindows || !m_selectedRect)
        return;
    const ScreenSpace space = m_deps.space ? m_deps.space() : ScreenSpace();
    // The session's windows are kept out of this hold, as the chrome functions hide and show them
    // on their own terms.
    const QList<QWidget*> session = sessionWindows();
    QList<QWidget*> ours;
    for (QWidget* w : m_deps.ownWindows())
        if (w && w->isWindow() && !session.contains(w) && w->windowType() != Qt::Popup &&
            w->windowType() != Qt::ToolTip && // a menu or a tooltip goes by itself
            !isQuestionOrAsking(w))           // a question waits for its answer in sight
            ours << w;
    // What the X server shows decides, where there is one: a window can stay mapped, or stand
    // elsewhere, while the toolkit holds it hidden or at its last place (a pin under a compositing
    // manager), and the frames would show it all the same.
    const auto shown = WindowSystem::viewableRootGeometries(ours);
    QList<QWidget*> over;
    int behindToolkit = 0;
    for (qsizetype i = 0; i < ours.size(); ++i) {
        QWidget* w = ours[i];
        // The client's place, and the window manager's frame around it as the toolkit saw it
        // (which can lag behind a window resized meanwhile: never less than the client).
        const QRect toolkit = w->geometry();
        const QRect framed = w->frameGeometry();
        // Width of the window manager's frame on each side: a client at (100, 130) in a frame at
        // (92, 100) gives 8 on the left and 30 on top. A stale frame smaller than the client would
        // give negative values, which are raised to 0.
        const QMargins frame(
            std::max(toolkit.left() - framed.left(), 0), std::max(toolkit.top() - framed.top(), 0),
            std::max(framed.right() - toolkit.right(), 0), std::max(framed.bottom() - toolkit.bottom(), 0));
        // Entries of shown match ours by index, so ours must not be reordered after the query. An
        // empty list means the server's view is not available and the toolkit's visibility and
        // frame decide; otherwise a window without an entry counts as not shown.
        const std::optional<QRect> place =
            shown.empty()      ? (w->isVisible() ? std::optional<QRect>(w->frameGeometry()) : std::nullopt)
            : shown[size_t(i)] ? std::optional<QRect>(shown[size_t(i)]->marginsAdded(frame))
                               : std::nullopt;
        if (!place || !space.fromRoot(QRectF(*place)).intersects(*m_selectedRect))
            continue;
        over << w;
        // Counted for the log alone: windows found over the region that the toolkit believes
        // hidden or elsewhere.
        behindToolkit += !w->isVisible() || !space.fromRoot(QRectF(framed)).intersects(*m_selectedRect);
    }
    if (over.isEmpty())
        return;
    m_ownWindowsHold.hide(over);
    m_ownWindowsHold.waitUntilUncovered();
    // Live frames from before showed them.
    m_chromeLeftRegionAt = scrollingCaptureUptime();
    logInfo(DiagnosticLogCategory::capture,
            QStringLiteral("Scrolling capture hid our windows over the region"),
            LogContext{{QStringLiteral("count"), QString::number(over.size())},
                       {QStringLiteral("elsewhereForTheToolkit"), QString::number(behindToolkit)}});
}

void ScrollingCaptureCoordinator::restoreOwnWindows() {
    // One shown back meanwhile (to ask about its changes) is left as it is: it may have closed since.
    m_ownWindowsHold.release();
}

QList<QWidget*> ScrollingCaptureCoordinator::hiddenOwnWindows() const {
    return m_ownWindowsHold.windows();
}

// Gathers a burst of size changes into one layout: the first request sets the flag, and later ones
// return until the timer has run. The zero delay lets the current event finish first. If the flag
// is cleared before the timer fires, that layout is dropped.
void ScrollingCaptureCoordinator::scheduleChromeLayout() {
    if (m_isChromeLayoutScheduled)
        return;
    m_isChromeLayoutScheduled = true;
    QPointer<ScrollingCaptureCoordinator> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_isChromeLayoutScheduled)
            return;
        self->m_isChromeLayoutScheduled = false;
        self->layoutChrome();
    });
}

// Does nothing until model, chrome and region all exist, nor while panels are hidden for a grab.
// It can be called repeatedly, since each run derives the positions afresh from the region, the
// phase and the current panel sizes.
void ScrollingCaptureCoordinator::layoutChrome() {
    if (!m_model || !m_chrome || !m_selectedRect || m_chromeOffForGrab)
        return;
    const QRectF s = *m_selectedRect;
    const QRectF v = visibleFrame(s);
    const Chrome& c = *m_chrome;
    for (const QPointer<ScrollingCaptureChromePanel>& panel : c.all)
        if (panel)
            panel->keepShadowOff(s);
    const auto hide = [&](Chrome::Index i) {
        if (c[i])
            c[i]->hide();
    };
    if (m_model->phase() == ScrollingCapturePhase::ready) {
        hide(Chrome::pill);
        hide(Chrome::resultBar);
        hide(Chrome::message);
        if (m_previewWindow)
            m_previewWindow->hide();
        const QSizeF startSize = c[Chrome::start]->chromeSize();
        const QSizeF helpSize = c[Chrome::help]->chromeSize();
        const auto [startOrigin, helpOrigin] = L::startBarOrigins(startSize, helpSize, s, v);
        c[Chrome::start]->place(startOrigin, startSize);
        c[Chrome::help]->place(helpOrigin, helpSize);
        if (m_model->isHelpVisible()) {
            const QSizeF cardSize = c[Chrome::helpCard]->chromeSize();
            // The card is placed relative to the help button, so the button's origin has to be
            // settled first.
            c[Chrome::helpCard]->place(L::helpCardOrigin(cardSize, QRectF(helpOrigin, helpSize), v),
                                       cardSize);
        } else {
            hide(Chrome::helpCard);
        }
        // This branch returns before layoutPreview, which otherwise records the placement, so it
        // has to be recorded here.
        noteChromePlacement();
        return;
    }
    hide(Chrome::start);
    hide(Chrome::help);
    hide(Chrome::helpCard);
    // Every panel goes where it covers nothing of the region when the screen has room for it, and
    // where the layout's formulas put it otherwise (a commit then takes it out of the picture).
    const QSizeF barSize(c[Chrome::resultBar]->chromeSize().width(), QuorScreenshotTheme::toolbarHeight);
    const QSizeF barChrome = c[Chrome::resultBar]->chromeSize();
    // The bar's view carries its tooltip band on the side away from the region.
    const double band = barChrome.height() - barSize.height();
    // Turns the origin of the bar itself into the frame of the whole panel. With a bar 44 high in
    // a panel 70 high, the band is 26. A bar at y = 100 over a region starting at 160 ends at 144,
    // so the panel starts at 74 and the band lies above the bar. Under the region the origin is
    // kept and the band hangs below.
    const auto barFrame = [&](const QPointF& origin) {
        const bool below = origin.y() + barSize.height() <= s.y();
        return QRectF(below ? QPointF(origin.x(), origin.y() - band) : origin, barChrome);
    };
    std::vector<QPointF> barPlaces{L::barOrigin(barSize, s, v, L::HorizontalAnchor::center)};
    for (const QPointF& p : L::aroundSelection(barSize, s, v))
        barPlaces.push_back(p);
    QPointF barOrigin = barPlaces.front();
    // Candidates are tried in order of preference, and the first that passes both tests wins: the
    // bar must find free room, and the panel including its band must stay off the region. If none
    // passes, the usual centred place remains, even though it may cover the region.
    for (const QPointF& p : barPlaces)
        if (L::firstFreeOrigin(barSize, {p}, s, v) && !barFrame(p).intersects(s)) {
            barOrigin = p;
            break;
        }
    const QRectF bar = barFrame(barOrigin);
    // Grows as panels are placed, so the pill avoids the bar, and the message avoids both.
    std::vector<QRectF> taken{bar};
    if (m_model->phase() == ScrollingCapturePhase::capturing) {
        const QSizeF pillSize = c[Chrome::pill]->chromeSize();
        // Centres the pill on the visible bar, not on the taller panel: a bar at y = 600, 44 high,
        // and a pill 32 high give 606. Left of the bar is tried first, then right, under and over
        // it, then the places around the region.
        const double rowY = barOrigin.y() + (barSize.height() - pillSize.height()) / 2;
        std::vector<QPointF> places{{barOrigin.x() - L::gap - pillSize.width(), rowY},
                                    {barOrigin.x() + barSize.width() + L::gap, rowY},
                                    {barOrigin.x(), bar.y() + bar.height() + L::gap},
                                    {barOrigin.x(), bar.y() - L::gap - pillSize.height()}};
        for (const QPointF& p : L::aroundSelection(pillSize, s, v))
            places.push_back(p);
        const QPointF pillOrigin =
            L::firstFreeOrigin(pillSize, places, s, v, taken).value_or(L::pillOrigin(pillSize, s));
        c[Chrome::pill]->place(pillOrigin, pillSize);
        taken.push_back(QRectF(pillOrigin, pillSize));
    } else {
        hide(Chrome::pill);
    }
    if (auto* view = qobject_cast<ScrollingCaptureResultBar*>(c[Chrome::resultBar]->rootView()))
        view->setTooltipBandBelow(barOrigin.y() + barSize.height() <= s.y());
    c[Chrome::resultBar]->place(bar.topLeft(), barChrome);
    if (!m_model->message()) {
        hide(Chrome::message);
    } else {
        const QSizeF size = c[Chrome::message]->chromeSize();
        const QPointF usual = L::messageOrigin(size, s, v);
        // Above the region, else under or over the row of the bar, else beside the region.
        double lowest = s.y(), highest = s.y() + s.height();
        // Widens the region's vertical extent by the panels already placed. A region from 200 to
        // 600 with a bar panel from 610 to 680 gives 200 and 680, so the message is tried above
        // 200 or below 680, one gap away.
        for (const QRectF& t : taken) {
            lowest = std::min(lowest, t.y());
            highest = std::max(highest, t.y() + t.height());
        }
        std::vector<QPointF> places{
            usual, {usual.x(), lowest - L::gap - size.height()}, {usual.x(), highest + L::gap}};
        for (const QPointF& p : L::aroundSelection(size, s, v))
            places.push_back(p);
        c[Chrome::message]->place(L::firstFreeOrigin(size, places, s, v, taken).value_or(usual), size);
    }
    // Comes last because it also records the placement, which has to take in the final position of
    // the panels.
    layoutPreview();
}

// Converts the preview's layout size into device pixels, so a width of 200 at scale 1.5 becomes
// 300. The lower limit of 1 keeps a tiny region from giving an empty image size. Without a display
// the capture scale is used, which updateSelectedRect sets before calling this.
void ScrollingCaptureCoordinator::updatePreviewGeometry() {
    if (!m_selectedRect)
        return;
    const auto d = display(*m_selectedRect);
    const double scale = d ? d->scaleFactor : m_captureScaleFactor;
    const double width = L::previewWidth(m_selectedRect->width());
    m_previewPixelWidth = std::max(1, int(std::round(width * scale)));
    const double height = L::previewMaxHeight(*m_selectedRect, visibleFrame(*m_selectedRect));
    m_previewMaxPixelHeight = std::max(1, int(std::round(height * scale)));
}

void ScrollingCaptureCoordinator::layoutPreview() {
    if (!m_previewWindow || m_chromeOffForGrab)
        return;
    // With no image there is nothing to show, yet hiding the preview may have cleared the region,
    // so the placement is still recorded.
    if (m_previewImage.isNull() || !m_selectedRect || m_previewImage.width() == 0) {
        m_previewWindow->hide();
        noteChromePlacement();
        return;
    }
    const QRectF s = *m_selectedRect, v = visibleFrame(s);
    const double width = L::previewWidth(s.width());
    // Keeps the image's proportions: 360 x 1200 pixels shown 180 wide needs a height of 600. This
    // height serves the fallback frame, used when there is no place beside the region.
    const double contentHeight = width * m_previewImage.height() / m_previewImage.width();
    m_previewWindow->show(m_previewImage,
                          L::previewFrameBeside(s, v, m_previewImage.width(), m_previewImage.height())
                              .value_or(L::previewFrame(s, v, contentHeight)));
    noteChromePlacement();
}

// ---- The region moved or resized before Start ----

void ScrollingCaptureCoordinator::updateSelectedRect(const QRectF& rect, bool reprepareSession) {
    // The region may change only before Start, as later frames have to match the one already
    // chosen. A rectangle dragged backwards is normalized below: (300, 300) with size -100 x -50
    // becomes (200, 250) with size 100 x 50.
    if (!m_model || m_model->phase() != ScrollingCapturePhase::ready)
        return;
    const QRectF r = rect.normalized();
    m_selectedRect = r;
    m_model->selectedRect = r;
    const auto d = display(r);
    // Provisional, and at least 1; storeContext replaces it with the scale of the prepared
    // context.
    m_captureScaleFactor = std::max(1.0, d ? d->scaleFactor : 1.0);
    if (m_overlays)
        m_overlays->updateHighlight(r);
    updatePreviewGeometry();
    layoutChrome();
    // When this is skipped, any prepared context still belongs to the former rectangle.
    if (reprepareSession)
        refreshSelectionPreparation();
}

void ScrollingCaptureCoordinator::refreshSelectionPreparation() {
    if (!m_selectedRect || !m_model || m_model->phase() != ScrollingCapturePhase::ready)
        return;
    hideOwnWindowsOverRegion(); // the region's new place may lie under another window of ours
    // Dropping the token makes a prewarm still under way discard its result, since it compares its
    // own token with m_preparation. It then also leaves m_preparationRunning untouched, so the
    // flag is cleared here. The old context has to go as well, or ensurePreparedCaptureContext
    // would return it for the new rectangle.
    m_preparedContext.reset();
    m_preparation.reset();
    m_preparationRunning = false;
    resetStitchingState();
    m_model->setAcceptedFrameCount(0);
    prewarmCaptureContext(*m_selectedRect);
}

ScrollingCapturePreviewWindow* ScrollingCaptureCoordinator::previewWindow() const {
    return m_previewWindow;
}
