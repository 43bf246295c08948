#pragma once

#include "HistoryCardView.h"

#include <QPixmap>

enum class HistoryCloudUploadState;

// One record of the expanded grid: the preview (thumbnail or type symbol, duration pill for
// videos and GIFs, missing-file veil, type badge, upload layer) above the title, cut in the
// middle, and the short relative time. As wide as its column; selection and hover lift it.
// Loading, the file check, the file-change match, the drag-out and the double click are the
// strip card's.
class HistoryExpandedCaptureCardView : public HistoryCardView {
    Q_OBJECT
public:
    HistoryExpandedCaptureCardView(const CaptureHistoryRecord& record, HistoryFloatingManager* manager,
                                   HistoryWindowController* controller,
                                   HistoryThumbnailGenerator* thumbnails = nullptr,
                                   QWidget* parent = nullptr);

    // The column's width in points.
    void setCardWidth(double width);
    static double cardHeight(double width);

    // The record's file name without its folder and extension; the file name when that is empty.
    static QString displayTitle(const CaptureHistoryRecord& record);
    // The pill's text; none for screenshots and records without a usable duration.
    static std::optional<QString> durationText(const CaptureHistoryRecord& record);
    // The card's shadow at `frame` (points), painted beneath the cards by the grid.
    static void paintShadow(QPainter& p, const QRectF& frame, bool selected, bool dark);

protected:
    QSizeF baseSize() const override;
    double bleed() const override { return 0; } // the grid's cells keep their own room
    QRectF restoreButtonRect() const override { return {}; }
    bool animatesLook() const override { return false; } // painted from its state, see paintKey
    void paintEvent(QPaintEvent* event) override;

private:
    // Everything the card's picture depends on: a scroll only moves the card, so it blits the
    // picture it drew last instead of rasterising again.
    struct PaintKey {
        CaptureHistoryRecord record;
        QSize size;
        double scale = 0, pixelRatio = 0, spinnerAngle = 0;
        bool dark = false, selected = false, hovering = false, fileExists = false, visible = false;
        HistoryBackgroundStyle style = HistoryBackgroundStyle::hud;
        qint64 thumbnail = 0;
        std::optional<HistoryCloudUploadState> upload;
        QString relativeTime, missingText;
        bool operator==(const PaintKey&) const = default;
    };
    PaintKey paintKey() const;
    void paintCard(QPainter& p, const PaintKey& key) const;

    double m_cardWidth = 238;
    QPixmap m_painted;
    PaintKey m_paintedKey;
};
