#pragma once

#include "Features/History/Models/HistoryBackgroundStyle.h"
#include "Features/History/Models/HistoryFloatingTimeFilter.h"
#include "Services/History/CaptureHistoryRecord.h"

#include <QList>
#include <QWidget>
#include <optional>

class CaptureHistoryStore;
class HistoryCompactCarouselView;
class HistoryFloatingManager;
class HistoryThumbnailGenerator;
class HistoryWindowController;
class UserDefaults;

// The floating history panel's root view: the backdrop and border, the compact header (type pills,
// open-history, pin and close) and the strip of recent captures or its empty state, drawn at the
// base size and scaled with the panel. It keeps the selection valid as the records change and
// carries out the panel's copy, open, delete and select-all keys.
class HistoryFloatingContentView : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        HistoryFloatingManager* manager = nullptr;
        HistoryWindowController* controller = nullptr;
        CaptureHistoryStore* store = nullptr;
        HistoryThumbnailGenerator* thumbnails = nullptr; // the application's when null
        UserDefaults* defaults = nullptr;                // the background style
        std::function<bool()> isDark;                    // light when empty
        std::function<bool()> hasCompositingManager;     // none: opaque colours
    };

    explicit HistoryFloatingContentView(Dependencies dependencies, QWidget* parent = nullptr);

    // The records the compact strip shows: of the effective type, newest first, at most the
    // manager's count.
    QList<CaptureHistoryRecord> compactRecords() const;
    QList<CaptureHistoryRecord> filteredRecords(std::optional<CaptureHistoryType> type,
                                                const QString& searchText,
                                                HistoryFloatingTimeFilter timeFilter,
                                                std::optional<qint64> limit) const;
    std::optional<CaptureHistoryType> effectiveCompactFilter() const;
    std::optional<QUuid> selectedId() const { return m_selectedId; }
    double compactScrollOffset() const { return m_compactScrollOffset; }
    HistoryCompactCarouselView* carousel() const { return m_carousel; }

    void selectCompactFilter(std::optional<CaptureHistoryType> type);
    void selectRecord(const CaptureHistoryRecord& record);
    void openFullHistory();
    void syncSelectionIfNeeded();
    void copySelectedRecord();
    void openSelectedRecord();
    void deleteSelectedRecords();

    // The fixed English texts of the compact panel.
    static QString emptyTitle(std::optional<CaptureHistoryType> filter);
    static QString emptyIconName(std::optional<CaptureHistoryType> filter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct HeaderItem {
        QRectF rect;
        QString title;  // pills
        QString symbol; // buttons
        QString tooltip;
        bool isPill = false;
        bool isSelected = false;
        std::function<void()> action;
    };
    QList<HeaderItem> headerItems() const;
    double scale() const;
    bool isDark() const;
    bool translucent() const;
    HistoryBackgroundStyle backgroundStyle() const;
    void refresh();
    std::optional<CaptureHistoryRecord> selectedActiveRecord() const;

    Dependencies m_deps;
    HistoryCompactCarouselView* m_carousel = nullptr;
    std::optional<CaptureHistoryType> m_selectedCompactFilter;
    bool m_usesExplicitCompactFilterSelection = false;
    std::optional<QUuid> m_selectedId;
    double m_compactScrollOffset = 0;
    QList<QUuid> m_lastActiveIds;
};
