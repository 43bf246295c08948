#include "ScrollingCaptureCoordinatorChrome.h"
#include "ScrollingCaptureChromeLayout.h"
#include "ScrollingCaptureChromeViews.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QTimer>
#include <cmath>

namespace L = ScrollingCaptureChromeLayout;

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

QRectF ScrollingCaptureCoordinator::visibleFrame(const QRectF& rect) const {
    if (const auto d = display(rect))
        return d->visibleFrame;
    return rect.adjusted(-400, -400, 400, 400);
}

void ScrollingCaptureCoordinator::makeChrome() {
    if (!m_deps.showsChrome || !m_model)
        return;
    const ScreenSpace space = m_deps.space ? m_deps.space() : ScreenSpace();
    const bool composited = m_deps.hasCompositingManager ? m_deps.hasCompositingManager() : true;
    const ColorScheme scheme = m_deps.colorScheme ? m_deps.colorScheme() : ColorScheme::light;
    QPointer<ScrollingCaptureCoordinator> self(this);
    ScrollingCaptureSessionModel& model = *m_model;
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

ScrollingCaptureChromePanel* ScrollingCaptureCoordinator::panel(int index) const {
    if (!m_chrome || index < 0 || index >= 6)
        return nullptr;
    return m_chrome->all[size_t(index)];
}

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

void ScrollingCaptureCoordinator::layoutChrome() {
    if (!m_model || !m_chrome || !m_selectedRect)
        return;
    const QRectF s = *m_selectedRect;
    const QRectF v = visibleFrame(s);
    const Chrome& c = *m_chrome;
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
            c[Chrome::helpCard]->place(L::helpCardOrigin(cardSize, QRectF(helpOrigin, helpSize), v),
                                       cardSize);
        } else {
            hide(Chrome::helpCard);
        }
        return;
    }
    hide(Chrome::start);
    hide(Chrome::help);
    hide(Chrome::helpCard);
    const QSizeF barSize(c[Chrome::resultBar]->chromeSize().width(), QuorScreenshotTheme::toolbarHeight);
    const QSizeF barChrome = c[Chrome::resultBar]->chromeSize();
    QPointF barOrigin = L::barOrigin(barSize, s, v, L::HorizontalAnchor::center);
    // The bar's view carries its tooltip band above the bar itself.
    const double band = barChrome.height() - barSize.height();
    if (m_model->phase() == ScrollingCapturePhase::capturing) {
        const QSizeF pillSize = c[Chrome::pill]->chromeSize();
        // The pill stands beside the result bar, outside the region: the frames of an X desktop
        // cannot be trusted to leave our own windows out (the grab under a compositing manager
        // showed the pill), and no chrome pixel may reach the image.
        const QPointF pillOrigin(barOrigin.x() - L::gap - pillSize.width(),
                                 barOrigin.y() + (barSize.height() - pillSize.height()) / 2);
        c[Chrome::pill]->place(pillOrigin, pillSize);
    } else {
        hide(Chrome::pill);
    }
    // The tooltip band stays on the side away from the selection, so it never covers the region.
    const bool barBelow = barOrigin.y() + barSize.height() <= s.y();
    if (auto* bar = qobject_cast<ScrollingCaptureResultBar*>(c[Chrome::resultBar]->rootView()))
        bar->setTooltipBandBelow(barBelow);
    c[Chrome::resultBar]->place(barBelow ? QPointF(barOrigin.x(), barOrigin.y() - band) : barOrigin,
                                barChrome);
    if (!m_model->message()) {
        hide(Chrome::message);
    } else {
        const QSizeF size = c[Chrome::message]->chromeSize();
        c[Chrome::message]->place(L::messageOrigin(size, s, v), size);
    }
    layoutPreview();
}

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
    if (!m_previewWindow)
        return;
    if (m_previewImage.isNull() || !m_selectedRect || m_previewImage.width() == 0) {
        m_previewWindow->hide();
        return;
    }
    const double width = L::previewWidth(m_selectedRect->width());
    const double contentHeight = width * m_previewImage.height() / m_previewImage.width();
    m_previewWindow->show(m_previewImage,
                          L::previewFrame(*m_selectedRect, visibleFrame(*m_selectedRect), contentHeight));
}

// MARK: - The region moved or resized before Start

void ScrollingCaptureCoordinator::updateSelectedRect(const QRectF& rect, bool reprepareSession) {
    if (!m_model || m_model->phase() != ScrollingCapturePhase::ready)
        return;
    const QRectF r = rect.normalized();
    m_selectedRect = r;
    m_model->selectedRect = r;
    const auto d = display(r);
    m_captureScaleFactor = std::max(1.0, d ? d->scaleFactor : 1.0);
    if (m_overlays)
        m_overlays->updateHighlight(r);
    updatePreviewGeometry();
    layoutChrome();
    if (reprepareSession)
        refreshSelectionPreparation();
}

void ScrollingCaptureCoordinator::refreshSelectionPreparation() {
    if (!m_selectedRect || !m_model || m_model->phase() != ScrollingCapturePhase::ready)
        return;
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
