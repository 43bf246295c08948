/*
 * Runs the history panel in its two forms, a compact strip and an expanded grid, with m_mode
 * deciding which one lays out, paints and answers keys. The strip's records are filtered straight
 * from the store in refresh(). The grid's pass through the search view model to
 * expandedRecordsChanged() and on to updateExpandedViews(), which sets what each expanded child
 * shows. The header has no widgets apart from the search field: headerItems() describes its pills
 * and buttons anew for painting, clicks and tooltips, so all three use the same rectangles. Layout
 * is in points of the base panel size, multiplied by scale().
 */
#include "HistoryFloatingContentView.h"

#include "Features/History/HistoryBackdropView.h"
#include "Features/History/HistoryWindowController.h"
#include "Features/History/Managers/HistoryFloatingManager.h"
#include "Features/History/Models/HistoryRecordFilter.h"
#include "Features/History/ViewModels/HistorySearchViewModel.h"
#include "HistoryCardView.h"
#include "HistoryCompactCarouselView.h"
#include "HistoryEmptyStateView.h"
#include "HistoryExpandedGridView.h"
#include "HistoryFloatingFilterPills.h"
#include "HistorySelectionBar.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Services/History/HistoryThumbnailGenerator.h"
#include "Shared/Localization/Texts/Actions.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"

#include "Features/History/HistoryPalette.h"
#include "Services/History/HistorySettings.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

using HistoryPalette::accent;
using HistoryPalette::black;
using HistoryPalette::white;

// The compact layout, in points. The strip starts at 18 + 30 + 18 = 66, a sum made in both
// layoutChildren() and paintEvent().
constexpr double sidePadding = 22, topPadding = 18, bottomPadding = 18, headerHeight = 30, stackSpacing = 18;
constexpr double buttonSize = 30, buttonSpacing = 8, pillSpacing = 10;

// compactHeaderItems() measures with this font and paintEvent() draws with it, so the pill widths
// fit their titles.
QFont pillFont() {
    QFont f;
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

// The expanded header, in points.
constexpr double expandedSide = 20, expandedTop = 18, expandedBottom = 20, expandedHeaderHeight = 34;
constexpr double expandedPillSpacing = 8, expandedButtonSize = 34, expandedButtonSpacing = 6;
constexpr double searchWidth = 238;

} // namespace

HistoryFloatingContentView::HistoryFloatingContentView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies)) {
    setObjectName(QStringLiteral("historyFloatingContent"));
    setMouseTracking(true);
    m_carousel = new HistoryCompactCarouselView(m_deps.manager, m_deps.controller, m_deps.thumbnails, this);
    // The strip's offset lives in this view, and the carousel reads and writes it through these
    // two functions. That lets selectCompactFilter() reset it before the strip is filled again.
    m_carousel->scrollOffset = [this] { return m_compactScrollOffset; };
    m_carousel->setScrollOffset = [this](double offset) { m_compactScrollOffset = offset; };
    m_carousel->onSelect = [this](const CaptureHistoryRecord& r) { selectRecord(r); };
    m_searchViewModel = new HistorySearchViewModel({}, this);
    m_grid = new HistoryExpandedGridView(m_deps.manager, m_deps.controller, m_deps.thumbnails, this);
    m_grid->onTap = [this](const CaptureHistoryRecord& r) {
        // A click on a card takes the keyboard from the search field, so the panel's keys act.
        if (m_searchField->hasFocus())
            window()->setFocus(Qt::MouseFocusReason);
        selectExpandedRecord(r);
    };
    m_emptyState = new HistoryEmptyStateView(this);
    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("historySearchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search captures"));
    m_searchField->setAccessibleName(QStringLiteral("Search captures"));
    m_searchField->setFrame(false);
    m_searchField->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // Only a click gives it the keyboard; opening the grid leaves the keys to the panel.
    m_searchField->setFocusPolicy(Qt::ClickFocus);
    auto* bar = new HistorySelectionBarWidget(this);
    m_selectionBar = bar;
    connect(bar->selectAll, &QAbstractButton::clicked, this, [this] { selectAllExpandedRecords(); });
    connect(bar->clear, &QAbstractButton::clicked, this, [this] { clearExpandedSelection(); });
    connect(bar->remove, &QAbstractButton::clicked, this, [this] { deleteSelectedRecords(); });
    // Started by syncExpandedGridPresentation(). When it fires, the ready flag goes up and
    // updateExpandedViews() swaps the placeholders for cards.
    m_expandedGridWarmup.setSingleShot(true);
    m_expandedGridWarmup.setInterval(expandedGridWarmupMs);
    connect(&m_expandedGridWarmup, &QTimer::timeout, this, [this] {
        m_isExpandedGridReady = true;
        updateExpandedViews();
    });
    // Connected before the first records go in below, so a change they cause is already heard.
    connect(m_searchViewModel, &HistorySearchViewModel::filteredRecordsChanged, this,
            &HistoryFloatingContentView::expandedRecordsChanged);
    if (m_deps.store) {
        connect(m_deps.store, &CaptureHistoryStore::recordsChanged, this,
                &HistoryFloatingContentView::refresh);
        // Runs after refresh(), as slots are called in the order they were connected. During
        // refresh() the view model therefore still holds the previous records; the strip does not
        // mind, since it reads the store.
        connect(m_deps.store, &CaptureHistoryStore::recordsChanged, this,
                [this] { m_searchViewModel->setRecords(m_deps.store->records()); });
        m_searchViewModel->setRecords(m_deps.store->records());
    }
    if (HistoryFloatingManager* manager = m_deps.manager) {
        // The manager holds mode, filters and search text. They are copied once here, and
        // afterwards its signals keep this view and the view model in step.
        m_mode = manager->presentationMode();
        m_searchViewModel->setSelectedFilter(manager->expandedFilter());
        m_searchViewModel->setSelectedTimeFilter(manager->expandedTimeFilter());
        m_searchViewModel->setSearchText(manager->searchText());
        m_searchField->setText(manager->searchText());
        // textEdited is emitted for typing but not for setText(), so text coming back from the
        // manager does not start a loop.
        connect(m_searchField, &QLineEdit::textEdited, manager, &HistoryFloatingManager::setSearchText);
        connect(manager, &HistoryFloatingManager::searchTextChanged, this, [this, manager] {
            // Setting the same text again would move the cursor to the end while someone types in
            // the middle of it.
            if (m_searchField->text() != manager->searchText())
                m_searchField->setText(manager->searchText());
            m_searchViewModel->setSearchText(manager->searchText());
            // The field gets narrower when there is text, to leave room for the clear symbol, so
            // its geometry has to be redone.
            layoutChildren();
            updateExpandedViews();
            update();
        });
        connect(manager, &HistoryFloatingManager::expandedFilterChanged, this, [this, manager] {
            // The grid follows through filteredRecordsChanged; the update() here repaints the
            // header pills.
            m_searchViewModel->setSelectedFilter(manager->expandedFilter());
            update();
        });
        connect(manager, &HistoryFloatingManager::expandedTimeFilterChanged, this, [this, manager] {
            m_searchViewModel->setSelectedTimeFilter(manager->expandedTimeFilter());
            update();
        });
    }
    if (HistoryFloatingManager* manager = m_deps.manager) {
        connect(manager, &HistoryFloatingManager::settingsChanged, this,
                &HistoryFloatingContentView::refresh);
        connect(manager, &HistoryFloatingManager::presentationChanged, this,
                &HistoryFloatingContentView::presentationChanged);
        HistoryFloatingPanelController* panel = &manager->panelController();
        connect(panel, &HistoryFloatingPanelController::copySelection, this,
                &HistoryFloatingContentView::copySelectedRecord);
        connect(panel, &HistoryFloatingPanelController::activateSelection, this,
                &HistoryFloatingContentView::openSelectedRecord);
        connect(panel, &HistoryFloatingPanelController::deleteSelection, this,
                &HistoryFloatingContentView::deleteSelectedRecords);
        // Select-all acts on the expanded grid's selection only; the compact strip has none.
        connect(panel, &HistoryFloatingPanelController::selectAll, this, [this] {
            if (isExpanded())
                selectAllExpandedRecords();
        });
    }
    if (m_deps.defaults)
        connect(m_deps.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
            if (key == HistorySettings::backgroundStyle.name())
                restyle();
        });
    refresh();
    layoutChildren();
}

QString HistoryFloatingContentView::emptyTitle(std::optional<CaptureHistoryType> filter) {
    return HistoryEmptyStateView::title(filter, false);
}

QString HistoryFloatingContentView::emptyIconName(std::optional<CaptureHistoryType> filter) {
    return filter ? systemIconName(*filter) : QStringLiteral("clock.arrow.circlepath");
}

std::optional<CaptureHistoryType> HistoryFloatingContentView::effectiveCompactFilter() const {
    // The flag is needed because an empty filter is itself a valid choice and cannot also mean
    // that nothing was chosen. Until a pill is clicked, the manager's default applies.
    if (m_usesExplicitCompactFilterSelection)
        return m_selectedCompactFilter;
    return m_deps.manager ? m_deps.manager->defaultFilter() : std::nullopt;
}

QList<CaptureHistoryRecord>
HistoryFloatingContentView::filteredRecords(std::optional<CaptureHistoryType> type, const QString& searchText,
                                            HistoryFloatingTimeFilter timeFilter,
                                            std::optional<qint64> limit) const {
    // Filters the store's current records on each call and keeps no copy. Without a store the
    // result is empty.
    if (!m_deps.store)
        return {};
    return HistoryRecordFilter::filteredRecords(m_deps.store->records(), type, searchText, timeFilter, limit,
                                                QDateTime::currentDateTimeUtc());
}

QList<CaptureHistoryRecord> HistoryFloatingContentView::compactRecords() const {
    // The strip ignores the search text and the time filter, which belong to the expanded form.
    // Its length is the manager's limit, or 10 without a manager.
    return filteredRecords(effectiveCompactFilter(), QString(), HistoryFloatingTimeFilter::all,
                           m_deps.manager ? m_deps.manager->maxDisplayedItems() : 10);
}

QSizeF HistoryFloatingContentView::basePanelSize() const {
    return HistoryFloatingLayout::basePanelSize(m_mode);
}

double HistoryFloatingContentView::scale() const {
    // Taken from the width alone: a panel 1250 pixels wide over a base of 1000 gives 1.25. It
    // depends on m_mode as well, so after a change of mode or size layoutChildren() must run
    // before the children fit again.
    return width() / basePanelSize().width();
}

bool HistoryFloatingContentView::isExpanded() const {
    return m_mode == HistoryFloatingPresentationMode::expanded;
}

bool HistoryFloatingContentView::isDark() const {
    // An unset function counts as light here, and as no compositing in translucent().
    return m_deps.isDark && m_deps.isDark();
}

bool HistoryFloatingContentView::translucent() const {
    return m_deps.hasCompositingManager && m_deps.hasCompositingManager();
}

HistoryBackgroundStyle HistoryFloatingContentView::backgroundStyle() const {
    return m_deps.defaults ? HistoryBackgroundStyles::currentStoredStyle(*m_deps.defaults)
                           : HistoryBackgroundStyle::hud;
}

// Brings the strip up to date with the store, the settings and the look. It also runs while the
// grid shows, so m_lastActiveIds is current when the panel turns compact.
void HistoryFloatingContentView::refresh() {
    const QList<CaptureHistoryRecord> records = compactRecords();
    m_carousel->setVisible(!isExpanded() && !records.isEmpty());
    m_carousel->setDark(isDark());
    m_carousel->setBackgroundStyle(backgroundStyle());
    m_carousel->setRecords(records);
    QList<QUuid> ids;
    for (const CaptureHistoryRecord& r : records)
        ids << r.id;
    // The selection is synced just when the ids or their order changed, so a refresh for a new
    // style or setting does not disturb it.
    if (ids != m_lastActiveIds) {
        m_lastActiveIds = ids;
        if (!isExpanded())
            syncSelectionIfNeeded();
    }
    m_carousel->setSelectedId(m_selectedId);
    update();
}

// One m_selectedId serves both forms, so it is matched against the list of the form now showing.
void HistoryFloatingContentView::syncSelectionIfNeeded() {
    const std::optional<QUuid> next = HistoryRecordFilter::syncedSelection(
        isExpanded() ? m_lastExpandedIds : m_lastActiveIds, m_selectedId);
    const bool changed = next != m_selectedId;
    m_selectedId = next;
    m_carousel->setSelectedId(m_selectedId);
    // Reveals a selection that really moved; doing so on each call would pull the strip back while
    // the user scrolls it.
    if (changed && m_selectedId && !isExpanded())
        m_carousel->revealSelectedRecordIfNeeded();
}

void HistoryFloatingContentView::selectCompactFilter(std::optional<CaptureHistoryType> type) {
    const QList<CaptureHistoryRecord> list =
        filteredRecords(type, QString(), HistoryFloatingTimeFilter::all,
                        m_deps.manager ? m_deps.manager->maxDisplayedItems() : 10);
    m_usesExplicitCompactFilterSelection = true;
    m_selectedCompactFilter = type;
    // Chosen before refresh(), so the sync in there already finds an id from the new list. An
    // empty list leaves nothing selected.
    m_selectedId = list.isEmpty() ? std::nullopt : std::optional(list.first().id);
    // The old offset is kept as the start of the animation, while the stored one goes to 0 before
    // refresh() fills the strip.
    const double from = m_compactScrollOffset;
    m_compactScrollOffset = 0;
    refresh();
    // The strip springs back to its start, unless motion is reduced.
    const double start = m_carousel->metrics().clampedOffset(from);
    if (start > 0 && m_carousel->isVisible() && !(m_deps.manager && m_deps.manager->reducesMotion()))
        m_carousel->springScroll(start, 0);
}

void HistoryFloatingContentView::selectRecord(const CaptureHistoryRecord& record) {
    m_selectedId = record.id;
    m_carousel->setSelectedId(m_selectedId);
    if (m_deps.manager)
        m_deps.manager->focusPanel();
}

void HistoryFloatingContentView::openFullHistory() {
    if (m_deps.manager)
        m_deps.manager->showExpanded(effectiveCompactFilter());
}

std::optional<CaptureHistoryRecord> HistoryFloatingContentView::selectedActiveRecord() const {
    if (!m_selectedId)
        return std::nullopt;
    // Looked up in the list now showing, so an id that the filter or the mode has hidden yields
    // nothing, and copy or open cannot act on a record out of the list.
    for (const CaptureHistoryRecord& r : isExpanded() ? expandedRecords() : compactRecords())
        if (r.id == *m_selectedId)
            return r;
    return std::nullopt;
}

void HistoryFloatingContentView::copySelectedRecord() {
    if (!m_deps.controller)
        return;
    // A multiple selection goes first. With none, the last clicked record is used, since clearing
    // the selection leaves m_selectedId as it was.
    if (isExpanded())
        if (const QList<CaptureHistoryRecord> selected = expandedSelectedRecords(); !selected.isEmpty()) {
            m_deps.controller->copyToClipboard(selected);
            return;
        }
    if (const auto record = selectedActiveRecord())
        m_deps.controller->copyToClipboard({*record});
}

void HistoryFloatingContentView::openSelectedRecord() {
    if (!m_deps.controller)
        return;
    // One selected record opens, several open nothing, and none falls through to the last clicked
    // record.
    if (isExpanded()) {
        const QList<CaptureHistoryRecord> selected = expandedSelectedRecords();
        if (selected.size() == 1) {
            m_deps.controller->openItem(selected.first());
            return;
        }
        if (selected.size() > 1)
            return;
    }
    if (const auto record = selectedActiveRecord())
        m_deps.controller->openItem(*record);
}

void HistoryFloatingContentView::deleteSelectedRecords() {
    // The compact strip has no multiple selection to delete.
    if (!isExpanded() || !m_deps.controller)
        return;
    const QList<CaptureHistoryRecord> selected = expandedSelectedRecords();
    if (selected.isEmpty())
        return;
    // The answer may come after this view is gone, so the callback holds a QPointer, which turns
    // null when the widget is destroyed.
    m_deps.controller->deleteRecords(selected, true,
                                     [self = QPointer<HistoryFloatingContentView>(this)](int deleted) {
                                         // Cancelled, or nothing could go: the selection stays.
                                         if (self && deleted >= 1)
                                             self->pruneDeletedSelection();
                                     });
}

void HistoryFloatingContentView::pruneDeletedSelection() {
    // What went leaves the selection; what the Trash refused stays selected.
    QList<QUuid> remaining;
    if (m_deps.store)
        for (const CaptureHistoryRecord& r : m_deps.store->records())
            remaining << r.id;
    m_expandedSelection.prune(remaining);
    updateExpandedViews();
}

QList<CaptureHistoryRecord> HistoryFloatingContentView::expandedRecords() const {
    return m_searchViewModel->filteredRecords();
}

QList<CaptureHistoryRecord> HistoryFloatingContentView::expandedSelectedRecords() const {
    QList<CaptureHistoryRecord> out;
    // Walks the shown records, so the result is in grid order, whatever order they were clicked
    // in, and leaves out ids that are not listed.
    for (const CaptureHistoryRecord& r : expandedRecords())
        if (m_expandedSelection.selectedIds.contains(r.id))
            out << r;
    return out;
}

bool HistoryFloatingContentView::isSelectAllShown() const {
    return expandedSelectedRecords().size() < expandedRecords().size();
}

void HistoryFloatingContentView::selectExpandedRecord(const CaptureHistoryRecord& record) {
    // The modifiers are read at the moment of the click; the other overload takes them as an
    // argument.
    selectExpandedRecord(record, QGuiApplication::keyboardModifiers());
}

void HistoryFloatingContentView::selectExpandedRecord(const CaptureHistoryRecord& record,
                                                      Qt::KeyboardModifiers modifiers) {
    // Shift needs the order of the cards as shown, which m_lastExpandedIds holds. The record may
    // be a reference into the grid's own list, and updateExpandedViews() replaces that list, so
    // its id must be read before that call.
    m_expandedSelection.click(m_lastExpandedIds, record.id, modifiers.testFlag(Qt::ShiftModifier),
                              modifiers.testFlag(Qt::ControlModifier));
    m_selectedId = record.id;
    updateExpandedViews();
    if (m_deps.manager)
        m_deps.manager->focusPanel();
}

void HistoryFloatingContentView::selectAllExpandedRecords() {
    // Selects what the current filters and search let through, not the whole history.
    m_expandedSelection.selectAll(m_lastExpandedIds);
    updateExpandedViews();
}

void HistoryFloatingContentView::clearExpandedSelection() {
    m_expandedSelection.clear();
    updateExpandedViews();
}

void HistoryFloatingContentView::prefetchExpandedThumbnailsIfNeeded() {
    const QList<CaptureHistoryRecord> records = expandedRecords();
    if (!isExpanded() || records.isEmpty())
        return;
    HistoryThumbnailGenerator* thumbnails =
        m_deps.thumbnails ? m_deps.thumbnails : &HistoryThumbnailGenerator::shared();
    // Ten records cover the first two rows of four and half of the third.
    thumbnails->preloadThumbnails(records.mid(0, 10));
}

// Decides between placeholders and cards when the mode changes. The timer stops first, since one
// left over from a quick switch would mark the grid ready too early.
void HistoryFloatingContentView::syncExpandedGridPresentation() {
    m_expandedGridWarmup.stop();
    if (!isExpanded()) {
        m_isExpandedGridReady = false;
        updateExpandedViews();
        return;
    }
    prefetchExpandedThumbnailsIfNeeded();
    if (expandedRecords().isEmpty()) {
        // With no records there is nothing to warm up: the empty state shows at once, and records
        // arriving later appear without placeholders.
        m_isExpandedGridReady = true;
    } else {
        // Placeholders first: the cards come a moment after the panel has grown.
        m_isExpandedGridReady = false;
        m_expandedGridWarmup.start();
    }
    updateExpandedViews();
}

void HistoryFloatingContentView::presentationChanged() {
    const HistoryFloatingPresentationMode mode =
        m_deps.manager ? m_deps.manager->presentationMode() : HistoryFloatingPresentationMode::compact;
    if (mode != m_mode) {
        // Set before everything below, because isExpanded(), scale() and the base size all depend
        // on it.
        m_mode = mode;
        // The strip has no multiple selection, so going back to the grid later starts without one.
        if (mode == HistoryFloatingPresentationMode::compact)
            m_expandedSelection.clear();
        // refresh() renews m_lastActiveIds, which the sync reads next. That sync is still needed
        // when the ids are unchanged, because m_selectedId may come from the other form.
        refresh();
        syncSelectionIfNeeded();
        syncExpandedGridPresentation();
        layoutChildren();
    }
    update();
}

void HistoryFloatingContentView::expandedRecordsChanged() {
    QList<QUuid> ids;
    for (const CaptureHistoryRecord& r : expandedRecords())
        ids << r.id;
    // Ids are compared, not whole records: a change inside a record keeps selection and
    // prefetching as they are, yet still reaches the grid through the call at the end.
    if (ids != m_lastExpandedIds) {
        m_lastExpandedIds = ids;
        // Cards that a filter hides leave the selection, so a later delete or copy cannot include
        // records the user no longer sees.
        m_expandedSelection.prune(ids);
        prefetchExpandedThumbnailsIfNeeded();
        if (isExpanded())
            syncSelectionIfNeeded();
    }
    updateExpandedViews();
}

void HistoryFloatingContentView::restyle() {
    const bool dark = isDark();
    m_grid->setDark(dark);
    m_grid->setBackgroundStyle(backgroundStyle());
    m_emptyState->setDark(dark);
    m_emptyState->setTranslucent(translucent());
    // The strip takes its look from refresh(), so it needs no calls of its own here.
    refresh();
    updateExpandedViews();
}

// Sets visibility and content of the expanded children from the current state, so it can be called
// after any change and repeated without harm. Expects m_mode, the view model and the selection to
// be up to date.
void HistoryFloatingContentView::updateExpandedViews() {
    const bool expanded = isExpanded();
    const QList<CaptureHistoryRecord> records = expandedRecords();
    // Blanks alone do not count as a search here, while layoutChildren() tests the untrimmed text,
    // because even blanks bring up the clear symbol.
    const bool hasSearch = m_deps.manager && !m_deps.manager->searchText().trimmed().isEmpty();
    m_searchField->setVisible(expanded);
    m_emptyState->setVisible(expanded && records.isEmpty());
    m_emptyState->setState(m_deps.manager ? m_deps.manager->expandedFilter() : std::nullopt, hasSearch);
    m_grid->setVisible(expanded && !records.isEmpty());
    if (expanded) {
        // The placeholder flag goes in before the records, so a grid entering its warm-up does not
        // build cards just to drop them.
        m_grid->setPlaceholder(!m_isExpandedGridReady);
        m_grid->setRecords(records);
        m_grid->setSelectedIds(m_expandedSelection.selectedIds);
    } else if (!m_grid->records().isEmpty()) {
        m_grid->setRecords({}); // no cards live while the strip shows
    }
    // The constructor put a HistorySelectionBarWidget into this member, which makes the static
    // cast valid.
    auto* bar = static_cast<HistorySelectionBarWidget*>(m_selectionBar);
    const qsizetype selected = expanded ? expandedSelectedRecords().size() : 0;
    bar->setVisible(selected > 0);
    if (selected > 0) {
        bar->dark = isDark();
        bar->translucent = translucent();
        bar->scale = scale();
        // The count is set before naturalWidth() is read for the geometry below.
        bar->setState(int(selected), selected < records.size());
        const double s = scale();
        const QSizeF base = basePanelSize();
        const double w = bar->naturalWidth() + 2 * bar->shadowRoom;
        const double h = bar->barHeight + 2 * bar->shadowRoom;
        // The widget is larger than the visible bar by shadowRoom on each side. Adding that room
        // here cancels it out, so the bar itself ends 20 + 4 = 24 points above the panel's bottom.
        const double bottom = base.height() - expandedBottom - 4 + bar->shadowRoom;
        bar->setGeometry(
            QRectF(QPointF((base.width() - w) / 2, bottom - h) * s, QSizeF(w, h) * s).toAlignedRect());
        bar->layoutItems();
        bar->raise();
        bar->update();
    }
    update();
}

// Places the capsule from the right edge inwards by adding up what stands to its right. Pill
// widths, gaps and the number of buttons must match expandedHeaderItems(), which starts from this
// capsule's right edge; if they differ, the last button misses the 20-point margin.
QRectF HistoryFloatingContentView::searchCapsule() const {
    const QSizeF base = HistoryFloatingLayout::expandedBasePanelSize;
    double trailing = 0;
    for (const HistoryFloatingTimeFilter f : EnumCases<HistoryFloatingTimeFilter>::all) {
        const double text = QFontMetricsF(HistoryPalette::font(11, QFont::DemiBold))
                                .horizontalAdvance(HistoryFloatingTimeFilters::title(f));
        // A title 40 points wide takes 40 + 24 = 64, or the minimum if that is larger, plus a gap
        // of 8.
        trailing += std::max(text + 24, HistoryFloatingFilterPills::timeMinWidth(f)) + expandedPillSpacing;
    }
    // The collapse button is missing when the manager is not enabled. Three buttons take 3 * 34 +
    // 2 * 6 = 114 points, two take 74.
    const int buttons = m_deps.manager && !m_deps.manager->isEnabled() ? 2 : 3;
    trailing += buttons * expandedButtonSize + (buttons - 1) * expandedButtonSpacing;
    const double right = base.width() - expandedSide - trailing - 12;
    const double height = 9 * 2 + 16;
    return QRectF(right - searchWidth, expandedTop + (expandedHeaderHeight - height) / 2, searchWidth,
                  height);
}

void HistoryFloatingContentView::layoutChildren() {
    const double s = scale();
    if (!isExpanded()) {
        const QSizeF base = HistoryFloatingLayout::compactBasePanelSize;
        const double top = topPadding + headerHeight + stackSpacing;
        const QRectF strip(sidePadding, top, base.width() - 2 * sidePadding,
                           base.height() - top - bottomPadding);
        // toAlignedRect() rounds outwards, so at a fractional scale the widget covers the whole
        // scaled area.
        m_carousel->setGeometry(QRectF(strip.topLeft() * s, strip.size() * s).toAlignedRect());
        m_carousel->setScale(s);
        updateExpandedViews();
        return;
    }
    const QSizeF base = HistoryFloatingLayout::expandedBasePanelSize;
    const QRectF capsule = searchCapsule();
    const bool hasText = m_deps.manager && !m_deps.manager->searchText().isEmpty();
    // The text starts after the inset, the 12-point magnifier and a gap of 8, at 34. In a
    // 238-point capsule the field is 190 wide, or 171 with text, which leaves 8 points before the
    // 11-point clear symbol.
    const QRectF field(capsule.left() + 14 + 12 + 8, capsule.top() + 6,
                       capsule.width() - 28 - 20 - (hasText ? 19 : 0), capsule.height() - 12);
    m_searchField->setGeometry(QRectF(field.topLeft() * s, field.size() * s).toAlignedRect());
    // The line edit draws itself, outside the scaled painter, so its font size has to be scaled
    // here.
    m_searchField->setFont(HistoryPalette::font(12 * s, QFont::Medium));
    QPalette pal = m_searchField->palette();
    const bool dark = isDark();
    pal.setColor(QPalette::Text, dark ? white(0.9) : black(0.85));
    pal.setColor(QPalette::PlaceholderText, dark ? white(0.45) : black(0.4));
    m_searchField->setPalette(pal);
    const double bodyTop = expandedTop + expandedHeaderHeight + 18;
    const QRectF body(expandedSide, bodyTop, base.width() - 2 * expandedSide,
                      base.height() - bodyTop - expandedBottom);
    m_grid->setGeometry(QRectF(body.topLeft() * s, body.size() * s).toAlignedRect());
    m_grid->setScale(s);
    const QRectF empty = body.adjusted(160, 0, -160, -6);
    m_emptyState->setGeometry(QRectF(empty.topLeft() * s, empty.size() * s).toAlignedRect());
    m_emptyState->setScale(s);
    m_grid->setDark(dark);
    m_grid->setBackgroundStyle(backgroundStyle());
    m_emptyState->setDark(dark);
    m_emptyState->setTranslucent(translucent());
    // Comes last, because the selection bar's geometry and the children's visibility are settled
    // there.
    updateExpandedViews();
}

QList<HistoryFloatingContentView::HeaderItem> HistoryFloatingContentView::headerItems() const {
    return isExpanded() ? expandedHeaderItems() : compactHeaderItems();
}

QList<HistoryFloatingContentView::HeaderItem> HistoryFloatingContentView::expandedHeaderItems() const {
    QList<HeaderItem> items;
    HistoryFloatingManager* manager = m_deps.manager;
    // The actions below use the manager without checking it, which this early return allows.
    if (!manager)
        return items;
    const QSizeF base = HistoryFloatingLayout::expandedBasePanelSize;
    const QFontMetricsF fm(HistoryPalette::font(11, QFont::DemiBold));
    const double pillHeight = 8 * 2 + 14;
    const double pillY = expandedTop + (expandedHeaderHeight - pillHeight) / 2;
    // A running left edge: the type pills start at the margin, then x jumps past the search
    // capsule for the time pills and the round buttons.
    double x = expandedSide;
    const auto addPill = [&](const QString& title, double minWidth, bool selected,
                             std::function<void()> action) {
        HeaderItem item;
        item.title = title;
        // The same width rule as in searchCapsule(); change both together.
        const double w = std::max(fm.horizontalAdvance(title) + 24, minWidth);
        item.rect = QRectF(x, pillY, w, pillHeight);
        item.isPill = true;
        item.fontSize = 11;
        item.isSelected = selected;
        item.action = std::move(action);
        items << item;
        x += w + expandedPillSpacing;
    };
    for (const HistoryFloatingFilterPills::Entry& e : HistoryFloatingFilterPills::captureTypes)
        addPill(QString::fromLatin1(e.title), HistoryFloatingFilterPills::typeMinWidth(e.type),
                e.type == manager->expandedFilter(),
                [manager, type = e.type] { manager->setExpandedFilter(type); });
    const QRectF capsule = searchCapsule();
    // Sits in the room that layoutChildren() takes off the search field when there is text. It is
    // drawn as a bare symbol, without a disc behind it.
    if (!manager->searchText().isEmpty()) {
        HeaderItem clear;
        clear.rect = QRectF(capsule.right() - 14 - 11, capsule.center().y() - 5.5, 11, 11);
        clear.symbol = QStringLiteral("xmark.circle.fill");
        clear.plainSymbol = true;
        clear.action = [manager] { manager->setSearchText(QString()); };
        items << clear;
    }
    x = capsule.right() + 12;
    for (const HistoryFloatingTimeFilter f : EnumCases<HistoryFloatingTimeFilter>::all)
        addPill(HistoryFloatingTimeFilters::title(f), HistoryFloatingFilterPills::timeMinWidth(f),
                f == manager->expandedTimeFilter(), [manager, f] { manager->setExpandedTimeFilter(f); });
    const bool pinned = manager->isPinned();
    struct Button {
        bool shown;
        QString symbol, tooltip;
        bool active;
        std::function<void()> action;
    };
    const Button buttons[] = {
        {manager->isEnabled(), QStringLiteral("arrow.down.right.and.arrow.up.left"),
         QStringLiteral("Collapse"), false, [manager] { manager->collapse(); }},
        {true, pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"),
         pinned ? L10n::PreferencesHistory::unpinPanel() : L10n::PreferencesHistory::pinPanel(), pinned,
         [manager] { manager->togglePin(); }},
        {true, QStringLiteral("xmark"), L10n::Common::close(), false, [manager] { manager->hide(); }}};
    for (const Button& b : buttons) {
        // A button that is not shown takes no space either, so the next one moves into its place.
        if (!b.shown)
            continue;
        HeaderItem item;
        item.rect = QRectF(x, expandedTop, expandedButtonSize, expandedButtonSize);
        item.symbol = b.symbol;
        item.tooltip = b.tooltip;
        item.isSelected = b.active;
        item.action = b.action;
        items << item;
        x += expandedButtonSize + expandedButtonSpacing;
    }
    Q_UNUSED(base);
    return items;
}

QList<HistoryFloatingContentView::HeaderItem> HistoryFloatingContentView::compactHeaderItems() const {
    QList<HeaderItem> items;
    const QSizeF base = HistoryFloatingLayout::compactBasePanelSize;
    const double innerWidth = base.width() - 2 * sidePadding;
    const QFontMetricsF fm(pillFont());
    const double pillHeight = 7 * 2 + fm.height();
    // Starts one gap below zero because the loop adds a gap after each pill, the last one too:
    // widths 60, 70 and 80 give -10 + 70 + 80 + 90 = 230, which is 210 plus two gaps.
    double total = -pillSpacing;
    for (const HistoryFloatingFilterPills::Entry& e : HistoryFloatingFilterPills::captureTypes)
        total += fm.horizontalAdvance(QString::fromLatin1(e.title)) + 24 + pillSpacing;
    double x = sidePadding + (innerWidth - total) / 2;
    const std::optional<CaptureHistoryType> current = effectiveCompactFilter();
    for (const HistoryFloatingFilterPills::Entry& e : HistoryFloatingFilterPills::captureTypes) {
        const QString title = QString::fromLatin1(e.title);
        const double w = fm.horizontalAdvance(title) + 24;
        HeaderItem item;
        item.rect = QRectF(x, topPadding + (headerHeight - pillHeight) / 2, w, pillHeight);
        item.title = title;
        item.isPill = true;
        item.isSelected = e.type == current;
        const auto type = e.type;
        // Building the list changes nothing, so this method is const. The action runs later, on a
        // click, and does change the view, hence the const_cast.
        item.action = [this, type] {
            const_cast<HistoryFloatingContentView*>(this)->selectCompactFilter(type);
        };
        items << item;
        x += w + pillSpacing;
    }
    const bool pinned = m_deps.manager && m_deps.manager->isPinned();
    HistoryFloatingManager* manager = m_deps.manager;
    struct Button {
        QString symbol, tooltip;
        bool active;
        std::function<void()> action;
    };
    const Button buttons[] = {
        {QStringLiteral("arrow.up.forward.app"), L10n::Actions::openHistory(), false,
         [this] { const_cast<HistoryFloatingContentView*>(this)->openFullHistory(); }},
        {pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"),
         pinned ? L10n::PreferencesHistory::unpinPanel() : L10n::PreferencesHistory::pinPanel(), pinned,
         [manager] {
             // Unlike the expanded header, this one is built without a manager too, so its pin and
             // close actions check for one.
             if (manager)
                 manager->togglePin();
         }},
        {QStringLiteral("xmark"), L10n::Common::close(), false, [manager] {
             if (manager)
                 manager->hide();
         }}};
    // The three buttons end at the right margin: 3 * 30 + 2 * 8 = 106 points.
    double bx = base.width() - sidePadding - 3 * buttonSize - 2 * buttonSpacing;
    for (const Button& b : buttons) {
        HeaderItem item;
        item.rect = QRectF(bx, topPadding, buttonSize, buttonSize);
        item.symbol = b.symbol;
        item.tooltip = b.tooltip;
        item.isSelected = b.active;
        item.action = b.action;
        items << item;
        bx += buttonSize + buttonSpacing;
    }
    return items;
}

void HistoryFloatingContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

// Draws the capsule that shows through the transparent line edit lying on it. The magnifier fills
// the 12 points that layoutChildren() keeps free to the left of the field.
void HistoryFloatingContentView::paintSearchCapsule(QPainter& p) const {
    const bool dark = isDark();
    const QRectF capsule = searchCapsule();
    QPainterPath shape;
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    HistoryPalette::paintSoftShadow(p, capsule, capsule.height() / 2, dark ? black(0.18) : black(0.07), 7, 3);
    p.fillPath(shape, dark
                          ? white(0.07)
                          : (backgroundStyle() == HistoryBackgroundStyle::solid ? white(0.76) : white(0.52)));
    p.setPen(QPen(dark ? white(0.08) : white(0.64), 1));
    p.drawPath(shape);
    QColor glass = dark ? white(0.55) : black(0.5);
    glass.setAlphaF(glass.alphaF() * 0.9f);
    SymbolImage::paint(p, QRectF(capsule.left() + 14, capsule.center().y() - 6, 12, 12), u"magnifyingglass",
                       glass);
}

void HistoryFloatingContentView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = scale();
    // From here on all drawing is in base points; the child widgets are scaled separately in
    // layoutChildren().
    p.scale(s, s);
    const bool dark = isDark();
    const QSizeF base = basePanelSize();
    const QRectF all(QPointF(0, 0), base);
    const double radius = HistoryFloatingLayout::baseCornerRadius(m_mode);
    HistoryBackdropView::paint(p, all, backgroundStyle(), dark, radius, translucent());
    p.setPen(QPen(dark ? white(0.1) : white(0.72), 1));
    p.setBrush(Qt::NoBrush);
    // The half-point inset keeps the whole one-point stroke inside the panel; on the edge itself
    // its outer half would be cut off.
    p.drawRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    if (isExpanded())
        paintSearchCapsule(p);
    for (const HeaderItem& item : headerItems()) {
        // An item is drawn in one of three ways: a bare symbol, a pill with a title, or, when
        // neither flag is set, a disc with a symbol.
        if (item.plainSymbol) {
            QColor tint = dark ? white(0.55) : black(0.5);
            tint.setAlphaF(tint.alphaF() * 0.8f);
            SymbolImage::paint(p, item.rect, item.symbol, tint);
            continue;
        }
        if (item.isPill) {
            QPainterPath capsule;
            capsule.addRoundedRect(item.rect, item.rect.height() / 2, item.rect.height() / 2);
            if (item.isSelected) {
                QLinearGradient g(item.rect.topLeft(), item.rect.bottomLeft());
                g.setColorAt(0, accent(dark ? 0.95 : 0.98));
                g.setColorAt(1, accent(dark ? 0.82 : 0.9));
                p.fillPath(capsule, g);
            } else {
                p.fillPath(capsule, dark ? white(0.08) : black(0.05));
            }
            QColor stroke = item.isSelected ? white(0.08) : (dark ? white(0.08 * 0.45) : white(0.64 * 0.7));
            p.setPen(QPen(stroke, 1));
            p.drawPath(capsule);
            // Must pick the font the item was measured with: pillFont() for the compact pills, the
            // palette font for the expanded ones at size 11.
            p.setFont(item.fontSize == 12 ? pillFont()
                                          : HistoryPalette::font(item.fontSize, QFont::DemiBold));
            p.setPen(item.isSelected ? QColor(Qt::white) : (dark ? white(0.82) : black(0.82)));
            p.drawText(item.rect, Qt::AlignCenter, item.title);
            continue;
        }
        p.setPen(item.isSelected ? QPen(accent(dark ? 0.45 : 0.35), 1) : Qt::NoPen);
        p.setBrush(item.isSelected ? accent(dark ? 0.26 : 0.16) : (dark ? white(0.08) : white(0.72)));
        p.drawEllipse(item.rect);
        const QColor tint = item.isSelected ? accent(1) : (dark ? white(0.86) : black(0.86));
        // Leaves the middle 40 percent for the symbol: 12 points in a 30-point button, 13.6 in one
        // of 34.
        const double inset = item.rect.width() * 0.3;
        SymbolImage::paint(p, item.rect.adjusted(inset, inset, -inset, -inset), item.symbol, tint);
    }

    // refresh() hides the carousel when the strip has no records, so its visibility decides
    // whether this message is drawn. The expanded form uses m_emptyState for that.
    if (!isExpanded() && !m_carousel->isVisible()) {
        const double top = topPadding + headerHeight + stackSpacing;
        const QRectF area(sidePadding, top, base.width() - 2 * sidePadding,
                          base.height() - top - bottomPadding);
        const QColor secondary = dark ? white(0.55) : black(0.5);
        QColor iconTint = secondary;
        iconTint.setAlphaF(secondary.alphaF() * 0.68f);
        // Symbol, gap and line of text, 60 points centred as one block; the text therefore starts
        // at 30 + 10 = 40.
        const double blockHeight = 30 + 10 + 20;
        const double y = area.center().y() - blockHeight / 2;
        SymbolImage::paint(p, QRectF(area.center().x() - 15, y, 30, 30),
                           emptyIconName(effectiveCompactFilter()), iconTint);
        QFont f;
        f.setPixelSize(15);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(secondary);
        p.drawText(QRectF(area.left(), y + 40, area.width(), 20), Qt::AlignCenter,
                   emptyTitle(effectiveCompactFilter()));
    }
}

void HistoryFloatingContentView::mousePressEvent(QMouseEvent* event) {
    // Back from pixels to points, the unit of the item rectangles.
    const QPointF at = event->position() / scale();
    if (event->button() == Qt::LeftButton)
        for (const HeaderItem& item : headerItems())
            if (item.rect.contains(at)) {
                // The item belongs to the list made for this loop, so it stays valid even if the
                // action changes the header. Returning straight after ends the search at the first
                // hit.
                item.action();
                update();
                return;
            }
    QWidget::mousePressEvent(event);
}

void HistoryFloatingContentView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
}

bool HistoryFloatingContentView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF at = QPointF(help->pos()) / scale();
        for (const HeaderItem& item : headerItems())
            if (!item.isPill && item.rect.contains(at)) {
                QToolTip::showText(help->globalPos(), item.tooltip, this);
                return true;
            }
        // Reached when the pointer rests between items, so a tip from the item just left does not
        // linger.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
