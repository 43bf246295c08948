/*
 * Draws one upload as a rounded card: a preview on top, then a title and a line with age, size and
 * a mark for an expired or unusable link. Pointer events boil down to one hovering flag, which
 * sets the target of one animated amount; a change of that amount runs applyHover, which passes it
 * to the buttons and the preview and repaints the card and its shadow. Clicks end in the owner's
 * callbacks. heightFor, layoutChildren and paintEvent share insets and the 1.6 preview ratio, so
 * they must change together.
 */
#include "CloudUploadExpandedCardView.h"

#include "CloudUploadRecordDisplay.h"
#include "Features/History/HistoryPalette.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesCloudHistory.h"
#include "Shared/Models/AnimatedAmount.h"
#include "Shared/Services/WebLinkOpener.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>

using HistoryPalette::black;
using HistoryPalette::mix;
using HistoryPalette::white;

namespace {

constexpr int inset = 10;
constexpr int titleLine = 14;
constexpr int metaLine = 13;

// A round hover button: a symbol on a frosted circle, fading with the hover.
class CardActionButton : public QAbstractButton {
public:
    CardActionButton(const QString& name, QWidget* parent) : QAbstractButton(parent) {
        setAccessibleName(name);
        setToolTip(name);
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    void setLook(const QString& symbol, const QColor& tint, bool dark) {
        m_symbol = symbol;
        m_tint = tint;
        m_dark = dark;
        update();
    }
    void setReveal(double reveal) {
        if (reveal == m_reveal)
            return;
        m_reveal = reveal;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The clamp keeps the opacity in range, and a disabled button is dimmed on top of the
        // fade: half revealed and disabled gives 0.5 * 0.45 = 0.225.
        p.setOpacity(std::clamp(m_reveal, 0.0, 1.0) * (isEnabled() ? 1.0 : 0.45));
        p.setPen(QPen(m_dark ? white(0.1) : white(0.55), 1));
        p.setBrush(m_dark ? QColor(58, 58, 62, 225) : QColor(120, 120, 128, 200));
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        SymbolImage::paint(p, QRectF(8, 8, 14, 14), m_symbol, m_tint);
    }

private:
    QString m_symbol;
    QColor m_tint = Qt::white;
    bool m_dark = false;
    double m_reveal = 1;
};

QColor red() {
    return QColor(255, 69, 58);
}
QColor green() {
    return QColor(48, 209, 88);
}

} // namespace

CloudUploadExpandedCardView::CloudUploadExpandedCardView(CloudUploadRecord record,
                                                         CloudUploadPreview::Clock now, QString languageTag,
                                                         Actions actions, QWidget* parent)
    : QWidget(parent), m_record(std::move(record)), m_now(std::move(now)),
      m_languageTag(std::move(languageTag)), m_actions(std::move(actions)),
      m_hover(new AnimatedAmount(AnimatedAmount::easeOut(hoverSeconds), 0, this)) {
    // Filled in before the preview is built, since the preview gets this clock too and paintEvent
    // calls it unchecked.
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTimeUtc(); };
    setObjectName(QStringLiteral("cloudUploadCard"));
    setAccessibleName(m_record.fileName);
    if (!WebLinkOpener::isOpenable(m_record.publicURL))
        setAccessibleDescription(L10n::PreferencesCloudHistory::linkUnavailable());
    // The pointer counts only inside the rounded shape.
    setMouseTracking(true);
    connect(m_hover, &AnimatedAmount::changed, this, &CloudUploadExpandedCardView::applyHover);
    m_preview = new CloudUploadPreview(m_record, m_now, m_actions.loadRemote, this);
    // With the attribute on, Qt would pass the pointer by the preview and its children, and the
    // three buttons inside it would get no clicks.
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* copy = new CardActionButton(L10n::PreferencesCloudHistory::copyLink(), m_preview);
    auto* open = new CardActionButton(L10n::PreferencesCloudHistory::openLink(), m_preview);
    auto* remove = new CardActionButton(L10n::Common::deleteAction(), m_preview);
    m_copy = copy;
    m_open = open;
    m_delete = remove;
    connect(copy, &QAbstractButton::clicked, this, &CloudUploadExpandedCardView::copyLink);
    connect(open, &QAbstractButton::clicked, this, &CloudUploadExpandedCardView::openLink);
    connect(remove, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onDelete)
            m_actions.onDelete();
    });
    for (QAbstractButton* b : {m_copy, m_open, m_delete})
        b->hide();
    restyleButtons();
}

int CloudUploadExpandedCardView::heightFor(int width) {
    const double preview = (width - 2 * inset) / 1.6;
    return int(std::ceil(inset + preview + 8 + titleLine + 6 + metaLine + inset));
}

QRectF CloudUploadExpandedCardView::cardRect() const {
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

double CloudUploadExpandedCardView::hoverAmount() const {
    return m_hover->value();
}

// Scales about the card's centre, so it grows evenly: Qt applies the last added step first, moving
// the centre to the origin, scaling, and moving back. Fully hovered, a 238 wide card gains 238 *
// 0.005 = 1.19, about 0.6 a side, which fits the margin of 1.
QTransform CloudUploadExpandedCardView::lift() const {
    const double scale = 1 + (hoveredScale - 1) * hoverAmount();
    const QPointF centre = cardRect().center();
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.scale(scale, scale);
    t.translate(-centre.x(), -centre.y());
    return t;
}

// Tests the shape at rest, not the lifted one, so the hover area stays put while the card eases. A
// point in a cut-off corner is outside, though still inside the widget.
bool CloudUploadExpandedCardView::insideShape(const QPointF& point) const {
    QPainterPath shape;
    shape.addRoundedRect(cardRect(), 20, 20);
    return shape.contains(point);
}

QRect CloudUploadExpandedCardView::shadowBounds() const {
    // The widest shadow: 12 of blur, half of it spread, 7 down.
    return geometry().adjusted(-8, -8, 8, 16);
}

// Painted in the parent's coordinates: the lifted rect is moved by the widget's position, so the
// shadow grows with the card. Blur goes from 8 to 12 and the drop from 5 to 7 as the hover goes
// from 0 to 1.
void CloudUploadExpandedCardView::paintShadow(QPainter& p) const {
    const double h = std::clamp(hoverAmount(), 0.0, 1.0);
    const QRectF frame = lift().mapRect(cardRect()).translated(QPointF(pos()));
    HistoryPalette::paintSoftShadow(p, frame, 20, m_dark ? black(0.18) : black(0.08), 8 + 4 * h, 5 + 2 * h);
}

void CloudUploadExpandedCardView::setDeleting(bool deleting) {
    m_deleting = deleting;
    restyleButtons();
}

void CloudUploadExpandedCardView::setAppearance(HistoryBackgroundStyle style, bool dark) {
    m_style = style;
    m_dark = dark;
    m_preview->setDark(dark);
    restyleButtons();
    update();
    // The shadow is drawn by the parent, so the card's own update does not repaint it.
    if (parentWidget())
        parentWidget()->update(shadowBounds());
}

void CloudUploadExpandedCardView::setHovering(bool hovering) {
    if (m_hovering == hovering)
        return;
    // Set before the target: applyHover reads the flag when the amount changes, to decide whether
    // the buttons show.
    m_hovering = hovering;
    // A card not on screen jumps straight to its end state, as does one whose owner asks for
    // reduced motion.
    const bool animated = isVisible() && !(m_actions.reducesMotion && m_actions.reducesMotion());
    m_hover->setTarget(hovering ? 1 : 0, animated);
}

void CloudUploadExpandedCardView::applyHover() {
    const double h = hoverAmount();
    // The buttons stay while they fade out, and only then leave the accessibility tree.
    for (QAbstractButton* b : {m_copy, m_open, m_delete}) {
        static_cast<CardActionButton*>(b)->setReveal(h);
        // At the start of a hover the amount is still 0 and the flag alone shows the buttons; at
        // the end the flag is already off and the amount keeps them until it is 0.
        b->setVisible(m_hovering || h > 0);
    }
    // The card's lift, seen from inside the preview.
    const QPointF at = m_preview->pos();
    // Qt multiplies left to right: a point goes from the preview's coordinates to the card's, is
    // lifted there, and goes back. The preview thus grows about the card's centre, in step with
    // the frame.
    m_preview->setHoverLook(h, QTransform::fromTranslate(at.x(), at.y()) * lift() *
                                   QTransform::fromTranslate(-at.x(), -at.y()));
    update();
    if (parentWidget())
        parentWidget()->update(shadowBounds());
}

void CloudUploadExpandedCardView::restyleButtons() {
    const bool web = WebLinkOpener::isOpenable(m_record.publicURL);
    static_cast<CardActionButton*>(m_copy)->setLook(m_copied ? QStringLiteral("checkmark")
                                                             : QStringLiteral("doc.on.doc"),
                                                    m_copied ? green() : QColor(Qt::white), m_dark);
    static_cast<CardActionButton*>(m_open)->setLook(QStringLiteral("safari"), Qt::white, m_dark);
    static_cast<CardActionButton*>(m_delete)->setLook(QStringLiteral("trash"), red(), m_dark);
    m_copy->setEnabled(!m_deleting);
    m_open->setEnabled(!m_deleting && web);
    m_delete->setEnabled(!m_deleting);
}

void CloudUploadExpandedCardView::copyLink() {
    // Fully encoded, so a space in the address is copied as %20 and the text stays one unbroken
    // link.
    if (m_actions.copyText)
        m_actions.copyText(m_record.publicURL.toString(QUrl::FullyEncoded));
    m_copied = true;
    restyleButtons();
    // Each copy waits on its own; the first wait to end clears the mark.
    QTimer::singleShot(1500, this, [this] {
        m_copied = false;
        restyleButtons();
    });
}

void CloudUploadExpandedCardView::openLink() {
    // Checked here as well as on the button, since a double click gets here without it.
    if (!WebLinkOpener::isOpenable(m_record.publicURL))
        return;
    if (m_actions.openURL)
        m_actions.openURL(m_record.publicURL);
}

// The preview widget reaches CloudUploadPreview::margin past its picture on each side, so it is
// placed that much further out, and the buttons, which live in its coordinates, start that much
// in. A 240 wide widget gives a picture 218 by 136.
void CloudUploadExpandedCardView::layoutChildren() {
    const int pw = width() - 2 * (margin + inset);
    const int ph = int(std::lround(pw / 1.6));
    const int pm = CloudUploadPreview::margin;
    m_preview->setGeometry(margin + inset - pm, margin + inset - pm, pw + 2 * pm, ph + 2 * pm);
    const int row = 3 * 30 + 2 * 12;
    int x = pm + (pw - row) / 2;
    for (QAbstractButton* b : {m_copy, m_open, m_delete}) {
        b->move(x, pm + (ph - 30) / 2);
        x += 30 + 12;
    }
    // The lift depends on the card's centre and the preview's place, both of which may have moved.
    applyHover();
}

void CloudUploadExpandedCardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void CloudUploadExpandedCardView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Entering through a cut-off corner is no hover yet; mouseMoveEvent turns it on once the
    // pointer is inside the shape.
    setHovering(insideShape(event->position()));
}

void CloudUploadExpandedCardView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    setHovering(insideShape(event->position()));
}

void CloudUploadExpandedCardView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void CloudUploadExpandedCardView::mousePressEvent(QMouseEvent* event) {
    // Taken here, so that a press on a card is no drag of the window behind it.
    event->accept();
}

void CloudUploadExpandedCardView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (insideShape(event->position()))
        openLink();
}

void CloudUploadExpandedCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(lift());
    const QRectF frame = cardRect();
    QPainterPath shape;
    shape.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    const bool solid = m_style == HistoryBackgroundStyle::solid;
    p.fillPath(shape, m_dark ? white(solid ? 0.08 : 0.07) : white(solid ? 0.92 : 0.7));
    const double h = std::clamp(hoverAmount(), 0.0, 1.0);
    p.setPen(QPen(mix(m_dark ? white(0.06) : white(0.55), m_dark ? white(0.16) : black(0.08), h), 1));
    p.drawPath(shape);

    // Read now, so that an age and an expiry passed since the list was built show.
    const QDateTime now = m_now();
    // QRect's bottom is the last row inside it, hence the + 1. Taking off the preview's margin
    // gives the picture's lower edge, and 8 is the gap that heightFor counts.
    const QRectF block(frame.left() + inset,
                       m_preview->geometry().bottom() + 1 - CloudUploadPreview::margin + 8,
                       frame.width() - 2 * inset, titleLine);
    const QFont titleFont = HistoryPalette::font(11, QFont::DemiBold);
    p.setFont(titleFont);
    p.setPen(m_dark ? white(0.92) : black(0.85));
    p.drawText(block, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(CloudUploadRecordDisplay::title(m_record), Qt::ElideMiddle,
                                                   block.width()));

    const QColor secondary = m_dark ? white(0.55) : black(0.5);
    const QFont metaFont = HistoryPalette::font(9.5, QFont::Medium);
    const QFontMetricsF metrics(metaFont);
    p.setFont(metaFont);
    p.setPen(secondary);
    QRectF meta(block.left(), block.bottom() + 6, block.width(), metaLine);
    const QString age = CloudUploadRecordDisplay::relativeUploadTime(m_record, now, m_languageTag);
    p.drawText(meta, Qt::AlignLeft | Qt::AlignVCenter, age);
    double x = meta.left() + metrics.horizontalAdvance(age) + 6;
    QColor dot = secondary;
    dot.setAlphaF(dot.alphaF() * 0.38f);
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(QRectF(x, meta.center().y() - 1.5, 3, 3));
    x += 3 + 6;
    p.setPen(secondary);
    const QString size = CloudUploadRecordDisplay::formattedFileSize(m_record);
    p.drawText(QRectF(x, meta.top(), meta.right() - x, metaLine), Qt::AlignLeft | Qt::AlignVCenter, size);
    // An unopenable link wins over expiry, so at most one mark is shown. It is right-aligned in
    // the same row as age and size.
    QString trailing;
    QColor trailingColor = QColor(255, 149, 0);
    if (!WebLinkOpener::isOpenable(m_record.publicURL)) {
        trailing = L10n::PreferencesCloudHistory::linkUnavailable();
        trailingColor = secondary;
    } else if (m_record.isExpired(now)) {
        trailing = L10n::PreferencesCloudHistory::expired();
    }
    if (!trailing.isEmpty()) {
        const QFont bold = HistoryPalette::font(9.5, QFont::DemiBold);
        p.setFont(bold);
        p.setPen(trailingColor);
        p.drawText(meta, Qt::AlignRight | Qt::AlignVCenter, trailing);
    }
}
