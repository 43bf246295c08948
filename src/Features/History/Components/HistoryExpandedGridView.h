#pragma once

#include "Features/History/Models/HistoryBackgroundStyle.h"
#include "Services/History/CaptureHistoryRecord.h"

#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QWidget>
#include <functional>

class HistoryExpandedCaptureCardView;
class HistoryFloatingManager;
class HistoryFloatingScrollbar;
class HistoryScrollController;
class HistoryThumbnailGenerator;
class HistoryWindowController;
class QScrollBar;

// The expanded panel's scrolling grid: four columns of cards, of which only those in view exist,
// so a long history costs what its visible rows cost. It scrolls through a vertical scroll bar of
// its own that is never shown (the floating scrollbar over its trailing edge stands for it), in
// unscaled points. While warming up it draws eight placeholder cards instead.
class HistoryExpandedGridView : public QWidget {
    Q_OBJECT
public:
    static constexpr int columns = 4;
    static constexpr double columnSpacing = 12, rowSpacing = 12;
    static constexpr double sidePadding = 6, topPadding = 4, bottomPadding = 88,
                            placeholderBottomPadding = 14;
    static constexpr int placeholderCount = 8;

    HistoryExpandedGridView(HistoryFloatingManager* manager, HistoryWindowController* controller,
                            HistoryThumbnailGenerator* thumbnails, QWidget* parent = nullptr);

    void setRecords(const QList<CaptureHistoryRecord>& records);
    void setSelectedIds(const QSet<QUuid>& ids);
    void setPlaceholder(bool placeholder);
    bool isPlaceholder() const { return m_placeholder; }
    void setScale(double scale);
    void setDark(bool dark);
    void setBackgroundStyle(HistoryBackgroundStyle style);
    // Restyles the cards that exist (the appearance or the stored style changed).
    void refreshCards();

    std::function<void(const CaptureHistoryRecord&)> onTap;

    // The column's width and a card's frame for a grid `width` points wide.
    static double columnWidth(double width);
    static QRectF cardFrame(qsizetype index, double width);
    static double contentHeight(qsizetype count, double width);

    HistoryScrollController* scrollController() const { return m_scroll; }
    HistoryFloatingScrollbar* floatingScrollbar() const { return m_scrollbar; }
    QScrollBar* verticalScrollBar() const { return m_bar; }
    // The cards built now, in grid order.
    QList<HistoryExpandedCaptureCardView*> cards() const;
    const QList<CaptureHistoryRecord>& records() const { return m_records; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // A card's shadow drawn once per card size and state, blitted beneath each card.
    const QPixmap& shadowImage(QSize cardSize, bool selected);
    void updateScrollRange();
    void layoutCards();
    double viewportWidth() const { return width() / m_scale; }
    double viewportHeight() const { return height() / m_scale; }

    HistoryFloatingManager* m_manager;
    HistoryWindowController* m_controller;
    HistoryThumbnailGenerator* m_thumbnails;
    QScrollBar* m_bar;
    HistoryScrollController* m_scroll;
    HistoryFloatingScrollbar* m_scrollbar;
    QList<CaptureHistoryRecord> m_records;
    QHash<QUuid, HistoryExpandedCaptureCardView*> m_cards;
    // Hidden cards that left the view, taken again before a new one is built.
    QList<HistoryExpandedCaptureCardView*> m_pool;
    struct Shadow {
        QSize cardSize;
        bool selected, dark;
        double scale, pixelRatio;
        QPixmap image;
    };
    QList<Shadow> m_shadows;
    QSet<QUuid> m_selectedIds;
    bool m_placeholder = false;
    double m_scale = 1;
    bool m_dark = false;
    HistoryBackgroundStyle m_style = HistoryBackgroundStyle::hud;
};
