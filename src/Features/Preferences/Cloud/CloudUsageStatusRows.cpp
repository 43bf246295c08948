#include "CloudUsageStatusRows.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/ActivitySpinner.h"
#include "Shared/Localization/Texts/CloudUsage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

QWidget* CloudUsageStatusRows::error(const QString& text, double iconSize, double textSize) {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("usageError"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QColor orange(QStringLiteral("orange"));
    auto* icon = new QLabel;
    icon->setPixmap(QPixmap::fromImage(
        SymbolImage::image(u"exclamationmark.triangle.fill", iconSize, orange, line->devicePixelRatioF())));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(Typography::systemFont(textSize));
    label->setStyleSheet(QStringLiteral("color: orange;"));
    layout->addWidget(label, 1);
    return line;
}

QWidget* CloudUsageStatusRows::loading() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    auto* spinner = new ActivitySpinner(PlatformColors::secondary(), 13);
    spinner->setObjectName(QStringLiteral("loadingStatsSpinner"));
    auto* label = new QLabel(L10n::CloudUsage::loadingStats());
    label->setFont(Typography::systemFont(12));
    label->setStyleSheet(QStringLiteral("color: palette(mid);"));
    layout->addStretch(1);
    layout->addWidget(spinner);
    layout->addWidget(label);
    layout->addStretch(1);
    return row;
}
