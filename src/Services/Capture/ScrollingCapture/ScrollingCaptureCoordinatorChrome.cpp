// The chrome panels and the preview: made per session, placed around the selection.

#include "ScrollingCaptureCoordinator.h"

#include "ScrollingCaptureChromeLayout.h"
#include "ScrollingCaptureChromePanel.h"
#include "ScrollingCaptureChromeViews.h"
#include "ScrollingCapturePreviewWindow.h"

#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QTimer>
#include <cmath>

namespace Layout = ScrollingCaptureChromeLayout;

ScrollingCaptureChromePanel* ScrollingCaptureCoordinator::panel(int index) const {
    return index >= 0 && index < int(m_panels.size()) ? m_panels[std::size_t(index)] : nullptr;
}

void ScrollingCaptureCoordinator::makeChrome() {
    if (!m_deps.showsWindows || !m_model)
        return;
    const ColorScheme scheme = m_deps.colorScheme ? m_deps.colorScheme() : ColorScheme::light;
    const bool composited = m_deps.hasCompositingManager ? m_deps.hasCompositingManager() : true;
    auto space = m_deps.space ? m_deps.space : [] { return ScreenSpace(); };
    QPointer<ScrollingCaptureCoordinator> self(this);
    const auto call = [self](void (ScrollingCaptureCoordinator::*f)()) {
        return [self, f] {
            if (self)
                (self.data()->*f)();
        };
    };
    const auto completing = [self](ScrollingCaptureCompletionAction action) {
        return [self, action] {
            if (self)
                self->complete(action);
        };
    };
    QWidget* views[panelCount] = {
        new ScrollingCaptureStartButton(call(&ScrollingCaptureCoordinator::startCapture), scheme),
        new ScrollingCaptureHelpButton(m_model, scheme),
        new ScrollingCaptureHelpCard(scheme),
        new ScrollingCaptureAutoscrollPill(
            m_model,
            [] {
                logInfo(DiagnosticLogCategory::capture,
                        QStringLiteral("Automatic scrolling is not part of this build"));
            },
            scheme),
        new ScrollingCaptureResultBar(m_model,
                                      {completing(ScrollingCaptureCompletionAction::edit),
                                       completing(ScrollingCaptureCompletionAction::download),
                                       call(&ScrollingCaptureCoordinator::cancel),
                                       completing(ScrollingCaptureCompletionAction::copyToClipboard)},
                                      scheme),
        new ScrollingCaptureMessageBubble(m_model)};
    // Window names, so the window tree tells the panels apart.
    static const char* const names[panelCount] = {"start",      "help",       "help card",
                                                  "autoscroll", "result bar", "message"};
    for (int i = 0; i < panelCount; ++i) {
        const bool ignoresMouse = i == helpCard || i == messageBubble;
        auto* panel = new ScrollingCaptureChromePanel(views[i], ignoresMouse, space, composited);
        panel->setWindowTitle(QStringLiteral("Zizadirevo ") + QLatin1String(names[i]));
        panel->onChromeSizeChange = [self] {
            if (self)
                self->scheduleChromeLayout();
        };
        m_panels.push_back(panel);
    }
    m_previewWindow = new ScrollingCapturePreviewWindow(space);
    m_previewWindow->setWindowTitle(QStringLiteral("Zizadirevo preview"));
}

void ScrollingCaptureCoordinator::closeChrome() {
    for (auto* panel : m_panels) {
        panel->onChromeSizeChange = nullptr;
        panel->hide();
        panel->deleteLater();
    }
    m_panels.clear();
    if (m_previewWindow) {
        m_previewWindow->hide();
        m_previewWindow->deleteLater();
        m_previewWindow = nullptr;
    }
}

void ScrollingCaptureCoordinator::scheduleChromeLayout() {
    if (m_isChromeLayoutScheduled)
        return;
    m_isChromeLayoutScheduled = true;
    QTimer::singleShot(0, this, [this] {
        if (!m_isChromeLayoutScheduled)
            return;
        m_isChromeLayoutScheduled = false;
        layoutChrome();
    });
}

void ScrollingCaptureCoordinator::layoutChrome() {
    if (!m_model || m_panels.size() != std::size_t(panelCount) || !m_selectedRect)
        return;
    const QRectF s = *m_selectedRect;
    const QRectF v = visibleFrameFor(s);
    const bool composited = m_deps.hasCompositingManager ? m_deps.hasCompositingManager() : true;
    const auto size = [this](int i) { return m_panels[std::size_t(i)]->chromeSize(); };
    if (m_model->phase() == ScrollingCapturePhase::ready) {
        m_panels[autoscrollPill]->hide();
        m_panels[resultBar]->hide();
        m_panels[messageBubble]->hide();
        if (m_previewWindow)
            m_previewWindow->hide();
        const auto [start, help] = Layout::startBarOrigins(size(startButton), size(helpButton), s, v);
        m_panels[startButton]->place(start, size(startButton));
        m_panels[helpButton]->place(help, size(helpButton));
        if (m_model->isHelpVisible())
            m_panels[helpCard]->place(
                Layout::helpCardOrigin(size(helpCard), QRectF(help, size(helpButton)), v), size(helpCard));
        else
            m_panels[helpCard]->hide();
        return;
    }
    m_panels[startButton]->hide();
    m_panels[helpButton]->hide();
    m_panels[helpCard]->hide();
    const QSizeF barSize(size(resultBar).width(), size(resultBar).height());
    const QPointF bar = Layout::barOrigin(barSize, s, v, Layout::HorizontalAnchor::center);
    m_panels[resultBar]->place(bar, barSize);
    if (m_model->phase() == ScrollingCapturePhase::capturing) {
        const QSizeF pill = size(autoscrollPill);
        // Without a compositing manager our windows cannot be left out of a grab at the stream's
        // rate, so nothing of ours stands inside the region: the pill goes beside the bar.
        const double barBottom = bar.y() + barSize.height() - QuorScreenshotTheme::toolbarHeight;
        const QPointF origin =
            composited ? Layout::pillOrigin(pill, s)
                       : QPointF(bar.x() - Layout::gap - pill.width(),
                                 barBottom + (QuorScreenshotTheme::toolbarHeight - pill.height()) / 2);
        m_panels[autoscrollPill]->place(origin, pill);
    } else {
        m_panels[autoscrollPill]->hide();
    }
    if (m_model->message()) {
        const QSizeF bubble = size(messageBubble);
        QPointF origin = Layout::messageOrigin(bubble, s, v);
        if (!composited && origin.y() < s.y() + s.height())
            origin.setY(std::max(s.y() + s.height() + Layout::gap,
                                 v.y() + v.height() - Layout::screenMargin - bubble.height()));
        m_panels[messageBubble]->place(origin, bubble);
    } else {
        m_panels[messageBubble]->hide();
    }
    layoutPreview();
}

void ScrollingCaptureCoordinator::layoutPreview() {
    if (!m_previewWindow)
        return;
    if (!m_previewImage || !m_selectedRect || m_previewImage->width() <= 0 ||
        (m_model && m_model->phase() == ScrollingCapturePhase::ready)) {
        m_previewWindow->hide();
        return;
    }
    const QRectF s = *m_selectedRect;
    const double width = Layout::previewWidth(s.width());
    const double content = width * m_previewImage->height() / m_previewImage->width();
    m_previewWindow->show(*m_previewImage, Layout::previewFrame(s, visibleFrameFor(s), content));
}

void ScrollingCaptureCoordinator::updatePreviewGeometry() {
    if (!m_selectedRect)
        return;
    const QRectF s = *m_selectedRect;
    const auto screen = screenFor(s);
    const double scale = screen ? screen->scale : m_captureScaleFactor;
    m_previewPixelWidth = std::max(1, int(std::lround(scale * Layout::previewWidth(s.width()))));
    m_previewMaxPixelHeight =
        std::max(1, int(std::lround(scale * Layout::previewMaxHeight(s, visibleFrameFor(s)))));
}
