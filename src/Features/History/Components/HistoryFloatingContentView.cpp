#include "HistoryFloatingContentView.h"

#include "Features/History/HistoryBackdropView.h"
#include "Features/History/HistoryWindowController.h"
#include "Features/History/Managers/HistoryFloatingManager.h"
#include "Features/History/Models/HistoryRecordFilter.h"
#include "HistoryCompactCarouselView.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Shared/Localization/L10n.h"

#include "Features/History/HistoryPalette.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

using HistoryPalette::accent;
using HistoryPalette::black;
using HistoryPalette::white;

constexpr double sidePadding = 22, topPadding = 18, bottomPadding = 18, headerHeight = 30, stackSpacing = 18;
constexpr double buttonSize = 30, buttonSpacing = 8, pillSpacing = 10;

QFont pillFont() {
    QFont f;
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

struct FilterEntry {
    const char* title;
    std::optional<CaptureHistoryType> type;
};
const FilterEntry captureTypeFilters[] = {{"All", std::nullopt},
                                          {"Screenshots", CaptureHistoryType::screenshot},
                                          {"Videos", CaptureHistoryType::video},
                                          {"GIFs", CaptureHistoryType::gif}};

} // namespace

HistoryFloatingContentView::HistoryFloatingContentView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies)) {
    setObjectName(QStringLiteral("historyFloatingContent"));
    setMouseTracking(true);
    m_carousel = new HistoryCompactCarouselView(m_deps.manager, m_deps.controller, m_deps.thumbnails, this);
    m_carousel->scrollOffset = [this] { return m_compactScrollOffset; };
    m_carousel->setScrollOffset = [this](double offset) { m_compactScrollOffset = offset; };
    m_carousel->onSelect = [this](const CaptureHistoryRecord& r) { selectRecord(r); };
    if (m_deps.store)
        connect(m_deps.store, &CaptureHistoryStore::recordsChanged, this,
                &HistoryFloatingContentView::refresh);
    if (HistoryFloatingManager* manager = m_deps.manager) {
        connect(manager, &HistoryFloatingManager::settingsChanged, this,
                &HistoryFloatingContentView::refresh);
        connect(manager, &HistoryFloatingManager::presentationChanged, this, [this] { update(); });
        HistoryFloatingPanelController* panel = &manager->panelController();
        connect(panel, &HistoryFloatingPanelController::copySelection, this,
                &HistoryFloatingContentView::copySelectedRecord);
        connect(panel, &HistoryFloatingPanelController::activateSelection, this,
                &HistoryFloatingContentView::openSelectedRecord);
        connect(panel, &HistoryFloatingPanelController::deleteSelection, this,
                &HistoryFloatingContentView::deleteSelectedRecords);
        // Select-all and delete act on the expanded grid's selection only; the compact strip has none.
    }
    refresh();
}

QString HistoryFloatingContentView::emptyTitle(std::optional<CaptureHistoryType> filter) {
    if (!filter)
        return QStringLiteral("No captures yet");
    switch (*filter) {
    case CaptureHistoryType::screenshot:
        return QStringLiteral("No screenshots yet");
    case CaptureHistoryType::video:
        return QStringLiteral("No videos yet");
    case CaptureHistoryType::gif:
        return QStringLiteral("No GIFs yet");
    }
    return {};
}

QString HistoryFloatingContentView::emptyIconName(std::optional<CaptureHistoryType> filter) {
    return filter ? systemIconName(*filter) : QStringLiteral("clock.arrow.circlepath");
}

std::optional<CaptureHistoryType> HistoryFloatingContentView::effectiveCompactFilter() const {
    if (m_usesExplicitCompactFilterSelection)
        return m_selectedCompactFilter;
    return m_deps.manager ? m_deps.manager->defaultFilter() : std::nullopt;
}

QList<CaptureHistoryRecord>
HistoryFloatingContentView::filteredRecords(std::optional<CaptureHistoryType> type, const QString& searchText,
                                            HistoryFloatingTimeFilter timeFilter,
                                            std::optional<qint64> limit) const {
    if (!m_deps.store)
        return {};
    return HistoryRecordFilter::filteredRecords(m_deps.store->records(), type, searchText, timeFilter, limit,
                                                QDateTime::currentDateTimeUtc());
}

QList<CaptureHistoryRecord> HistoryFloatingContentView::compactRecords() const {
    return filteredRecords(effectiveCompactFilter(), QString(), HistoryFloatingTimeFilter::all,
                           m_deps.manager ? m_deps.manager->maxDisplayedItems() : 10);
}

double HistoryFloatingContentView::scale() const {
    return width() / HistoryFloatingLayout::compactBasePanelSize.width();
}

bool HistoryFloatingContentView::isDark() const {
    return m_deps.isDark && m_deps.isDark();
}

bool HistoryFloatingContentView::translucent() const {
    return m_deps.hasCompositingManager && m_deps.hasCompositingManager();
}

HistoryBackgroundStyle HistoryFloatingContentView::backgroundStyle() const {
    return m_deps.defaults ? HistoryBackgroundStyles::currentStoredStyle(*m_deps.defaults)
                           : HistoryBackgroundStyle::hud;
}

void HistoryFloatingContentView::refresh() {
    const QList<CaptureHistoryRecord> records = compactRecords();
    m_carousel->setVisible(!records.isEmpty());
    m_carousel->setDark(isDark());
    m_carousel->setBackgroundStyle(backgroundStyle());
    m_carousel->setRecords(records);
    QList<QUuid> ids;
    for (const CaptureHistoryRecord& r : records)
        ids << r.id;
    if (ids != m_lastActiveIds) {
        m_lastActiveIds = ids;
        syncSelectionIfNeeded();
    }
    m_carousel->setSelectedId(m_selectedId);
    update();
}

void HistoryFloatingContentView::syncSelectionIfNeeded() {
    const std::optional<QUuid> next = HistoryRecordFilter::syncedSelection(m_lastActiveIds, m_selectedId);
    const bool changed = next != m_selectedId;
    m_selectedId = next;
    m_carousel->setSelectedId(m_selectedId);
    if (changed && m_selectedId)
        m_carousel->revealSelectedRecordIfNeeded();
}

void HistoryFloatingContentView::selectCompactFilter(std::optional<CaptureHistoryType> type) {
    const QList<CaptureHistoryRecord> list =
        filteredRecords(type, QString(), HistoryFloatingTimeFilter::all,
                        m_deps.manager ? m_deps.manager->maxDisplayedItems() : 10);
    m_usesExplicitCompactFilterSelection = true;
    m_selectedCompactFilter = type;
    m_selectedId = list.isEmpty() ? std::nullopt : std::optional(list.first().id);
    m_compactScrollOffset = 0;
    refresh();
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
    for (const CaptureHistoryRecord& r : compactRecords())
        if (r.id == *m_selectedId)
            return r;
    return std::nullopt;
}

void HistoryFloatingContentView::copySelectedRecord() {
    if (const auto record = selectedActiveRecord(); record && m_deps.controller)
        m_deps.controller->copyToClipboard({*record});
}

void HistoryFloatingContentView::openSelectedRecord() {
    if (const auto record = selectedActiveRecord(); record && m_deps.controller)
        m_deps.controller->openItem(*record);
}

void HistoryFloatingContentView::deleteSelectedRecords() {
    // The compact strip has no multiple selection to delete; the expanded grid brings one.
}

QList<HistoryFloatingContentView::HeaderItem> HistoryFloatingContentView::headerItems() const {
    QList<HeaderItem> items;
    const QSizeF base = HistoryFloatingLayout::compactBasePanelSize;
    const double innerWidth = base.width() - 2 * sidePadding;
    const QFontMetricsF fm(pillFont());
    const double pillHeight = 7 * 2 + fm.height();
    double total = -pillSpacing;
    for (const FilterEntry& e : captureTypeFilters)
        total += fm.horizontalAdvance(QString::fromLatin1(e.title)) + 24 + pillSpacing;
    double x = sidePadding + (innerWidth - total) / 2;
    const std::optional<CaptureHistoryType> current = effectiveCompactFilter();
    for (const FilterEntry& e : captureTypeFilters) {
        const QString title = QString::fromLatin1(e.title);
        const double w = fm.horizontalAdvance(title) + 24;
        HeaderItem item;
        item.rect = QRectF(x, topPadding + (headerHeight - pillHeight) / 2, w, pillHeight);
        item.title = title;
        item.isPill = true;
        item.isSelected = e.type == current;
        const auto type = e.type;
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
             if (manager)
                 manager->togglePin();
         }},
        {QStringLiteral("xmark"), L10n::Common::close(), false, [manager] {
             if (manager)
                 manager->hide();
         }}};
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
    const double s = scale();
    const QSizeF base = HistoryFloatingLayout::compactBasePanelSize;
    const double top = topPadding + headerHeight + stackSpacing;
    const QRectF strip(sidePadding, top, base.width() - 2 * sidePadding, base.height() - top - bottomPadding);
    m_carousel->setGeometry(QRectF(strip.topLeft() * s, strip.size() * s).toAlignedRect());
    m_carousel->setScale(s);
}

void HistoryFloatingContentView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = scale();
    p.scale(s, s);
    const bool dark = isDark();
    const QSizeF base = HistoryFloatingLayout::compactBasePanelSize;
    const QRectF all(QPointF(0, 0), base);
    const double radius = HistoryFloatingLayout::compactBaseCornerRadius;
    HistoryBackdropView::paint(p, all, backgroundStyle(), dark, radius, translucent());
    p.setPen(QPen(dark ? white(0.1) : white(0.72), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    for (const HeaderItem& item : headerItems()) {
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
            p.setFont(pillFont());
            p.setPen(item.isSelected ? QColor(Qt::white) : (dark ? white(0.82) : black(0.82)));
            p.drawText(item.rect, Qt::AlignCenter, item.title);
            continue;
        }
        p.setPen(item.isSelected ? QPen(accent(dark ? 0.45 : 0.35), 1) : Qt::NoPen);
        p.setBrush(item.isSelected ? accent(dark ? 0.26 : 0.16) : (dark ? white(0.08) : white(0.72)));
        p.drawEllipse(item.rect);
        const QColor tint = item.isSelected ? accent(1) : (dark ? white(0.86) : black(0.86));
        SymbolImage::paint(p, item.rect.adjusted(9, 9, -9, -9), item.symbol, tint);
    }

    if (!m_carousel->isVisible()) {
        const double top = topPadding + headerHeight + stackSpacing;
        const QRectF area(sidePadding, top, base.width() - 2 * sidePadding,
                          base.height() - top - bottomPadding);
        const QColor secondary = dark ? white(0.55) : black(0.5);
        QColor iconTint = secondary;
        iconTint.setAlphaF(secondary.alphaF() * 0.68f);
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
    const QPointF at = event->position() / scale();
    if (event->button() == Qt::LeftButton)
        for (const HeaderItem& item : headerItems())
            if (item.rect.contains(at)) {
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
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
