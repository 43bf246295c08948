#include "CloudStatCard.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr double iconSize = 14;
constexpr int iconFrameWidth = 18;

void setTextColor(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

CloudStatCard::CloudStatCard(const QString& icon, const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent), m_iconName(icon) {
    setObjectName(QStringLiteral("cloudStatCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    m_icon = new QLabel;
    m_icon->setFixedWidth(iconFrameWidth);
    m_icon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_label = new QLabel(label);
    m_label->setFont(Typography::systemFont(10));
    m_value = new QLabel(value);
    m_value->setFont(Typography::systemFont(12, QFont::Medium));
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(m_label);
    texts->addWidget(m_value);
    row->addLayout(texts, 1);
    // The column decides the width: a long value is cut rather than widening the grid.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumWidth(10);
    setAccessibleName(label);
    applyPalette();
}

QWidget* CloudStatCard::grid(const QList<Content>& cards, int columns) {
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("cloudStatGrid"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(8);
    for (int i = 0; i < cards.size(); ++i) {
        const Content& c = cards.at(i);
        layout->addWidget(new CloudStatCard(c.icon, c.label, c.value), i / columns, i % columns,
                          Qt::AlignVCenter);
    }
    for (int column = 0; column < columns; ++column)
        layout->setColumnStretch(column, 1);
    return grid;
}

QString CloudStatCard::label() const {
    return m_label->text();
}

QString CloudStatCard::value() const {
    return m_value->text();
}

void CloudStatCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyPalette();
}

void CloudStatCard::applyPalette() {
    const QColor secondary = PlatformColors::secondary(palette());
    m_icon->setPixmap(
        QPixmap::fromImage(SymbolImage::image(m_iconName, iconSize, secondary, devicePixelRatioF())));
    setTextColor(m_label, secondary);
    setTextColor(m_value, PlatformColors::primary(palette()));
}
