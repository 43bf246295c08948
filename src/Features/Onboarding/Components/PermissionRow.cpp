#include "PermissionRow.h"

#include "Features/Onboarding/Components/OnboardingSymbolTile.h"
#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "Platform/Symbols/SymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using TolvDesignSystem::ColorToken;

namespace {

const QColor orange(255, 149, 0);
const QColor green(52, 199, 89);

class BlockedBadge : public QWidget {
public:
    BlockedBadge(ColorScheme scheme, QWidget* parent) : QWidget(parent), m_scheme(scheme) {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(TolvDesignSystem::surfaceBase(m_scheme));
        p.drawEllipse(QRectF(rect()));
        p.setBrush(TolvDesignSystem::color(ColorToken::cardFill, m_scheme));
        p.drawEllipse(QRectF(rect()));
        SymbolImage::paint(p, QRectF(3, 3, 10, 10), QStringLiteral("exclamationmark.triangle.fill"), orange);
    }

private:
    ColorScheme m_scheme;
};

} // namespace

PermissionRow::PermissionRow(QString icon, const QString& title, const QString& description,
                             PermissionRowStatus status, bool isRequired,
                             OnboardingLocalizationController& localization, ColorScheme scheme,
                             QWidget* parent)
    : QWidget(parent), m_localization(localization), m_scheme(scheme), m_isRequired(isRequired) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    m_tile = new OnboardingSymbolTile(std::move(icon), scheme, 44, 10, 24, this);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    m_blockedBadge = new BlockedBadge(scheme, this);
    m_blockedBadge->hide();

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    m_title = new QLabel(title, this);
    QFont tf;
    tf.setPixelSize(14);
    tf.setWeight(QFont::DemiBold);
    m_title->setFont(tf);
    m_title->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(TolvDesignSystem::cssColor(TolvDesignSystem::color(ColorToken::primary, scheme))));
    m_tag = new QLabel(this);
    QFont tagFont;
    tagFont.setPixelSize(10);
    m_tag->setFont(tagFont);
    QColor tagFill = orange;
    tagFill.setAlphaF(0.3f);
    m_tag->setStyleSheet(
        isRequired
            ? QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 2px 6px;")
                  .arg(TolvDesignSystem::cssColor(orange), TolvDesignSystem::cssColor(tagFill))
            : QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 2px 6px;")
                  .arg(TolvDesignSystem::cssColor(TolvDesignSystem::color(ColorToken::tertiary, scheme)),
                       TolvDesignSystem::cssColor(
                           TolvDesignSystem::color(ColorToken::secondaryButtonFill, scheme))));
    titleLine->addWidget(m_title);
    titleLine->addWidget(m_tag);
    titleLine->addStretch();
    texts->addLayout(titleLine);
    m_description = new QLabel(description, this);
    m_description->setWordWrap(true);
    QFont df;
    df.setPixelSize(12);
    m_description->setFont(df);
    m_description->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(TolvDesignSystem::cssColor(TolvDesignSystem::color(ColorToken::tertiary, scheme))));
    texts->addWidget(m_description);
    row->addLayout(texts, 1);

    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(8);
    m_granted = new QLabel(this);
    QColor badgeFill = green;
    badgeFill.setAlphaF(0.15f);
    m_granted->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 4px 8px;")
            .arg(TolvDesignSystem::cssColor(green), TolvDesignSystem::cssColor(badgeFill)));
    m_action =
        new TolvDesignSystem::CapsuleButton(QString(), TolvDesignSystem::ButtonStyle::primary, scheme, this);
    connect(m_action, &QPushButton::clicked, this, &PermissionRow::grantRequested);
    trailing->addWidget(m_granted, 0, Qt::AlignRight);
    trailing->addWidget(m_action, 0, Qt::AlignRight);
    row->addLayout(trailing);

    retranslate();
    setStatus(status);
}

void PermissionRow::retranslate() {
    m_tag->setText(
        m_isRequired
            ? m_localization.string(QStringLiteral("permission-row.required"), QStringLiteral("Required"))
            : m_localization.string(QStringLiteral("permission-row.optional"), QStringLiteral("Optional")));
    // The badge's symbol is a character the label draws beside its text.
    m_granted->setText(QStringLiteral("✓ ") + m_localization.string(QStringLiteral("permission-row.granted"),
                                                                    QStringLiteral("Granted")));
}

void PermissionRow::setDescription(const QString& description) {
    m_description->setText(description);
}

void PermissionRow::setStatus(const PermissionRowStatus& status) {
    m_status = status;
    const bool granted = status.kind == PermissionRowStatus::Kind::granted;
    m_granted->setVisible(granted);
    m_action->setVisible(!granted);
    m_action->setText(granted ? QString() : status.buttonTitle);
    m_action->updateGeometry();
    const bool blocked = status.kind == PermissionRowStatus::Kind::blocked;
    m_blockedBadge->setVisible(blocked);
    m_blockedBadge->setToolTip(blocked ? status.label : QString());
    m_blockedBadge->setAccessibleName(blocked ? status.label : QString());
    update();
}

void PermissionRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(TolvDesignSystem::color(ColorToken::cardStroke, m_scheme), 1));
    p.setBrush(TolvDesignSystem::color(ColorToken::cardFill, m_scheme));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void PermissionRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The warning badge sits on the tile's top-trailing corner, 5 right and 5 up.
    const QRect tile = m_tile->geometry();
    m_blockedBadge->move(tile.right() + 1 + 5 - m_blockedBadge->width(), tile.top() - 5);
    m_blockedBadge->raise();
}
