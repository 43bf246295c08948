#include "SettingRow.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/TooltipView.h"
#include "Shared/Styles/DesignTokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr double iconPointSize = 17; // the title-2 text style
constexpr double captionPointSize = 10;

void setTextColor(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

SettingRow::SettingRow(const QString& icon, const QString& title, std::optional<QString> description,
                       std::optional<QString> tooltip, QWidget* control, QWidget* parent)
    : QWidget(parent), m_iconName(icon), m_control(control) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);

    m_icon = new QLabel(this);
    m_icon->setFixedWidth(iconColumnWidth);
    m_icon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setFont(Typography::systemFont(13, QFont::Medium));
    // Long translations wrap rather than push the control out of the pane.
    m_title->setWordWrap(true);
    texts->addWidget(tooltip ? hint(m_title, *tooltip, HintVariant::icon) : m_title);
    m_description = new QLabel(this);
    m_description->setFont(Typography::systemFont(captionPointSize));
    m_description->setWordWrap(true);
    texts->addWidget(m_description);
    row->addLayout(texts, 1);
    setDescription(description);
    applyPalette();

    if (control) {
        // Screen readers (and the tests) find the control by the setting it edits.
        if (control->accessibleName().isEmpty())
            control->setAccessibleName(title);
        control->setParent(this);
        row->addWidget(control, 0, Qt::AlignVCenter | Qt::AlignRight);
    }
}

void SettingRow::setDescription(const std::optional<QString>& description) {
    m_description->setText(description.value_or(QString()));
    m_description->setVisible(description.has_value());
}

void SettingRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A row made before it joined its window, or a window that changed appearance.
    if (event->type() == QEvent::PaletteChange)
        applyPalette();
}

void SettingRow::applyPalette() {
    const QColor secondary = PlatformColors::secondary(palette());
    m_icon->setPixmap(
        QPixmap::fromImage(SymbolImage::image(m_iconName, iconPointSize, secondary, devicePixelRatioF())));
    setTextColor(m_description, secondary);
}
