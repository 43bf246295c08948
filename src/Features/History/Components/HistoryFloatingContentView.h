#pragma once

#include "Features/History/Managers/HistoryFloatingLayout.h"
#include "Features/History/Models/HistoryBackgroundStyle.h"
#include "Features/History/Models/HistoryExpandedSelection.h"
#include "Features/History/Models/HistoryFloatingTimeFilter.h"
#include "Services/History/CaptureHistoryRecord.h"

#include <QList>
#include <QTimer>
#include <QWidget>
#include <optional>

class CaptureHistoryStore;
class HistoryCompactCarouselView;
class HistoryEmptyStateView;
class HistoryExpandedGridView;
class HistorySearchViewModel;
class QLineEdit;
class QPainter;
class HistoryFloatingManager;
class HistoryThumbnailGenerator;
class HistoryWindowController;
class UserDefaults;

// The floating history panel's root view: the backdrop and border, and either the compact header
// (type pills, open-history, pin and close) with the strip of recent captures, or the expanded
// header (type pills, search field, time pills, collapse, pin and close) with the grid, its
// placeholders or empty state and the selection bar; drawn at the mode's base size and scaled with
// the panel. It keeps the selections valid as the records change and carries out the panel's
// copy, open, delete and select-all keys.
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
    void pruneDeletedSelection();

    // The expanded grid.
    static constexpr int expandedGridWarmupMs = 140;
    bool isExpanded() const;
    QList<CaptureHistoryRecord> expandedRecords() const;
    QList<CaptureHistoryRecord> expandedSelectedRecords() const;
    const HistoryExpandedSelection& expandedSelection() const { return m_expandedSelection; }
    bool isExpandedGridReady() const { return m_isExpandedGridReady; }
    // A single click on a card, with the modifiers held now (Shift, and Ctrl for ranges and toggles).
    void selectExpandedRecord(const CaptureHistoryRecord& record);
    void selectExpandedRecord(const CaptureHistoryRecord& record, Qt::KeyboardModifiers modifiers);
    void selectAllExpandedRecords();
    void clearExpandedSelection();
    void syncExpandedGridPresentation();
    // "Select All" shows while fewer than all records are selected.
    bool isSelectAllShown() const;
    HistorySearchViewModel* searchViewModel() const { return m_searchViewModel; }
    HistoryExpandedGridView* grid() const { return m_grid; }
    HistoryEmptyStateView* emptyState() const { return m_emptyState; }
    QLineEdit* searchField() const { return m_searchField; }
    QWidget* selectionBar() const { return m_selectionBar; }
    // Applies the appearance and the stored background style again.
    void restyle();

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
        bool plainSymbol = false; // the search field's clear button
        double fontSize = 12;
        std::function<void()> action;
    };
    QList<HeaderItem> headerItems() const;
    QList<HeaderItem> compactHeaderItems() const;
    QList<HeaderItem> expandedHeaderItems() const;
    QRectF searchCapsule() const;
    QSizeF basePanelSize() const;
    void layoutChildren();
    void presentationChanged();
    void expandedRecordsChanged();
    void updateExpandedViews();
    void prefetchExpandedThumbnailsIfNeeded();
    void paintSearchCapsule(QPainter& p) const;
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
    HistoryFloatingPresentationMode m_mode = HistoryFloatingPresentationMode::compact;
    HistorySearchViewModel* m_searchViewModel = nullptr;
    HistoryExpandedGridView* m_grid = nullptr;
    HistoryEmptyStateView* m_emptyState = nullptr;
    QLineEdit* m_searchField = nullptr;
    QWidget* m_selectionBar = nullptr;
    HistoryExpandedSelection m_expandedSelection;
    QList<QUuid> m_lastExpandedIds;
    bool m_isExpandedGridReady = false;
    QTimer m_expandedGridWarmup;
};
