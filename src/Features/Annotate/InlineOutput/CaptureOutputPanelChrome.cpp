/*
 * Paints a rounded card behind a title row and one replaceable content widget. The title row is
 * built once in the constructor, and setContent swaps only what lies beneath it. The close button
 * closes the window the card sits in rather than the card, so that window's own close handling
 * runs. Colours follow the scheme given at construction.
 */
#include "CaptureOutputPanelChrome.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The "xmark" close control; its whole 24 x 24 square takes the click.
class CloseButton : public QAbstractButton {
public:
    CloseButton(ColorScheme scheme, QWidget* parent) : QAbstractButton(parent), m_scheme(scheme) {
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
        // Neither a click nor Tab moves the focus here, so the keyboard stays with the content.
        setFocusPolicy(Qt::NoFocus);
        setToolTip(L10n::Common::close());
        setAccessibleName(L10n::Common::close());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const double side = SymbolImage::sideForFontSize(12);
        // Centres the symbol in the square: a side of 14, for instance, would start at (24 - 14) /
        // 2 = 5.
        const QRectF r((width() - side) / 2, (height() - side) / 2, side, side);
        SymbolImage::paint(p, r, u"xmark", QuorScreenshotTheme::secondaryText(m_scheme));
    }

private:
    ColorScheme m_scheme;
};

} // namespace

CaptureOutputPanelChrome::CaptureOutputPanelChrome(const QString& title, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), m_scheme(scheme) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(14, 14, 14, 14);
    m_layout->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title = new QLabel(title, this);
    m_title->setFont(Typography::systemFont(14, QFont::DemiBold));
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, QuorScreenshotTheme::icon(scheme));
    m_title->setPalette(pal);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    m_close = new CloseButton(scheme, this);
    // The window is looked up at click time, because the card may be placed in its window after it
    // is constructed.
    connect(m_close, &QAbstractButton::clicked, this, [this] { window()->close(); });
    titleRow->addWidget(m_close);
    m_layout->addLayout(titleRow);
}

// Null is allowed and leaves just the title row. The old content is deleted later rather than at
// once, so a handler running inside it can still call this.
void CaptureOutputPanelChrome::setContent(QWidget* content) {
    if (m_content) {
        // Out of the tree at once: lookups and layouts see only the new content.
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = content;
    if (!content)
        return;
    // Adding it to the layout also makes the card its parent; the stretch of 1 gives it the height
    // left under the title row.
    m_layout->addWidget(content, 1);
    // The layout would show it only on the next turn of the event loop: until then its buttons
    // count as hidden and Return would find no default action.
    if (isVisible())
        content->show();
}

QString CaptureOutputPanelChrome::title() const {
    return m_title->text();
}

void CaptureOutputPanelChrome::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), QuorScreenshotTheme::panelCornerRadius,
                        QuorScreenshotTheme::panelCornerRadius);
    p.fillPath(card, QuorScreenshotTheme::panelBackground(m_scheme));
    // Stroked inside its edge.
    QPainterPath border;
    // A 1 point pen is centred on its path, so a path inset by 0.5 covers 0 to 1 from the edge and
    // nothing is clipped. The radius shrinks by the same 0.5 to keep the curve parallel to the
    // card's.
    border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                          QuorScreenshotTheme::panelCornerRadius - 0.5,
                          QuorScreenshotTheme::panelCornerRadius - 0.5);
    p.setPen(QPen(QuorScreenshotTheme::panelBorder(m_scheme), 1));
    p.drawPath(border);
}
