#pragma once

#include "InlineAreaControlInsets.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <optional>

// Sizes and places of the size badge and the mode bar, in panel coordinates (y down).
namespace InlineAreaChromeLayout {

inline constexpr double modeBarHeight = 40, modeBarTabHeight = 32, modeBarPadding = 4, modeBarTabSpacing = 2,
                        modeBarTabHorizontalPadding = 10, modeBarIconSize = 14, modeBarIconLabelSpacing = 5,
                        badgeHorizontalPadding = 8, modeBarAvoidanceGap = 8;

QFont modeBarLabelFont();
QSizeF badgeSize(const QString& text);
double modeBarTabWidth(const QString& label);
QSizeF modeBarSize(const QStringList& labels);
// Above the selection's top-left corner, else inside it; kept on the panel and off `avoiding`.
QRectF sizeBadgeFrame(QSizeF badgeSize, const QRectF& selection, QSizeF containerSize, double safeTop,
                      std::optional<QRectF> avoiding);
// Centred at the top, or at the bottom when it would come within 8 points of anything to avoid.
QRectF modeBarFrame(QSizeF barSize, QSizeF containerSize, const InlineAreaControlInsets& insets,
                    const QList<QRectF>& avoiding);

} // namespace InlineAreaChromeLayout
