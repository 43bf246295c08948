#pragma once

#include "Features/History/Managers/HistoryFloatingManager.h"

#include <QRectF>

class QPainter;

// The layer over a card's preview while its record uploads and shortly after: a dark veil with a
// spinner or a check mark and a caption.
namespace HistoryCloudUploadOverlayView {

QString title(HistoryCloudUploadState state);
// `rect` in the card's points; `spinnerAngle` turns the progress arc.
void paint(QPainter& painter, const QRectF& rect, HistoryCloudUploadState state, double spinnerAngle);

} // namespace HistoryCloudUploadOverlayView
