/*
 * Builds and paints the card of one permission and swaps its trailing widgets when the status
 * changes. The constructor lays out the tile, title line and description, then calls
 * rebuildTrailing, which setStatus runs again for each status that differs from the last. Badge,
 * button and warning mark are thrown away and made anew from m_status rather than updated. The
 * warning mark lies outside the layout, so it is placed by hand after a rebuild and after each
 * resize.
 */
#include "PermissionRow.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/PermissionRow.h"
#include "SymbolTile.h"
#include "TolvButton.h"
#include "ToneLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace TD = TolvDesignSystem;

namespace {

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

// A text on a small rounded fill: the Required / Optional tag and the Granted badge.
class PermissionPill : public QWidget {
public:
    // The fixed size policy makes the layout take sizeHint as it stands, so sizeHint and
    // paintEvent must agree on the insets and on the room for the symbol. An empty symbol means
    // text alone.
    PermissionPill(QString text, QString symbol, const QFont& font, QMargins insets, double radius,
                   QColor fill, QColor ink, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_symbol(std::move(symbol)), m_font(font),
          m_insets(insets), m_radius(radius), m_fill(fill), m_ink(ink) {
        setAccessibleName(m_text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(m_font);
        // A symbol of 16 and a gap of 4 make 20, the same 20 by which paintEvent moves the text. A
        // text 50 wide with insets of 8 left and right gives 50 + 20 + 16 = 86.
        const int symbol = m_symbol.isEmpty() ? 0 : 16 + 4;
        return QSize(fm.horizontalAdvance(m_text) + symbol + m_insets.left() + m_insets.right(),
                     std::max(fm.height(), m_symbol.isEmpty() ? 0 : 16) + m_insets.top() + m_insets.bottom());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        QRectF inner = QRectF(rect()).marginsRemoved(m_insets);
        if (!m_symbol.isEmpty()) {
            SymbolImage::paint(p, QRectF(inner.left(), inner.center().y() - 8, 16, 16), m_symbol, m_ink);
            inner.setLeft(inner.left() + 20);
        }
        p.setFont(m_font);
        p.setPen(m_ink);
        p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_text;
    QString m_symbol;
    QFont m_font;
    QMargins m_insets;
    double m_radius;
    QColor m_fill;
    QColor m_ink;
};

// The warning mark on a blocked row's tile; its label is only its tooltip and accessible name.
class BlockedBadge : public QWidget {
public:
    BlockedBadge(const QString& label, QWidget* parent) : QWidget(parent) {
        setToolTip(label);
        setAccessibleName(label);
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The disc has the card's fill, which sets the mark apart from the tile it overlaps.
        p.setBrush(TD::Colors::cardFill(TD::currentScheme()));
        p.drawEllipse(QRectF(rect()));
        SymbolImage::paint(p, QRectF(rect()).adjusted(3, 3, -3, -3), u"exclamationmark.triangle.fill",
                           TD::Colors::orange());
    }
};

} // namespace

// The localization controller is kept by reference because rebuildTrailing asks it for the badge's
// word on later status changes, so it has to outlive the row. onGrant may be empty; the click
// handler tests it.
PermissionRow::PermissionRow(QString icon, const QString& title, const QString& description,
                             PermissionRowStatus status, bool isRequired, std::function<void()> onGrant,
                             const OnboardingLocalizationController& localization, QWidget* parent)
    : QWidget(parent), m_localization(localization), m_status(std::move(status)),
      m_onGrant(std::move(onGrant)) {
    const ColorScheme scheme = TD::currentScheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    m_tile = new SymbolTile(std::move(icon), 44, 10, 24, this);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    m_titleLine = titleLine;
    m_title =
        new ToneLabel(title, TD::Typography::systemFont(14, QFont::DemiBold), TD::Colors::primary, this);
    titleLine->addWidget(m_title, 0, Qt::AlignLeft);
    QFont tagFont = TD::Typography::systemFont(10);
    if (isRequired) {
        const QString text =
            m_localization.string(QStringLiteral("permission-row.required"), L10n::PermissionRow::required());
        m_tag = new PermissionPill(text, {}, tagFont, QMargins(6, 2, 6, 2), 4,
                                   withAlpha(TD::Colors::orange(), 0.3), TD::Colors::orange(), this);
    } else {
        const QString text =
            m_localization.string(QStringLiteral("permission-row.optional"), L10n::PermissionRow::optional());
        m_tag =
            new PermissionPill(text, {}, tagFont, QMargins(6, 2, 6, 2), 4,
                               TD::Colors::secondaryButtonFill(scheme), TD::Colors::tertiary(scheme), this);
    }
    titleLine->addWidget(m_tag, 0, Qt::AlignLeft | Qt::AlignVCenter);
    titleLine->addStretch();
    column->addLayout(titleLine);
    m_description = new ToneLabel(description, TD::Typography::systemFont(12), TD::Colors::tertiary, this);
    m_description->setWordWrap(true);
    column->addWidget(m_description);
    row->addLayout(column, 1);

    m_trailing = new QVBoxLayout;
    m_trailing->setSpacing(8);
    m_trailing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addLayout(m_trailing);
    // Needs m_tile and m_trailing, so it comes last. The tile has no final geometry yet;
    // resizeEvent puts the warning mark right once the row gets its size.
    rebuildTrailing();
}

void PermissionRow::setDescription(const QString& description) {
    m_description->setText(description);
}

void PermissionRow::setStatus(const PermissionRowStatus& status) {
    // An equal status keeps the present widgets, so repeated reads with the same answer do not
    // replace the button.
    if (status == m_status)
        return;
    m_status = status;
    rebuildTrailing();
}

// The three tests below are not exclusive: granted gives a badge alone, needsAction a button
// alone, and blocked a button together with the warning mark on the tile.
void PermissionRow::rebuildTrailing() {
    // Deleting a widget also takes it out of m_trailing. The pointers are reset because no status
    // fills all three again, and placeBlockedBadge tests its own for null.
    delete m_badge;
    m_badge = nullptr;
    delete m_button;
    m_button = nullptr;
    delete m_blockedBadge;
    m_blockedBadge = nullptr;

    if (m_status.kind == PermissionRowStatus::Kind::granted) {
        // A status made by available() is of kind granted but brings its own label, which replaces
        // the usual word.
        const QString text = !m_status.label.isEmpty()
                                 ? m_status.label
                                 : m_localization.string(QStringLiteral("permission-row.granted"),
                                                         L10n::PermissionRow::granted());
        m_badge = new PermissionPill(text, QStringLiteral("checkmark.circle.fill"),
                                     TD::Typography::systemFont(11), QMargins(8, 4, 8, 4), 6,
                                     withAlpha(TD::Colors::green(), 0.15), TD::Colors::green(), this);
        m_trailing->addWidget(m_badge, 0, Qt::AlignRight);
    }
    if (const auto title = m_status.actionTitle()) {
        m_button = new TolvButton(*title, TD::ButtonStyle::primary, this);
        m_button->setSmall(true);
        connect(m_button, &QAbstractButton::clicked, this, [this] {
            if (m_onGrant)
                m_onGrant();
        });
        m_trailing->addWidget(m_button, 0, Qt::AlignRight);
    }
    if (const auto label = m_status.blockedLabel()) {
        // On the tile's top-trailing corner, 5 to the right and 5 up.
        m_blockedBadge = new BlockedBadge(*label, this);
        // A child created after its parent is on screen stays hidden until shown. A layout does
        // that for the widgets it is given, but this one is in no layout.
        m_blockedBadge->show();
        placeBlockedBadge();
    }
}

void PermissionRow::placeBlockedBadge() {
    if (m_blockedBadge) {
        // topRight() is the tile's last pixel column. With that column at 59, the 16 wide mark
        // starts at 59 + 5 - 8 = 56, so its middle lies about 5 past the edge while its top is 5
        // above the tile.
        m_blockedBadge->move(m_tile->geometry().topRight() + QPoint(5 - m_blockedBadge->width() / 2, -5));
        m_blockedBadge->raise();
    }
}

void PermissionRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A long title (German, Russian) puts its tag on the next line rather than being cut.
    const QMargins margins = layout()->contentsMargins();
    const int spacing = static_cast<QBoxLayout*>(layout())->spacing();
    // The width left for the title line. A row 420 wide with a tile of 44 and a trailing side of
    // 90 leaves 420 - 32 - 44 - 32 - 90 = 222; a title of 150, the gap of 6 and a tag of 60 need
    // 216 and stay on one line, while a title of 160 needs 226 and sends the tag below.
    const int room = width() - margins.left() - margins.right() - m_tile->width() - 2 * spacing -
                     m_trailing->sizeHint().width();
    const int needed = m_title->sizeHint().width() + m_titleLine->spacing() + m_tag->sizeHint().width();
    const auto direction = needed > room ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_titleLine->direction() != direction)
        m_titleLine->setDirection(direction);
    // Applies the new geometry at once, since the mark is placed from the tile's position on the
    // next line.
    layout()->activate();
    placeBlockedBadge();
}

void PermissionRow::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = TD::currentScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the 1 wide outline on whole pixels and keeps it from being cut at
    // the widget's edge.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(TD::Colors::cardStroke(scheme), 1));
    p.setBrush(TD::Colors::cardFill(scheme));
    p.drawRoundedRect(card, 12, 12);
}
