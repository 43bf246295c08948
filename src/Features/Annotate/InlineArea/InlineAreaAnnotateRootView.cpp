/*
 * Paints one display's part of an in-place capture and turns the mouse on it into calls on the
 * session. Before annotating, moves update the hover target and a drag or click picks the area;
 * once annotating, a press on a handle resizes it, and the deck's dragger or the space-move area
 * moves it. A resize or move lives in a local preview rect until the release hands the result to
 * the session. Session and annotation signals lead back into relayout, which places the child
 * widgets around the selection, and into renderPointerChrome, which places the loupe.
 */
#include "InlineAreaAnnotateRootView.h"

#include "InlineAreaAnnotateSession.h"
#include "InlineAreaChromeLayout.h"
#include "InlineAreaControlDeck.h"
#include "InlineAreaControlGeometry.h"
#include "InlineAreaDragger.h"
#include "InlineAreaLayout.h"
#include "InlineAreaMagnifierHostView.h"
#include "InlineAreaModeBar.h"
#include "InlineAreaPropertiesBar.h"
#include "InlineAreaToolbarItems.h"
#include "Platform/Keyboard/ShortcutConfig.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "Platform/WindowSystem/WindowSystem.h"

#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"
#include "Features/Annotate/Components/AnnotateTextEditOverlay.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/CaptureSettings.h"
#include "Shared/Localization/Texts/CaptureMagnifier.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <cmath>

// The session is held by reference, so the caller keeps it alive until this view and its children
// are destroyed; the panel does so even after it has retired the view.
InlineAreaAnnotateRootView::InlineAreaAnnotateRootView(InlineAreaAnnotateSession& session,
                                                       InlineAreaAnnotateDisplay display, ColorScheme scheme,
                                                       QWidget* parent)
    : QWidget(parent), m_session(session), m_display(std::move(display)), m_scheme(scheme) {
    setObjectName(QStringLiteral("InlineAreaAnnotateRootView"));
    // Pairs with pointerRootPixel in desktopPointOf, which falls back to Qt's own positions when
    // that returns nothing.
    WindowSystem::followPointerRootPositions();
    // Without tracking, Qt sends moves only while a button is held, and the hover highlight, the
    // loupe and the handle cursors would not follow a free pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt erases nothing before a paint of this view, so paintEvent has to cover the whole exposed
    // region itself; the backdrop does that first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(m_display.localFrame.size().toSize());

    AnnotateState& state = m_session.state();
    m_canvas = new AnnotateCanvasDrawingView(state, true, this);
    m_canvas->setFocusPolicy(Qt::StrongFocus);
    m_canvas->hide();
    // The filter sees a right press before the canvas does, so that it can mean "back to
    // selecting" instead of reaching the drawing.
    m_canvas->installEventFilter(this);
    m_textOverlay = new AnnotateTextEditOverlay(state, nullptr, this);
    m_textOverlay->hide();
    m_spaceMoveArea = new QWidget(this);
    m_spaceMoveArea->setCursor(Qt::OpenHandCursor);
    m_spaceMoveArea->hide();
    m_spaceMoveArea->installEventFilter(this);
    m_magnifierHost = new InlineAreaMagnifierHostView(this);
    m_magnifierHost->setGeometry(rect());
    m_magnifierHost->setBackdrop(m_display.backdropImage, QRectF(QPointF(0, 0), m_display.localFrame.size()));
    configureMagnifier();
    m_modeBar = new InlineAreaModeBar(m_session, m_scheme, this);
    m_modeBar->hide();

    // These signals change what is laid out or painted, so they run the full relayout. The pointer
    // signals below fire on plain movement and only move or hide the loupe.
    auto refresh = [this] { relayout(); };
    connect(&m_session, &InlineAreaAnnotateSession::phaseChanged, this, refresh);
    connect(&m_session, &InlineAreaAnnotateSession::selectionRectChanged, this, refresh);
    connect(&m_session, &InlineAreaAnnotateSession::hoverHighlightRectChanged, this, refresh);
    connect(&m_session, &InlineAreaAnnotateSession::moveModifierChanged, this, refresh);
    connect(&m_session, &InlineAreaAnnotateSession::pointerDisplayIDChanged, this, refresh);
    auto chrome = [this] { renderPointerChrome(); };
    connect(&m_session, &InlineAreaAnnotateSession::selectionPointerLocationChanged, this, chrome);
    connect(&m_session, &InlineAreaAnnotateSession::pointerOverChromeChanged, this, chrome);
    // The phase is connected twice on purpose: Qt runs slots in the order of connection, so
    // relayout has already shown or hidden the mode bar when the loupe is stacked against it.
    connect(&m_session, &InlineAreaAnnotateSession::phaseChanged, this, chrome);
    connect(&m_session, &InlineAreaAnnotateSession::magnifierColorFormatChanged, this, [this] {
        configureMagnifier();
        renderPointerChrome();
    });
    connect(&m_session, &InlineAreaAnnotateSession::detectionModeChanged, this, [this] {
        configureMagnifier();
        renderPointerChrome();
    });
    // The image sets the canvas scale, the edited text decides whether the text overlay shows, and
    // the tool and the selected annotations decide which properties bar is wanted.
    connect(&state, &AnnotateState::sourceImageChanged, this, refresh);
    connect(&state.textEditing(), &AnnotateTextEditingState::editingTextAnnotationIdChanged, this, refresh);
    connect(&state.toolStyle(), &AnnotateToolStyleState::selectedToolChanged, this, refresh);
    connect(&state.document(), &AnnotateDocumentState::selectionChanged, this, refresh);
    m_magnifierHost->magnifier().resetZoom(
        CaptureSettings::showMagnifierByDefault.read(m_session.defaults()));
    // Signals report only later changes, so the state the session already has is applied once by
    // hand.
    relayout();
    renderPointerChrome();
}

InlineAreaAnnotateRootView::~InlineAreaAnnotateRootView() = default;

// Null unless this view hosts the controls while annotating: relayout makes the deck when that
// begins and drops it when it ends, so callers must not keep the pointer.
InlineAreaControlDeck* InlineAreaAnnotateRootView::deck() const {
    return m_deck.data();
}

// Null also while the deck is up if the current tool and selection have no properties to show. The
// bar is replaced when its kind or side changes.
InlineAreaPropertiesBar* InlineAreaAnnotateRootView::propertiesBar() const {
    return m_propertiesBar.data();
}

// Run again whenever the colour format or the detection mode changes; each run also reads the
// colour panel setting afresh.
void InlineAreaAnnotateRootView::configureMagnifier() {
    auto& m = m_magnifierHost->magnifier();
    m.setShowsColorPanel(CaptureSettings::showMagnifierColorPanel.read(m_session.defaults()));
    m.setShowsCoordinatesInPanel(true);
    // Key caps as Linux names them, in the interface language: command is Control in our own windows.
    m.setCopyShortcutDisplay(ShortcutConfig{VirtualKey::c, ModifierBits::command}
                                 .displayParts(ModifierDomain::application)
                                 .join(u'+'));
    m.setFormatToggleShortcutDisplay(
        ShortcutConfig::modifierNames(ModifierBits::shift, ModifierDomain::application).join(QString()));
    m.setColorFormat(m_session.isMagnifierColorFormatHex() ? AreaSelectionMagnifier::ColorFormat::hex
                                                           : AreaSelectionMagnifier::ColorFormat::rgb);
    // The hint names the mode that is not active, since it tells what switching would bring: in
    // element mode it offers windows.
    m.setDetectionHint(m_session.detectionMode() == InlineAreaDetectionMode::element
                           ? L10n::CaptureMagnifier::detectWindowsHint()
                           : L10n::CaptureMagnifier::detectUIElementsHint());
}

// Exactly the display under the pointer shows its loupe, and only while selecting off the mode bar.
void InlineAreaAnnotateRootView::renderPointerChrome() {
    // The location is in desktop coordinates and may lie on another display, or be empty when
    // there is no pointer to show.
    const auto p = m_session.selectionPointerLocation();
    const QRectF f = m_display.localFrame;
    if (m_session.phase() == InlineAreaAnnotatePhase::selecting && !m_session.isPointerOverChrome() && p &&
        f.contains(*p)) {
        // The loupe goes above the other children, then the mode bar back above the loupe, so that
        // the loupe does not cover its buttons.
        m_magnifierHost->raise();
        if (m_modeBar->isVisible())
            m_modeBar->raise();
        m_magnifierHost->show();
        // The loupe takes a point counted from the bottom left of the display, so y is turned
        // over. With a frame at (1920, 0) of 1920 x 1080, the desktop point (2000, 100) becomes
        // (80, 980).
        m_magnifierHost->showAt(QPointF(p->x() - f.left(), f.bottom() - p->y()));
    } else {
        m_magnifierHost->hideMagnifier();
    }
}

// False when the loupe has no point; the copy is then not even tried.
bool InlineAreaAnnotateRootView::copyMagnifierColor() {
    return m_magnifierHost->lastPoint() && m_magnifierHost->magnifier().copyColorToClipboard();
}

void InlineAreaAnnotateRootView::wheelEvent(QWheelEvent* e) {
    // Ctrl-scroll zooms the loupe while selecting; other scrolling passes.
    if (m_session.phase() != InlineAreaAnnotatePhase::selecting || !(e->modifiers() & Qt::ControlModifier) ||
        !m_magnifierHost->lastPoint()) {
        // An ignored wheel event goes on to the parent widget, as if this view had not seen it.
        e->ignore();
        return;
    }
    // Touchpads report distances in pixels, while a plain wheel reports 120 units for each notch,
    // so one notch becomes 1.0. The flag tells the loupe which of the two it gets.
    const bool precise = !e->pixelDelta().isNull();
    const double delta = precise ? e->pixelDelta().y() : e->angleDelta().y() / 120.0;
    // A purely sideways scroll has no vertical part and is left to others.
    if (delta == 0) {
        e->ignore();
        return;
    }
    if (m_magnifierHost->magnifier().handleScroll(delta, precise))
        renderPointerChrome();
    e->accept();
}

// The rect to lay out and paint now. A running drag wins over the session's rect, which keeps its
// old value until the release, and a resize wins over a move.
std::optional<QRectF> InlineAreaAnnotateRootView::activeSelection() const {
    if (m_resizePreviewRect)
        return m_resizePreviewRect;
    if (m_movingPreviewRect)
        return m_movingPreviewRect;
    return m_session.selectionRect();
}

// The session names one display for a given rect, so a selection reaching over two displays gets
// its deck and size badge on one of them only.
bool InlineAreaAnnotateRootView::hostsControls() const {
    const auto s = activeSelection();
    return s && m_session.controlDisplayID(*s) == m_display.displayID;
}

// Brings the children in line with the current phase and selection, and can be called at any time.
// The order matters: the deck is placed first, the badge keeps clear of the deck, and the mode bar
// keeps clear of the selection, the deck and the badge.
void InlineAreaAnnotateRootView::relayout() {
    const bool annotating = m_session.phase() == InlineAreaAnnotatePhase::annotating;
    const auto selection = activeSelection();
    AnnotateState& state = m_session.state();
    if (annotating && selection) {
        const QRectF local = rectInViewport(*selection);
        // Sizes are compared in points. A 400 point wide selection over an image 400 points wide
        // gives scale 1; an image 800 points wide gives 0.5. The floors keep an empty image from
        // dividing by zero and the scale from reaching zero.
        const QSizeF imageSize =
            state.sourceImage() ? state.sourceImage()->deviceIndependentSize() : local.size();
        // Annotations stay on the selection's pixels, whatever the image's density.
        const double scale = std::max(local.width() / std::max(imageSize.width(), 1.0), 0.0001);
        const QRectF bounds(QPointF(0, 0), imageSize);
        // Rounded outwards to whole points, since widgets cannot lie on fractions: edges at 10.4
        // and 20.6 become 10 and 21, so no part of the selection is left uncovered.
        m_canvas->setGeometry(local.toAlignedRect());
        m_canvas->applyConfiguration({&state, scale, bounds, true, nullptr});
        m_canvas->show();
        m_textOverlay->setGeometry(local.toAlignedRect());
        m_textOverlay->setGeometryInputs(scale, bounds);
        m_textOverlay->setPlacement(QPointF(0, 0), 1);
        m_textOverlay->setVisible(state.textEditing().editingTextAnnotationId().has_value());
        m_textOverlay->raise();
        // Raised last, above canvas and text, so that while the modifier is held a drag moves the
        // selection instead of drawing.
        m_spaceMoveArea->setGeometry(local.toAlignedRect());
        m_spaceMoveArea->setVisible(m_session.isMoveModifierActive());
        m_spaceMoveArea->raise();
        // Tool letters, arrows and Delete are the canvas's keys while drawing.
        if (focusWidget() == this || !focusWidget())
            m_canvas->setFocus(Qt::OtherFocusReason);
    } else {
        // The focus is taken back before the canvas is hidden: Qt moves the focus off a widget
        // being hidden, and the keys could end up with some other child.
        if (m_canvas->hasFocus() || focusWidget() == m_canvas)
            setFocus(Qt::OtherFocusReason);
        m_canvas->hide();
        m_textOverlay->hide();
        m_spaceMoveArea->hide();
    }

    // Stays empty without a deck, and the badge and mode bar are then placed as if there were
    // none.
    std::optional<QRectF> toolbarFrame;
    const bool hosts = selection && hostsControls();
    if (annotating && hosts) {
        if (!m_deck) {
            m_deck = new InlineAreaControlDeck(m_session, m_scheme, InlineAreaEdge::top, this);
            connect(m_deck->dragger(), &InlineAreaDragger::moveChanged, this,
                    [this](QPointF t, QPointF windowLocation) {
                        // The dragger reports its location in window coordinates, while the
                        // crosshair is painted in this view's.
                        moveChanged(t, mapFrom(window(), windowLocation.toPoint()));
                    });
            connect(m_deck->dragger(), &InlineAreaDragger::moveEnded, this,
                    &InlineAreaAnnotateRootView::moveEnded);
        }
        const auto kind = state.quorPropertiesKind();
        if (m_propertiesBar && (!kind || m_propertiesBar->kind() != *kind)) {
            // Deleted later because relayout may be running inside a signal the bar itself set
            // off. The pointer is cleared at once, as it would otherwise name the old bar until
            // the deletion and the code below would keep using it.
            m_propertiesBar->deleteLater();
            m_propertiesBar.clear();
        }
        // Lets the bar's caret point at the button of the tool it belongs to. It stays empty when
        // no tool fits or the deck has no button for it.
        std::optional<double> anchorX;
        if (kind)
            if (const auto tool = propertiesAnchorTool(state, *kind))
                if (const auto centers = m_deck->toolCenters(); centers.contains(*tool))
                    anchorX = centers.value(*tool);
        const QRectF local = rectInViewport(*selection);
        // Called again after a new bar is made, because the result depends on the bar's width,
        // which counts as 0 until there is one.
        auto place = [&] {
            return InlineAreaControlGeometry::placement(local, size(), kind.has_value(),
                                                        m_propertiesBar ? m_propertiesBar->width() : 0,
                                                        m_display.controlInsets, m_deck->width(), anchorX);
        };
        auto placement = place();
        if (kind && placement.propertiesFrame) {
            const bool below = placement.propertiesBelow;
            const bool upward = InlineAreaControlGeometry::propertiesMenuOpensUpward(placement, size(),
                                                                                     m_display.controlInsets);
            // The bar is built for its side: its caret, tooltips and font menu face away from the deck.
            if (!m_propertiesBar || m_propertiesBelow != below || m_propertiesMenuUpward != upward) {
                if (m_propertiesBar)
                    m_propertiesBar->deleteLater();
                m_propertiesBar = new InlineAreaPropertiesBar(
                    state, *kind, placement.caretX, below ? InlineAreaEdge::top : InlineAreaEdge::bottom,
                    upward, below ? InlineAreaEdge::bottom : InlineAreaEdge::top, m_scheme, this);
                m_propertiesBelow = below;
                m_propertiesMenuUpward = upward;
                // The first placement only settled the side; now the real width is known and the
                // frame and caret can be final.
                placement = place();
            }
        }
        // The deck keeps its natural width, centred on its frame.
        const QPointF centre = placement.toolbarFrame.center();
        // Rounded to whole points: a frame centred on x 500 and a deck 301 wide give 349.5, so the
        // deck starts at 350.
        m_deck->move(int(std::round(centre.x() - m_deck->width() / 2.0)),
                     int(std::round(centre.y() - m_deck->height() / 2.0)));
        toolbarFrame = placement.toolbarFrame;
        m_deck->setTooltipEdge(
            InlineAreaControlGeometry::toolbarTooltipEdge(placement.toolbarFrame, m_display.controlInsets));
        m_deck->show();
        m_deck->raise();
        if (m_propertiesBar && placement.propertiesFrame) {
            const InlineAreaEdge caretEdge =
                placement.propertiesBelow ? InlineAreaEdge::top : InlineAreaEdge::bottom;
            m_propertiesBar->setCaret(placement.caretX, caretEdge);
            const QRectF frame = *placement.propertiesFrame;
            // The frame is the bar's body without its caret. With the caret on top the widget has
            // to start higher by the margin: a body at 300 and a margin of 8 would put it at 292.
            // With the caret at the bottom both tops agree.
            const double top =
                frame.top() - (caretEdge == InlineAreaEdge::top ? InlineAreaPropertiesBar::caretMargin : 0);
            m_propertiesBar->move(int(std::round(frame.left())), int(std::round(top)));
            m_propertiesBar->show();
            m_propertiesBar->raise();
        }
    } else {
        // The deck and bar are dropped, not hidden, when annotating ends or another display takes
        // over the controls; they are made anew when needed.
        if (m_deck) {
            m_deck->deleteLater();
            m_deck.clear();
        }
        if (m_propertiesBar) {
            m_propertiesBar->deleteLater();
            m_propertiesBar.clear();
        }
    }

    m_badgeFrame.reset();
    // Not tied to annotating: the badge also shows the size while the area is still being dragged
    // out, when there is no deck to avoid.
    if (hosts) {
        const QRectF local = rectInViewport(*selection);
        const QString text = QuorScreenshotTheme::badgeText(local.width(), local.height());
        m_badgeFrame =
            InlineAreaChromeLayout::sizeBadgeFrame(InlineAreaChromeLayout::badgeSize(text), local, size(),
                                                   m_display.controlInsets.top, toolbarFrame);
    }
    // While annotating, the mode bar stays with the other controls; before that it follows the
    // pointer from display to display.
    const bool showsModeBar =
        annotating ? hosts : m_session.pointerDisplayID() == std::optional<quint32>(m_display.displayID);
    if (showsModeBar) {
        QList<QRectF> avoid;
        if (selection)
            avoid << rectInViewport(*selection);
        if (toolbarFrame)
            avoid << *toolbarFrame;
        if (m_badgeFrame)
            avoid << *m_badgeFrame;
        const QRectF frame = InlineAreaChromeLayout::modeBarFrame(QSizeF(InlineAreaModeBar::size()), size(),
                                                                  m_display.controlInsets, avoid);
        m_modeBar->move(frame.topLeft().toPoint());
        m_modeBar->show();
        m_modeBar->raise();
    } else {
        m_modeBar->hide();
    }
    // Dimming, border, handles and badge are painted by this view itself, so they need a repaint
    // even when no child has moved.
    update();
}

void InlineAreaAnnotateRootView::paintBackdrop(QPainter& p, const QRegion& exposed) const {
    const QImage& image = m_display.backdropImage;
    // The backdrop is the bottom layer of an opaque view: copied, not blended.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const double dpr = devicePixelRatioF();
    // Holds when the image has one pixel for each device pixel: at ratio 2 a view of 1920 x 1080
    // needs an image of 3840 x 2160, and the exposed rect at (10, 20) of 100 x 50 is copied from
    // (20, 40), 200 x 100.
    if (image.devicePixelRatio() == dpr && image.size() == (QSizeF(size()) * dpr).toSize()) {
        // Pixel for pixel: each exposed rectangle is a plain copy of the frozen image's rows.
        for (const QRect& r : exposed)
            p.drawImage(r.topLeft(), image,
                        QRectF(r.topLeft() * dpr, QSizeF(r.size()) * dpr).toAlignedRect());
    } else {
        // Sizes or ratios differ, so the whole image is stretched over the view, with the painter
        // clipping it to the exposed part.
        p.drawImage(QRectF(rect()), image);
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void InlineAreaAnnotateRootView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRectF bounds = rect();
    paintBackdrop(p, event->region());

    const bool annotating = m_session.phase() == InlineAreaAnnotatePhase::annotating;
    const auto selection = activeSelection();
    // The bright area. A selection comes before the hover highlight, and the highlight counts only
    // until annotating begins.
    std::optional<QRectF> hole;
    if (selection)
        hole = rectInViewport(*selection);
    else if (!annotating && m_session.hoverHighlightRect())
        hole = rectInViewport(*m_session.hoverHighlightRect());

    // During a drag the session's image still belongs to the old rect and would be stretched into
    // the new one, so the plain backdrop shows through instead.
    const bool interacting = m_resizePreviewRect || m_movingPreviewRect;
    const AnnotateState& state = m_session.state();
    if (annotating && selection && !interacting && state.sourceImage())
        p.drawImage(*hole, *state.sourceImage());

    // The dimming: four plain rectangles around the hole, or the whole view without one.
    const QColor dim(0, 0, 0, 128);
    // Normalizing turns a rect of negative size the right way round. A selection lying wholly on
    // another display leaves nothing here, and this view is dimmed all over; one that crosses the
    // edge is bright on both sides.
    const QRectF open = hole ? hole->normalized().intersected(bounds) : QRectF();
    if (open.isEmpty()) {
        p.fillRect(rect(), dim);
    } else {
        // Whole pixels, so the four neither overlap nor leave a seam.
        const int w = width(), h = height();
        // The edges are rounded, not the sizes, so neighbouring strips share the same numbers. In
        // a view of 1000 x 800 with a hole from (200, 100) to (500, 300), the top strip is 100
        // high, the bottom one 500, the left one 200 wide and the right one 500.
        const int top = qRound(open.top()), bottom = qRound(open.bottom());
        const int left = qRound(open.left()), right = qRound(open.right());
        p.fillRect(QRect(0, 0, w, top), dim);
        p.fillRect(QRect(0, bottom, w, h - bottom), dim);
        p.fillRect(QRect(0, top, left, bottom - top), dim);
        p.fillRect(QRect(right, top, w - right, bottom - top), dim);
    }

    // Turned on only now: the dimming needs hard edges, the handles and the badge need smooth
    // ones.
    p.setRenderHint(QPainter::Antialiasing);

    if (!hole)
        return;
    const double border = QuorScreenshotTheme::selectionBorderWidth;
    p.setPen(QPen(QuorScreenshotTheme::brandBlue, border));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its line, so the rect is drawn in by half the width and the whole border
    // lies inside the selection.
    p.drawRect(hole->adjusted(border / 2, border / 2, -border / 2, -border / 2));
    if (selection) {
        const double d = QuorScreenshotTheme::handleDiameter;
        p.setPen(Qt::NoPen);
        for (auto h : InlineAreaResizeHandles::all) {
            const QPointF c = InlineAreaResizeHandles::position(h, *hole);
            p.setBrush(Qt::white);
            // A white disc 3 points wider lies under the blue one and leaves a ring of 1.5 points,
            // which sets the handle off from any picture.
            p.drawEllipse(c, (d + 3) / 2, (d + 3) / 2);
            p.setBrush(QuorScreenshotTheme::brandBlue);
            p.drawEllipse(c, d / 2, d / 2);
        }
        if (m_badgeFrame) {
            const QRectF badge = *m_badgeFrame;
            QPainterPath path;
            path.addRoundedRect(badge, QuorScreenshotTheme::badgeCornerRadius,
                                QuorScreenshotTheme::badgeCornerRadius);
            p.fillPath(path, QuorScreenshotTheme::panelBackground(m_scheme));
            p.strokePath(path, QPen(QuorScreenshotTheme::panelBorder(m_scheme), 1));
            p.setPen(QuorScreenshotTheme::icon(m_scheme));
            p.setFont(QuorScreenshotTheme::badgeFont());
            p.drawText(badge, Qt::AlignCenter, QuorScreenshotTheme::badgeText(hole->width(), hole->height()));
        }
    }
    // Set only while the selection is being moved. The wide dark stroke under the thin white one
    // keeps the cross visible on light and dark pictures alike.
    if (m_movingCursorPoint) {
        const QPointF c = *m_movingCursorPoint;
        constexpr double L = 10;
        QPainterPath cross;
        cross.moveTo(c.x(), c.y() - L);
        cross.lineTo(c.x(), c.y() + L);
        cross.moveTo(c.x() - L, c.y());
        cross.lineTo(c.x() + L, c.y());
        p.strokePath(cross, QPen(QColor(0, 0, 0, 128), 4));
        p.strokePath(cross, QPen(Qt::white, 1.5));
    }
}

std::optional<AnnotationToolType>
InlineAreaAnnotateRootView::propertiesAnchorTool(const AnnotateState& state,
                                                 AnnotateQuorPropertiesKind kind) {
    // The chosen tool wins if it has this kind of properties and a place in the deck. Otherwise
    // the bar is there because of a selected annotation, and the tool is derived from the kind.
    const AnnotationToolType selected = state.toolStyle().selectedTool();
    if (quorPropertiesKind(selected) == kind && InlineAreaToolbarItems::isDeckTool(selected))
        return selected;
    switch (kind) {
    case AnnotateQuorPropertiesKind::shape: {
        const auto targets = state.quickPropertiesSelectionTargets();
        if (targets.isEmpty())
            return std::nullopt;
        // Several tools share the shape kind, so the first selected annotation decides. A filled
        // rectangle is anchored at the rectangle tool.
        const AnnotationToolType tool = targets.front().type.toolType();
        return tool == AnnotationToolType::filledRectangle ? AnnotationToolType::rectangle : tool;
    }
    case AnnotateQuorPropertiesKind::text:
        return AnnotationToolType::text;
    case AnnotateQuorPropertiesKind::tag:
        return AnnotationToolType::tag;
    case AnnotateQuorPropertiesKind::mosaic:
        return AnnotationToolType::blur;
    case AnnotateQuorPropertiesKind::highlight:
        return AnnotationToolType::highlighter;
    case AnnotateQuorPropertiesKind::watermark:
        return AnnotationToolType::watermark;
    }
    return std::nullopt;
}

// Empty unless annotating with a selection. The hit square may be larger than the painted dot, and
// where squares overlap on a small selection the first handle in the list wins.
std::optional<InlineAreaResizeHandle> InlineAreaAnnotateRootView::handleAt(QPointF viewPoint) const {
    const auto selection = activeSelection();
    if (m_session.phase() != InlineAreaAnnotatePhase::annotating || !selection)
        return std::nullopt;
    const QRectF local = rectInViewport(*selection);
    const double half = QuorScreenshotTheme::handleHitSize / 2;
    for (auto h : InlineAreaResizeHandles::all) {
        const QPointF c = InlineAreaResizeHandles::position(h, local);
        if (QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half).contains(viewPoint))
            return h;
    }
    return std::nullopt;
}

// Qt rounds the position it hands a child widget to whole points, which on a scaled display is
// not the pixel under the pointer: the window's own position is. The window that took the press
// keeps the moves, also over another monitor, in its own points: there the root pixel, this
// window's pixels reaching there, says where the pointer is (Qt's global position is rounded too).
QPointF InlineAreaAnnotateRootView::desktopPointOf(const QSinglePointEvent& event) const {
    // The server's own root position of the event says it without either rounding.
    if (const auto pixel = WindowSystem::pointerRootPixel(event, this))
        return m_session.desktopPointOfRootPixel(*pixel);
    const QWidget* top = window();
    const QPointF inWindow = event.scenePosition();
    // Inside the window plain points are enough. Outside it, the root pixel is worked out: a
    // window starting at (1920, 0) with ratio 1.5 and a pointer at (2000, 100) in it give the
    // pixel (4920, 150).
    if (QRectF(QPointF(0, 0), QSizeF(top->size())).contains(inWindow))
        return desktopPoint(inWindow - QPointF(mapTo(top, QPoint(0, 0))));
    // The overlay starts at its monitor's first pixel, where points and pixels meet.
    return m_session.desktopPointOfRootPixel(QPointF(top->geometry().topLeft()) +
                                             inWindow * top->devicePixelRatioF());
}

void InlineAreaAnnotateRootView::mousePressEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    if (e->button() == Qt::RightButton) {
        m_session.handleRightMouseDown();
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    if (m_session.phase() == InlineAreaAnnotatePhase::annotating) {
        if (const auto h = handleAt(p)) {
            // These three are set together and describe the resize until the release. The start
            // rect stays fixed, so each move is reckoned from it and rounding does not add up.
            m_activeResizeHandle = h;
            m_resizePressGlobal = e->globalPosition();
            m_resizingStartRect = activeSelection();
        }
        return;
    }
    // Kept in this view's coordinates but taken from the exact desktop position: with the display
    // at (1920, 0), the desktop point (2000, 100) is stored as (80, 100). Having a value means a
    // left press is under way before annotating.
    m_pressPoint = desktopPointOf(*e) - m_display.localFrame.topLeft();
}

void InlineAreaAnnotateRootView::mouseMoveEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    if (m_resizePressGlobal && m_activeResizeHandle && m_resizingStartRect) {
        const QPointF t = e->globalPosition() - *m_resizePressGlobal;
        // Tiny movement does not start a resize, so a mere click on a handle leaves the selection
        // alone: (0.6, 0.6) is about 0.85 long and ignored. Once a preview exists, the pointer may
        // come back to its start and is still followed.
        if (std::hypot(t.x(), t.y()) < 1 && !m_resizePreviewRect)
            return;
        m_movingPreviewRect.reset();
        // The offset is the total since the press: moves reaching 5 and then 12 points give the
        // start rect changed by 12, not by 17.
        m_resizePreviewRect = InlineAreaResizeHandles::resizedSelectionRect(
            *m_resizingStartRect, *m_activeResizeHandle, t, m_session.desktopFrameRect().size());
        relayout();
        return;
    }
    if (m_session.phase() == InlineAreaAnnotatePhase::annotating) {
        const auto h = handleAt(p);
        setCursor(h ? InlineAreaResizeHandles::cursor(*h) : Qt::ArrowCursor);
        return;
    }
    if (!m_pressPoint) {
        // No button is down, so this only moves the pointer the session follows for highlight and
        // loupe.
        m_session.updatePointer(desktopPointOf(*e));
        return;
    }
    const QPointF t = p - *m_pressPoint;
    if (m_session.isDraggingSelection())
        m_session.updateSelection(desktopPointOf(*e));
    else if (std::hypot(t.x(), t.y()) >= clickDragThreshold) {
        // The selection starts at the press, not where the threshold was crossed, so the corner
        // lies where the user put it. The current point follows at once, so the first distance is
        // not lost.
        m_session.beginSelection(desktopPoint(*m_pressPoint));
        m_session.updateSelection(desktopPointOf(*e));
    } else {
        // Still short of a drag, this may yet be a click, so the hover target stays up to date for
        // the release.
        m_session.updatePointer(desktopPointOf(*e));
    }
    update();
}

void InlineAreaAnnotateRootView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    if (m_resizePressGlobal && m_activeResizeHandle) {
        const QRectF start = m_resizingStartRect.value_or(m_session.selectionRect().value_or(QRectF()));
        const QRectF result = InlineAreaResizeHandles::resizedSelectionRect(
            start, *m_activeResizeHandle, e->globalPosition() - *m_resizePressGlobal,
            m_session.desktopFrameRect().size());
        // Read before the preview is cleared; without a preview the press was only a click and the
        // session is not told of a resize.
        const bool moved = m_resizePreviewRect.has_value();
        // The drag state goes before the session is called, because its change signal runs
        // relayout, which would otherwise still use the preview through activeSelection.
        m_resizePreviewRect.reset();
        m_resizingStartRect.reset();
        m_activeResizeHandle.reset();
        m_resizePressGlobal.reset();
        if (moved)
            m_session.resizeSelection(result, start);
        relayout();
        return;
    }
    if (!m_pressPoint)
        return;
    const QPointF press = *m_pressPoint;
    // Cleared first, so the press is over on each of the ways out below.
    m_pressPoint.reset();
    // The phase may have changed while the button was down; the release then must not pick another
    // area.
    if (m_session.phase() == InlineAreaAnnotatePhase::annotating)
        return;
    if (m_session.isDraggingSelection()) {
        m_session.endSelection(desktopPointOf(*e));
        return;
    }
    const QPointF t = e->position() - press;
    // Only a press and release close together count as a click and take the hovered target.
    if (std::hypot(t.x(), t.y()) < clickDragThreshold)
        m_session.selectHoveredTarget();
}

void InlineAreaAnnotateRootView::leaveEvent(QEvent*) {
    // Passing the frame tells the session which display was left. While annotating, the pointer is
    // not tracked this way.
    if (m_session.phase() != InlineAreaAnnotatePhase::annotating)
        m_session.pointerExited(m_display.localFrame);
}

void InlineAreaAnnotateRootView::moveChanged(QPointF translation, QPointF viewLocation) {
    if (m_activeResizeHandle)
        return;
    // The rect is captured on the first call only, since the translation is the total since the
    // press. Adding it to the moving preview would count earlier steps again.
    if (!m_movingStartRect)
        m_movingStartRect = m_session.selectionRect();
    if (!m_movingStartRect)
        return;
    m_movingCursorPoint = viewLocation;
    // Clamped on each step, so the preview shows the very place the release will commit for the
    // same offset.
    m_movingPreviewRect = m_session.clampedSelectionPreview(m_movingStartRect->translated(translation));
    setCursor(Qt::BlankCursor); // the crosshair stands in for it
    relayout();
}

void InlineAreaAnnotateRootView::moveEnded(QPointF translation) {
    const auto start = m_movingStartRect ? m_movingStartRect : m_session.selectionRect();
    // Preview and crosshair go first, so that the relayout set off by moveSelection shows the
    // session's new rect.
    m_movingPreviewRect.reset();
    m_movingStartRect.reset();
    m_movingCursorPoint.reset();
    if (start)
        m_session.moveSelection(m_session.clampedSelectionPreview(start->translated(translation)), true);
    setCursor(Qt::OpenHandCursor);
    relayout();
}

bool InlineAreaAnnotateRootView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_spaceMoveArea) {
        const auto type = event->type();
        // Other events, such as paints and cursor changes, go on to the widget itself.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
            type != QEvent::MouseButtonRelease)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        switch (type) {
        case QEvent::MouseButtonPress:
            if (e->button() == Qt::LeftButton)
                m_movePressGlobal = e->globalPosition();
            // Swallowed for other buttons too, so no press on this area gets through to the view
            // behind it.
            return true;
        case QEvent::MouseMove:
            if (m_movePressGlobal) {
                const QPointF t = e->globalPosition() - *m_movePressGlobal;
                // The minimum distance only guards the start: once a preview exists, small offsets
                // count as well, so the selection can be brought back to where it was.
                if (m_movingPreviewRect || std::hypot(t.x(), t.y()) >= InlineAreaDragger::minimumDragDistance)
                    moveChanged(t, mapFrom(m_spaceMoveArea, e->position().toPoint()));
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (m_movePressGlobal) {
                const QPointF t = e->globalPosition() - *m_movePressGlobal;
                m_movePressGlobal.reset();
                // A press that never became a drag leaves no preview, and the selection stays
                // where it is.
                if (m_movingPreviewRect)
                    moveEnded(t);
            }
            return true;
        default:
            return false;
        }
    }
    if (watched == m_canvas && event->type() == QEvent::MouseButtonPress) {
        // A right click on an empty drawing goes back to selecting; with annotations the canvas has it.
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton && m_session.state().document().annotations().isEmpty()) {
            m_session.handleRightMouseDown();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
