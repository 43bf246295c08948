#pragma once

#include "Features/History/Models/HistoryBackgroundStyle.h"
#include "Services/History/CaptureHistoryRecord.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class HistoryCardView;
class HistoryFloatingManager;
class HistoryThumbnailGenerator;
class HistoryWindowController;
class QTimer;

// The compact panel's one row of cards, scrolled without a scroll view: the offset is the content
// view's, the row is shifted by it. It scrolls by dragging, by the wheel (a line is 18 points) and
// by the touchpad, centres itself when all cards fit and brings the selected card into view.
class HistoryCompactCarouselView : public QWidget {
    Q_OBJECT
public:
    static constexpr double cardWidth = 196;
    static constexpr double cardSpacing = 26;
    static constexpr double horizontalPadding = 4;
    static constexpr double verticalPadding = 6;
    static constexpr double wheelLineMultiplier = 18;

    // Laid out anew at every pass, in points.
    struct Metrics {
        double viewportWidth = 0;
        double contentWidth = 0;
        double maxScrollOffset() const { return std::max(contentWidth - viewportWidth, 0.0); }
        bool isScrollable() const { return maxScrollOffset() > 1; }
        double clampedOffset(double offset) const {
            return std::min(maxScrollOffset(), std::max(offset, 0.0));
        }
        // The row's shift: the scrolled offset, or the centring margin when everything fits.
        double contentShift(double offset) const;
    };
    static double contentWidth(qsizetype count);
    // The offset that brings card `index` into view from `offset`.
    static double revealOffset(const Metrics& metrics, std::optional<qsizetype> index, double offset);
    // The scroll distance of one wheel event, or none when it is too small to act on.
    static std::optional<double> wheelDelta(double deltaX, double deltaY, bool precise);

    HistoryCompactCarouselView(HistoryFloatingManager* manager, HistoryWindowController* controller,
                               HistoryThumbnailGenerator* thumbnails, QWidget* parent = nullptr);

    void setRecords(const QList<CaptureHistoryRecord>& records);
    void setSelectedId(std::optional<QUuid> id);
    void setScale(double scale);
    void setDark(bool dark);
    void setBackgroundStyle(HistoryBackgroundStyle style);
    // The parent's offset, read and written through these.
    std::function<double()> scrollOffset;
    std::function<void(double)> setScrollOffset;
    std::function<void(const CaptureHistoryRecord&)> onSelect;

    // Springs the offset from `from` to `to`, as a change of filter does; a scroll of the user's stops it.
    static constexpr double filterSpringResponse = 0.22;
    static constexpr double filterSpringDamping = 0.9;
    void springScroll(double from, double to);
    bool isSpringScrolling() const;

    void revealSelectedRecordIfNeeded();
    void clampScrollOffsetIfNeeded();
    Metrics metrics() const;
    QList<HistoryCardView*> cards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layoutCards();
    double offset() const { return scrollOffset ? scrollOffset() : 0; }
    void storeOffset(double value);
    void applyOffset(double value);
    void updateCursor();

    HistoryFloatingManager* m_manager;
    HistoryWindowController* m_controller;
    HistoryThumbnailGenerator* m_thumbnails;
    QList<CaptureHistoryRecord> m_records;
    QList<HistoryCardView*> m_cards;
    std::optional<QUuid> m_selectedId;
    double m_scale = 1;
    bool m_dark = false;
    HistoryBackgroundStyle m_style = HistoryBackgroundStyle::hud;
    // The drag in progress, in points.
    std::optional<double> m_dragStartX;
    double m_dragTranslation = 0;
    bool m_isDraggingContent = false;
    QTimer* m_springFrames = nullptr;
    QElapsedTimer m_springClock;
    double m_springFrom = 0;
    double m_springTo = 0;
    bool m_revealPending = false; // asked for before the row had its width
};
