/*
 * Paints the upload layer of a card's preview in one pass, a veil, then a spinner arc or check
 * mark, then a caption, keeping no state between calls: the caller passes the state and the angle.
 */
#include "HistoryCloudUploadOverlayView.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

QString HistoryCloudUploadOverlayView::title(HistoryCloudUploadState state) {
    return state == HistoryCloudUploadState::uploading ? L10n::PreferencesHistory::uploadingToCloud()
                                                       : L10n::PreferencesHistory::uploadedToCloud();
}

void HistoryCloudUploadOverlayView::paint(QPainter& p, const QRectF& rect, HistoryCloudUploadState state,
                                          double spinnerAngle) {
    p.save();
    p.fillRect(rect, QColor::fromRgbF(0, 0, 0, 0.52f));
    // Raised 10 points to leave room for the caption: in a rect from 0 to 120 the symbol centres
    // on 50 and the caption spans 66 to 82.
    const QPointF centre = rect.center() - QPointF(0, 10);
    if (state == HistoryCloudUploadState::uploading) {
        QPen pen(Qt::white, 2.2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setRenderHint(QPainter::Antialiasing);
        // drawArc counts sixteenths of a degree, counterclockwise when positive, so the minus
        // makes a growing angle turn clockwise; the 270 degree span leaves a quarter open.
        p.drawArc(QRectF(centre - QPointF(9, 9), QSizeF(18, 18)), int(-spinnerAngle * 16), 270 * 16);
    } else {
        SymbolImage::paint(p, QRectF(centre - QPointF(13, 13), QSizeF(26, 26)), u"checkmark.circle.fill",
                           QColor(52, 199, 89));
    }
    QFont font = p.font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(Qt::white);
    const QRectF textRect(rect.left() + 10, centre.y() + 16, rect.width() - 20, 16);
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(title(state), Qt::ElideRight, textRect.width()));
    p.restore();
}
