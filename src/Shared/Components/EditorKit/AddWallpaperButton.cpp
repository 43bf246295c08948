/*
 * Draws a centred 16-point plus in the half-transparent primary colour; the rest of the tile's
 * look is left to actionButtonStyle(), set up once in the constructor. The symbol is requested at
 * the current pixel ratio on each paint, so it stays sharp after a move to another screen.
 */
#include "AddWallpaperButton.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/ActionButtonStyle.h"
#include "Shared/Styles/DesignTokens.h"

#include <QPainter>

AddWallpaperButton::AddWallpaperButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(L10n::Common::wallpapers());
    actionButtonStyle(this, Size::radiusMd);
}

void AddWallpaperButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double side = 16;
    const QImage plus =
        SymbolImage::image(u"plus", side, withOpacity(PlatformColors::primary(), 0.5), devicePixelRatioF());
    p.drawImage(QRectF(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side), plus);
}
