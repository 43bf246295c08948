/*
 * Dims its parent and paints a progress card over it while the document exports, blocking input
 * beneath. The document's signals drive it: followDocument shows or hides the overlay, moves the
 * keyboard focus and runs the pulse timer, while progress and status changes repaint it. The
 * layout is worked out afresh from font metrics: cardHeight sizes the card, cardRect centres it,
 * and the bar, button and texts are placed inside, so all of them must use the same spacings.
 * Cancelling only emits cancelRequested; the overlay leaves when the document stops exporting.
 */
#include "ExportProgressOverlay.h"

#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "Shared/Styles/DesignTokens.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace {

constexpr double symbolFontSize = 32;
constexpr double stackSpacing = 16;
constexpr double barStackSpacing = 8;
constexpr int pulseIntervalMs = 50;
// A cycle takes 1600 / 50 = 32 ticks. Being a double, it keeps the step's fraction, 0.03125;
// dividing two integers would give 0 and the pulse would stand still.
constexpr double pulsePeriodMs = 1600;

QFont titleFont() {
    return Typography::systemFont(16, QFont::DemiBold);
}
QFont percentFont() {
    QFont f = Typography::systemFont(13, QFont::Medium);
    f.setStyleHint(QFont::Monospace);
    // With fixed-width digits the centred percentage shifts only when its number of digits
    // changes.
    f.setFamily(QStringLiteral("monospace"));
    return f;
}
QFont statusFont() {
    return Typography::systemFont(12);
}

} // namespace

ExportProgressOverlay::ExportProgressOverlay(VideoEditorState& state, QWidget* parent)
    : QWidget(parent), m_state(&state) {
    setAccessibleName(L10n::VideoEditor::exportingVideo());
    // The parent's pixels stay beneath, so the dimming in paintEvent has something to darken.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_cancel = new QPushButton(L10n::Common::cancel(), this);
    m_cancel->setObjectName(QStringLiteral("exportCancelButton"));
    // Lets Return press the focused button as Space does; outside a dialog this is off by default.
    m_cancel->setAutoDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &ExportProgressOverlay::cancelRequested);
    m_pulse = new QTimer(this);
    m_pulse->setInterval(pulseIntervalMs);
    connect(m_pulse, &QTimer::timeout, this, [this] {
        // Wrapping at 1 keeps the phase within one cycle however long the export runs.
        m_pulsePhase = std::fmod(m_pulsePhase + pulseIntervalMs / pulsePeriodMs, 1.0);
        update();
    });
    connect(&state, &VideoEditorState::isExportingChanged, this, &ExportProgressOverlay::followDocument);
    // Its progress is heard as its description, "42%", as it is shown.
    connect(&state, &VideoEditorState::exportProgressChanged, this, [this] {
        setAccessibleDescription(percentText(m_state ? m_state->exportProgress() : 0));
        update();
    });
    connect(&state, &VideoEditorState::exportStatusMessageChanged, this, [this] { update(); });
    // The overlay's geometry is set by hand, so it has to watch the parent to learn of a new size.
    if (parent)
        parent->installEventFilter(this);
    coverParent();
    // Catches an export that is already running. Otherwise the explicit hide() keeps the overlay
    // from appearing together with its parent.
    followDocument();
}

QString ExportProgressOverlay::percentText(float progress) {
    // Truncated, not rounded, so 0.426 reads 42% and 0.999 reads 99%: 100% appears only when the
    // progress reaches 1. A progress that is not finite reads 0%.
    const double percent = std::isfinite(progress) ? double(progress) * 100.0 : 0.0;
    return QStringLiteral("%1%").arg(qint64(std::trunc(percent)));
}

void ExportProgressOverlay::followDocument() {
    const bool exporting = m_state && m_state->isExporting();
    if (exporting) {
        if (isHidden())
            logInfo(DiagnosticLogCategory::editor, QStringLiteral("Export progress overlay shown"));
        coverParent();
        placeCancel();
        // Siblings created after the overlay would otherwise lie above it and take the mouse.
        raise();
        // Recorded only on the change from hidden to shown, and before the focus moves. A repeated
        // signal during an export would otherwise store the overlay's own button as the place to
        // return to.
        if (isHidden()) {
            // The window's own focus, which it keeps while a sheet or panel of it is active.
            m_focusBefore = window()->focusWidget();
        }
        show();
        // The keyboard stays with the overlay, so no shortcut of the window acts under it.
        if (!m_cancellable)
            setFocus(Qt::OtherFocusReason);
        else
            m_cancel->setFocus(Qt::OtherFocusReason);
        m_pulse->start();
    } else {
        // The pulse runs exactly while an export shows.
        if (m_pulse->isActive())
            logInfo(DiagnosticLogCategory::editor, QStringLiteral("Export progress overlay hidden"));
        m_pulse->stop();
        // Asked of the window: an export that ends while another window is active (the save panel
        // closing, an upload offer) leaves it on the hidden button all the same.
        const QWidget* focused = window()->focusWidget();
        // Asked before hide(), because hiding a widget can itself move the window's focus. If the
        // focus is already elsewhere, it is left there.
        const bool heldFocus = focused && (focused == this || isAncestorOf(focused));
        hide();
        // A hidden button keeps no keyboard: hand it back, or Tab would start from nowhere.
        if (heldFocus) {
            // The earlier widget may have gone or been hidden during the export; the parent then
            // takes the keyboard.
            if (m_focusBefore && m_focusBefore->isVisible())
                m_focusBefore->setFocus(Qt::OtherFocusReason);
            else if (QWidget* p = parentWidget())
                p->setFocus(Qt::OtherFocusReason);
        }
        // Forgotten here so that the next export records its own starting point.
        m_focusBefore = nullptr;
    }
}

void ExportProgressOverlay::coverParent() {
    if (QWidget* p = parentWidget())
        setGeometry(p->rect());
}

bool ExportProgressOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        coverParent();
        if (isVisible())
            raise();
    }
    // The base class returns false, so the parent still handles its own resize and show events.
    return QWidget::eventFilter(watched, event);
}

void ExportProgressOverlay::setCancellable(bool cancellable) {
    // The flag also decides the card's height and whether Escape and Tab have any effect.
    m_cancellable = cancellable;
    m_cancel->setVisible(cancellable);
    update();
}

void ExportProgressOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCancel();
}

void ExportProgressOverlay::placeCancel() {
    const QRectF card = cardRect();
    const QSize hint = m_cancel->sizeHint();
    // The button is a direct child, so the card's coordinates apply to it unchanged. Its lower
    // edge sits one padding above the card's, in the room cardHeight reserves for it.
    m_cancel->setGeometry(qRound(card.center().x() - hint.width() / 2.0),
                          qRound(card.bottom() - cardPadding - hint.height()), hint.width(), hint.height());
}

// Tab stays on the card's one button: nothing under the overlay takes the focus.
bool ExportProgressOverlay::focusNextPrevChild(bool) {
    // A Tab pressed on the button arrives here because Qt passes the request up to the parent
    // widget. Returning true reports it as handled, which ends the search for another widget.
    if (m_cancellable)
        m_cancel->setFocus(Qt::TabFocusReason);
    return true;
}

bool ExportProgressOverlay::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        // Escape also gets here from the focused button, which leaves the key unaccepted so that
        // it travels up to its parent.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && isVisible() && m_cancellable)
            Q_EMIT cancelRequested();
        event->accept();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyRelease:
    // Accepting the override makes Qt deliver the key as an ordinary press instead of firing a
    // matching shortcut; the KeyPress case then absorbs it.
    case QEvent::ShortcutOverride:
        // Nothing under the overlay is used while it shows; the events stop here.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

double ExportProgressOverlay::cardHeight() const {
    const double symbol = SymbolImage::sideForFontSize(symbolFontSize);
    const double title = QFontMetricsF(titleFont()).height();
    const double percent = QFontMetricsF(percentFont()).height();
    const double status = QFontMetricsF(statusFont()).height();
    // The terms follow the card from top to bottom, as paintEvent draws it. A part added there
    // needs its height and gap here too, or the card comes out too short. Without the button, its
    // gap goes as well.
    return 2 * cardPadding + symbol + stackSpacing + title + stackSpacing + barHeight + barStackSpacing +
           percent + stackSpacing + status +
           (!m_cancellable ? 0 : stackSpacing + m_cancel->sizeHint().height());
}

QRectF ExportProgressOverlay::cardRect() const {
    const double h = cardHeight();
    return QRectF((width() - cardWidth) / 2.0, (height() - h) / 2.0, cardWidth, h);
}

QRectF ExportProgressOverlay::barTrackRect() const {
    const QRectF card = cardRect();
    // Repeats the first terms of cardHeight: padding, symbol, gap, title, gap. A change above the
    // bar has to be made in both.
    const double top = card.top() + cardPadding + SymbolImage::sideForFontSize(symbolFontSize) +
                       stackSpacing + QFontMetricsF(titleFont()).height() + stackSpacing;
    return QRectF(card.left() + cardPadding, top, cardWidth - 2 * cardPadding, barHeight);
}

double ExportProgressOverlay::fillWidth() const {
    const double fraction = m_state ? double(m_state->exportProgress()) : 0.0;
    const double track = barTrackRect().width();
    // Clamping would not help here: a NaN passes through std::clamp unchanged and would reach the
    // painter as a width.
    if (!std::isfinite(fraction))
        return 0;
    // On a 200-point track, 0.5 gives 100, while 1.2 is held at 200 and a negative progress at 0.
    return std::clamp(track * fraction, 0.0, track);
}

void ExportProgressOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, qRound(255 * dimOpacity)));

    const QRectF card = cardRect();
    // The shadow: black at 30 % spread about 20 points, 10 points below the card.
    for (int i = 10; i >= 1; --i) {
        // Ten stacked layers imitate a blur, from 20 points beyond the card down to 2. Their alpha
        // rises from 1 for the outermost to 8 for the innermost, and the layers add up towards the
        // card's edge. The corner radius grows with each layer so the outlines stay parallel.
        const double grow = i * 2.0;
        QPainterPath shadow;
        shadow.addRoundedRect(card.adjusted(-grow, -grow, grow, grow).translated(0, 10), cardRadius + grow,
                              cardRadius + grow);
        p.fillPath(shadow, QColor(0, 0, 0, qRound(0.3 * 255 / 10.0 * (1.0 - (i - 1) / 10.0))));
    }
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, cardRadius, cardRadius);
    p.fillPath(cardPath, palette().color(QPalette::Window));

    const QColor accent = PlatformColors::accent(palette());
    // From here y walks down the card, each part moving it on by its own height and the gap below.
    double y = card.top() + cardPadding;
    const double symbol = SymbolImage::sideForFontSize(symbolFontSize);
    // The pulse: the symbol breathes between full and half strength.
    const double strength = 0.75 + 0.25 * std::cos(m_pulsePhase * 2 * M_PI);
    // At phase 0 the strength is 0.75 + 0.25 = 1, at a quarter cycle 0.75, and at half a cycle
    // 0.5, so the wrap from 1 back to 0 causes no jump.
    SymbolImage::paint(p, QRectF(card.center().x() - symbol / 2, y, symbol, symbol), u"film",
                       withOpacity(accent, strength));
    y += symbol + stackSpacing;

    const double contentLeft = card.left() + cardPadding;
    const double contentWidth = cardWidth - 2 * cardPadding;
    p.setFont(titleFont());
    p.setPen(PlatformColors::primary(palette()));
    const double titleHeight = QFontMetricsF(titleFont()).height();
    p.drawText(QRectF(contentLeft, y, contentWidth, titleHeight), Qt::AlignCenter,
               L10n::VideoEditor::exportingVideo());
    y += titleHeight + stackSpacing;

    const QRectF track = barTrackRect();
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, barHeight / 2, barHeight / 2);
    p.fillPath(trackPath, QColor(128, 128, 128, qRound(0.3 * 255)));
    if (const double fill = fillWidth(); fill > 0) {
        // The gradient spans the filled part rather than the whole track, so its lighter end stays
        // at the moving edge at any progress.
        QLinearGradient gradient(track.topLeft(), track.topLeft() + QPointF(fill, 0));
        gradient.setColorAt(0, accent);
        gradient.setColorAt(1, withOpacity(accent, 0.85));
        QPainterPath fillPath;
        fillPath.addRoundedRect(QRectF(track.topLeft(), QSizeF(fill, barHeight)), barHeight / 2,
                                barHeight / 2);
        p.fillPath(fillPath, gradient);
    }
    // Taken from the track itself, so the texts below follow the bar's real position. A QRectF's
    // bottom is top plus height, without the one-pixel offset of QRect.
    y = track.bottom() + barStackSpacing;

    const QColor secondary = PlatformColors::secondary(palette());
    p.setFont(percentFont());
    p.setPen(secondary);
    const double percentHeight = QFontMetricsF(percentFont()).height();
    p.drawText(QRectF(contentLeft, y, contentWidth, percentHeight), Qt::AlignCenter,
               percentText(m_state ? m_state->exportProgress() : 0.f));
    y += percentHeight + stackSpacing;

    p.setFont(statusFont());
    const double statusHeight = QFontMetricsF(statusFont()).height();
    const QString status = m_state ? m_state->exportStatusMessage() : QString();
    // A message wider than the card's content is cut with an ellipsis, so it cannot run over the
    // card's edges.
    p.drawText(QRectF(contentLeft, y, contentWidth, statusHeight), Qt::AlignCenter,
               QFontMetricsF(statusFont()).elidedText(status, Qt::ElideRight, contentWidth));
}
