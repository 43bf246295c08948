/*
 * Builds and runs the upload-history panel: a toolbar, an error banner and either a grid of cards
 * or an empty state. The toolbar and the filter popover write to one filter object and then call
 * refresh, which filters the records once and hands the list to the grid and the controls.
 * Deletions go from a question through a coroutine to the owner's callbacks; one flag disables the
 * delete controls meanwhile, and an error ends in the banner. Records arrive through setRecords.
 * Colours come from restyle, which must run again when the appearance changes.
 */
#include "CloudUploadHistoryView.h"

#include "CloudUploadHistoryLayout.h"
#include "CloudUploadStatusPill.h"
#include "Features/History/HistoryBackdropView.h"
#include "Features/History/HistoryPalette.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Platform/WindowSystem/DragToMove.h"
#include "Services/Cloud/CloudExpireTime.h"
#include "Services/Cloud/CloudProviderType.h"
#include "Shared/Components/ActivitySpinner.h"
#include "Shared/Components/SheetMessageBox.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesCloudHistory.h"
#include "Shared/Models/AnimatedAmount.h"

#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

using HistoryPalette::black;
using HistoryPalette::mix;
using HistoryPalette::white;

namespace {

namespace Texts = L10n::PreferencesCloudHistory;

constexpr int columns = 4;
constexpr int gap = 12;

QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QIcon tinted(const QString& symbol, const QColor& tint, int side) {
    return QIcon(QPixmap::fromImage(SymbolImage::image(symbol, side, tint, 2.0)));
}

// The grid's surface: it lays each card's shadow beneath the cards, past their own widgets.
class UploadGridSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Qt paints a parent before its children, so a shadow drawn here stays under the cards,
        // neighbours included. Retired cards are hidden but still children until Qt deletes them,
        // so the hidden check leaves them out; cards whose shadow is clear of the repainted area
        // are skipped.
        for (auto* card : findChildren<CloudUploadExpandedCardView*>(Qt::FindDirectChildrenOnly))
            if (!card->isHidden() && event->rect().intersects(card->shadowBounds()))
                card->paintShadow(p);
    }
};

// The panel's outline, over everything else and blind to the pointer.
class PanelBorder : public QWidget {
public:
    explicit PanelBorder(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColor(const QColor& color) {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_color, 1));
        const double r = CloudUploadHistoryLayout::cornerRadius;
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }

private:
    QColor m_color;
};

} // namespace

CloudUploadHistoryView::CloudUploadHistoryView(Dependencies deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("cloudUploadHistoryView"));
    // The background moves the panel.
    DragToMove::install(this);
    // Qt holds back a hidden widget's resize event until it is shown, so resizeEvent finds the
    // backdrop and the border, made further down, in place.
    resize(CloudUploadHistoryLayout::panelSize.toSize());
    m_backdrop = new HistoryBackdropView(this);
    m_backdrop->setCornerRadius(CloudUploadHistoryLayout::cornerRadius);

    auto* front = new QVBoxLayout(this);
    front->setContentsMargins(20, 18, 20, 20);
    front->setSpacing(18);

    // Toolbar.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(12);
    auto* pills = new QHBoxLayout;
    pills->setSpacing(8);
    // One width per status, read in the order of the enum's cases; a new case needs a width here
    // too.
    const int minWidths[] = {62, 78, 82};
    int i = 0;
    for (HistoryStatusFilter f : EnumCases<HistoryStatusFilter>::all) {
        auto* pill = new CloudUploadStatusPill(HistoryStatusFilters::label(f), minWidths[i++]);
        connect(pill, &QPushButton::clicked, this, [this, f] {
            m_filter.statusFilter = f;
            // Only a chosen pill springs; resets land at once.
            const bool animated = isVisible() && !reducesMotion();
            // Animated before refresh, whose updateControls selects the same pills again without
            // animation; the other way round the pills would already have landed.
            for (qsizetype k = 0; k < m_pills.size(); ++k)
                m_pills[k]->select(EnumCases<HistoryStatusFilter>::all[size_t(k)] == f, animated);
            refresh();
        });
        m_pills.append(pill);
        pills->addWidget(pill);
    }
    pills->addStretch(1);
    toolbar->addLayout(pills, 1);

    m_search = new QFrame;
    m_search->setObjectName(QStringLiteral("searchBar"));
    m_search->setFixedWidth(260);
    auto* searchRow = new QHBoxLayout(m_search);
    searchRow->setContentsMargins(14, 7, 10, 7);
    searchRow->setSpacing(8);
    auto* glass = new QLabel;
    glass->setObjectName(QStringLiteral("searchGlass"));
    searchRow->addWidget(glass);
    m_searchField = new QLineEdit;
    m_searchField->setFrame(false);
    m_searchField->setPlaceholderText(Texts::searchUploads());
    m_searchField->setAccessibleName(Texts::search());
    m_searchField->setFont(HistoryPalette::font(12, QFont::Medium));
    // The path into the search text for typing, the clear button and setText from refresh alike,
    // as they all raise textChanged.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter.searchText = text;
        refresh();
    });
    searchRow->addWidget(m_searchField, 1);
    auto* clearSearch = new QToolButton;
    clearSearch->setAutoRaise(true);
    clearSearch->setFocusPolicy(Qt::NoFocus);
    connect(clearSearch, &QToolButton::clicked, m_searchField, &QLineEdit::clear);
    m_clearSearch = clearSearch;
    searchRow->addWidget(clearSearch);
    toolbar->addWidget(m_search);

    auto* trailing = new QHBoxLayout;
    trailing->setSpacing(8);
    const auto iconButton = [](const QString& help) {
        auto* b = new QPushButton;
        b->setFixedSize(34, 34);
        b->setToolTip(help);
        b->setAccessibleName(help);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_filterButton = iconButton(Texts::filters());
    connect(m_filterButton, &QPushButton::clicked, this, &CloudUploadHistoryView::showFilterPopover);
    trailing->addWidget(m_filterButton);
    // The count of popover filters, over the button's top-right corner.
    m_filterBadge = new QLabel(this);
    m_filterBadge->setObjectName(QStringLiteral("filterBadge"));
    m_filterBadge->setFixedSize(14, 14);
    m_filterBadge->setAlignment(Qt::AlignCenter);
    // The badge lies partly over the filter button; clicks on it go through to the button.
    m_filterBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner = new ActivitySpinner(Qt::gray, 14);
    trailing->addWidget(m_spinner);
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("uploadCount"));
    m_count->setFont(HistoryPalette::font(11, QFont::DemiBold));
    trailing->addWidget(m_count);
    m_clearAll = iconButton(Texts::clearAllHistory());
    connect(m_clearAll, &QPushButton::clicked, this, &CloudUploadHistoryView::requestClearAll);
    trailing->addWidget(m_clearAll);
    m_close = iconButton(L10n::Common::close());
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_deps.close)
            m_deps.close();
    });
    trailing->addWidget(m_close);
    toolbar->addLayout(trailing);
    // The toolbar's widgets were made without a parent. Joining the view's layout makes them its
    // children, which also gives the view ownership and lets mapTo in placeFilterBadge work.
    front->addLayout(toolbar);

    // Error banner.
    m_banner = new QFrame;
    m_banner->setObjectName(QStringLiteral("errorBanner"));
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(16, 6, 16, 6);
    bannerRow->setSpacing(6);
    auto* warning = new QLabel;
    warning->setPixmap(QPixmap::fromImage(
        SymbolImage::image(QStringLiteral("exclamationmark.triangle.fill"), 12, QColor(255, 149, 0), 2.0)));
    bannerRow->addWidget(warning);
    m_bannerText = new QLabel;
    m_bannerText->setObjectName(QStringLiteral("errorText"));
    m_bannerText->setWordWrap(true);
    bannerRow->addWidget(m_bannerText, 1);
    auto* dismiss = new QPushButton(Texts::dismiss());
    dismiss->setFont(HistoryPalette::font(10, QFont::Normal));
    connect(dismiss, &QPushButton::clicked, this, &CloudUploadHistoryView::dismissError);
    bannerRow->addWidget(dismiss);
    front->addWidget(m_banner);

    // Content.
    m_content = new QStackedWidget;
    m_empty = new QFrame;
    m_empty->setObjectName(QStringLiteral("emptyState"));
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    auto* emptyIcon = new QLabel;
    emptyIcon->setObjectName(QStringLiteral("emptyIcon"));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon);
    m_emptyTitle = new QLabel;
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setFont(HistoryPalette::font(14, QFont::Normal));
    emptyColumn->addWidget(m_emptyTitle);
    m_emptyReset = new QPushButton(Texts::resetFilters());
    m_emptyReset->setFont(HistoryPalette::font(12, QFont::Normal));
    connect(m_emptyReset, &QPushButton::clicked, this, [this] {
        m_filter.resetAll();
        m_searchField->clear();
        // The field raises textChanged only if it held text; with an empty field this call alone
        // brings back the records.
        refresh();
    });
    emptyColumn->addWidget(m_emptyReset, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_content->addWidget(m_empty);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutGrid sets the grid's size itself, so the scroll area must not stretch it. With both
    // scroll bars off, the viewport's width does not depend on the grid's height.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid = new UploadGridSurface;
    m_grid->setObjectName(QStringLiteral("uploadGrid"));
    m_grid->setAutoFillBackground(false);
    m_scroll->setWidget(m_grid);
    // The columns follow the viewport, which gets its width only once the layouts have run.
    m_scroll->viewport()->installEventFilter(this);
    m_content->addWidget(m_scroll);
    front->addWidget(m_content, 1);

    m_border = new PanelBorder(this);
    m_searchShadow = new QGraphicsDropShadowEffect(m_search);
    m_searchShadow->setBlurRadius(14);
    m_searchShadow->setOffset(0, 3);
    m_search->setGraphicsEffect(m_searchShadow);

    // Last, since both reach into widgets made above: restyle looks labels up by name, and refresh
    // fills the grid, the controls and the badge. No card exists before refresh; each gets its
    // look as rebuildGrid makes it.
    restyle();
    refresh();
}

// An empty std::function tests false and would throw if called, so this getter and the two below
// test first and fall back to light, to full motion and to the hud background.
bool CloudUploadHistoryView::isDark() const {
    return m_deps.isDark && m_deps.isDark();
}

bool CloudUploadHistoryView::reducesMotion() const {
    return m_deps.reducesMotion && m_deps.reducesMotion();
}

HistoryBackgroundStyle CloudUploadHistoryView::backgroundStyle() const {
    return m_deps.backgroundStyle ? m_deps.backgroundStyle() : HistoryBackgroundStyle::hud;
}

void CloudUploadHistoryView::setRecords(QList<CloudUploadRecord> records) {
    m_records = std::move(records);
    refresh();
}

QList<CloudUploadRecord> CloudUploadHistoryView::filteredRecords() const {
    return m_filter.filteredRecords(m_records, m_deps.now ? m_deps.now() : QDateTime::currentDateTimeUtc());
}

// Setting the field raises textChanged, which calls refresh again from inside. By then the field
// and the filter agree, so the inner call does not set it again and the nesting ends after one
// step.
void CloudUploadHistoryView::refresh() {
    if (m_searchField->text() != m_filter.searchText)
        m_searchField->setText(m_filter.searchText);
    // Filtered once: the grid and the count show the same list.
    const QList<CloudUploadRecord> shown = filteredRecords();
    rebuildGrid(shown);
    updateControls(shown);
}

// For changes that leave the grid alone, such as the deleting flag or the error; it filters again
// to get the count.
void CloudUploadHistoryView::updateControls() {
    updateControls(filteredRecords());
}

void CloudUploadHistoryView::updateControls(const QList<CloudUploadRecord>& shown) {
    for (qsizetype i = 0; i < m_pills.size(); ++i)
        m_pills[i]->select(EnumCases<HistoryStatusFilter>::all[size_t(i)] == m_filter.statusFilter, false);
    m_clearSearch->setVisible(!m_filter.searchText.isEmpty());
    const int active = m_filter.activeFilterCount();
    m_filterBadge->setText(QString::number(active));
    m_filterBadge->setVisible(active > 0);
    placeFilterBadge();
    m_spinner->setVisible(m_isDeleting);
    m_count->setText(Texts::uploadsCount(int(shown.size())));
    // Looks at the whole history, not the filtered list, so it stays usable when a search finds
    // nothing.
    m_clearAll->setEnabled(!m_records.isEmpty() && !m_isDeleting);
    m_banner->setVisible(m_deleteError.has_value());
    m_bannerText->setText(m_deleteError.value_or(QString()));
    const bool searching = !m_filter.searchText.isEmpty() || m_filter.hasActiveFilters();
    m_emptyTitle->setText(searching ? Texts::noResultsFound() : Texts::noUploadsYet());
    m_emptyReset->setVisible(m_filter.hasActiveFilters());
    m_content->setCurrentWidget(shown.isEmpty() ? static_cast<QWidget*>(m_empty) : m_scroll);
    // Reaches cards made during a deletion too, as refresh ends here after rebuilding the grid.
    for (CloudUploadExpandedCardView* card : m_cards)
        card->setDeleting(m_isDeleting);
}

namespace {

// Later: the list may change while one of the card's own buttons is still on the stack (a
// confirmation's event loop).
void retire(QWidget* card) {
    // Hidden at once, so neither the card nor its shadow is drawn while the deletion waits for the
    // event loop.
    card->hide();
    card->deleteLater();
}

} // namespace

void CloudUploadHistoryView::rebuildGrid(const QList<CloudUploadRecord>& shown) {
    // Cards of records still shown are kept, so a hover or a running preview load survives.
    QList<CloudUploadExpandedCardView*> kept;
    // Old cards wait here by id and are taken out as their records come up. With cards A, B, C and
    // records C, A, D: C and A move over in the new order, D is built, and B, left in the map, is
    // retired.
    QHash<QUuid, CloudUploadExpandedCardView*> byId;
    for (CloudUploadExpandedCardView* card : m_cards)
        byId.insert(card->record().id, card);
    const CloudUploadPreview::Clock now = m_deps.now;
    const QString language = m_deps.languageTag ? m_deps.languageTag() : QStringLiteral("en");
    for (const CloudUploadRecord& r : shown) {
        CloudUploadExpandedCardView* card = byId.take(r.id);
        // A card copies its record when built and offers no way to change it, so an altered record
        // with the same id gets a new card.
        if (card && !(card->record() == r)) {
            retire(card);
            card = nullptr;
        }
        if (!card) {
            CloudUploadExpandedCardView::Actions actions;
            actions.copyText = m_deps.copyText;
            actions.openURL = m_deps.openURL;
            actions.loadRemote = m_deps.loadRemote;
            // The card is a child of the grid inside this view, so `this` outlives it; the record
            // is copied, as the loop's reference points into a list that is gone later.
            actions.onDelete = [this, r] { deleteRecord(r); };
            actions.reducesMotion = m_deps.reducesMotion;
            card = new CloudUploadExpandedCardView(r, now, language, std::move(actions), m_grid);
            // Styled here because restyle reaches only cards already in m_cards. The show is
            // needed because Qt does not show a child added to a parent already visible.
            card->setAppearance(backgroundStyle(), isDark());
            card->show();
        }
        kept.append(card);
    }
    for (CloudUploadExpandedCardView* card : std::as_const(byId))
        retire(card);
    m_cards = kept;
    layoutGrid();
}

// At the panel's width of 1040 the viewport is 1000: 988 inside the side gaps, four columns of
// (988 - 36) / 4 = 238, and cards 198 high.
void CloudUploadHistoryView::layoutGrid() {
    const int width = m_scroll->viewport()->width();
    if (width <= 0)
        return;
    const int inner = width - 2 * 6;
    const int column = (inner - (columns - 1) * gap) / columns;
    const int height = CloudUploadExpandedCardView::heightFor(column);
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        // Card 5 lands in row 1, column 1: its cell starts at 6 + 250 = 256 across and 4 + 210 =
        // 214 down. The widget is a margin larger on each side, to give the lift room, so the gap
        // is kept between cells and not between widgets.
        const int row = int(i) / columns, col = int(i) % columns;
        const int m = CloudUploadExpandedCardView::margin;
        m_cards[i]->setGeometry(
            QRect(6 + col * (column + gap), 4 + row * (height + gap), column, height).adjusted(-m, -m, m, m));
    }
    // Rounded up: 9 cards make (9 + 3) / 4 = 3 rows, and the grid is 4 + 3 * 198 + 2 * 12 + 14 =
    // 636 high. Shadows are clipped at the grid's edge, so the space at the top, bottom and sides
    // is all that the outer ones have.
    const int rows = int((m_cards.size() + columns - 1) / columns);
    m_grid->resize(width, 4 + rows * height + std::max(0, rows - 1) * gap + 14);
    // The shadows reach past the cards: a card that went or moved leaves none behind.
    m_grid->update();
}

void CloudUploadHistoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Neither the backdrop nor the border is in the layout, so both are sized and stacked here.
    // The badge is placed last, and raised above the border.
    m_backdrop->setGeometry(rect());
    m_backdrop->lower();
    m_border->setGeometry(rect());
    m_border->raise();
    layoutGrid();
    placeFilterBadge();
}

bool CloudUploadHistoryView::eventFilter(QObject* watched, QEvent* event) {
    // The viewport can change width after this view's own resize event, when its layouts run. The
    // event is only watched and still goes to the viewport.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        layoutGrid();
    return QWidget::eventFilter(watched, event);
}

void CloudUploadHistoryView::placeFilterBadge() {
    // Pending layout changes are carried out first, as the button's position would otherwise be
    // the old one.
    if (layout())
        layout()->activate();
    // For a 34 wide button the 14 wide badge starts at 34 - 14 + 3 = 23 across and -3 down, so it
    // sticks out 3 past the top-right corner.
    m_filterBadge->move(m_filterButton->mapTo(this, QPoint(m_filterButton->width() - 14 + 3, -3)));
    m_filterBadge->raise();
}

void CloudUploadHistoryView::setDeleting(bool deleting) {
    m_isDeleting = deleting;
    updateControls();
}

void CloudUploadHistoryView::dismissError() {
    m_deleteError.reset();
    updateControls();
}

void CloudUploadHistoryView::deleteRecord(const CloudUploadRecord& record) {
    if (m_isDeleting || !m_deps.deleteFromCloud)
        return;
    // The window may be closed while the question is up, taking this view along.
    QPointer<CloudUploadHistoryView> self(this);
    // The record is copied into the answer, since the reference may lead into a card that is
    // retired while the question is open.
    const auto confirmed = [self, asked = record](bool yes) {
        if (self && yes)
            self->runDelete(asked);
    };
    if (m_deps.confirmDelete)
        m_deps.confirmDelete(this, record, confirmed);
    else
        askDelete(this, record, confirmed);
}

// Taken by value: a coroutine's reference parameter could dangle once it has suspended. The caller
// drops the returned task; a QCoro task starts at once and runs on without it.
QCoro::Task<void> CloudUploadHistoryView::runDelete(CloudUploadRecord record) {
    QPointer<CloudUploadHistoryView> self(this);
    m_deleteError.reset();
    setDeleting(true);
    auto deleting = m_deps.deleteFromCloud(record);
    const CloudResult<void> done = co_await deleting;
    // A window closed meanwhile shows nothing; the manager has finished the work either way.
    if (!self)
        co_return;
    // The error is set before setDeleting, whose updateControls then shows the banner and frees
    // the controls in one go. Nothing is taken out of m_records here; the grid changes when
    // setRecords brings a new list.
    if (!done)
        m_deleteError = Texts::failedToDelete(record.fileName, done.error().localizedDescription());
    setDeleting(false);
    Q_EMIT deletionFinished();
}

void CloudUploadHistoryView::requestClearAll() {
    if (m_records.isEmpty() || m_isDeleting)
        return;
    const int total = int(m_records.size());
    // With 12 uploads and 5 of them shown, 7 are hidden; the question gets both numbers, as the
    // action covers the hidden ones too.
    const int hidden = total - int(filteredRecords().size());
    QPointer<CloudUploadHistoryView> self(this);
    const auto chosen = [self](ClearChoice choice) {
        if (!self)
            return;
        if (choice == ClearChoice::deleteFromCloud)
            self->deleteAllFromCloud();
        else if (choice == ClearChoice::clearHistoryOnly)
            self->clearHistoryOnly();
    };
    if (m_deps.confirmClearAll)
        m_deps.confirmClearAll(this, total, hidden, chosen);
    else
        askClearAll(this, total, hidden, chosen);
}

void CloudUploadHistoryView::deleteAllFromCloud() {
    // Asked again here: a deletion may have begun while the question was open.
    if (m_isDeleting || !m_deps.deleteAllFromCloud)
        return;
    // Every record of the history, whatever the search and filters show.
    runDeleteAll(m_records);
}

// Works on its own copy of the list, so a setRecords during the deletion does not change what is
// deleted. Otherwise it follows runDelete, with one message for the whole batch.
QCoro::Task<void> CloudUploadHistoryView::runDeleteAll(QList<CloudUploadRecord> records) {
    QPointer<CloudUploadHistoryView> self(this);
    m_deleteError.reset();
    setDeleting(true);
    auto deleting = m_deps.deleteAllFromCloud(std::move(records));
    const CloudResult<void> done = co_await deleting;
    if (!self)
        co_return;
    if (!done)
        m_deleteError = Texts::someFilesCouldNotBeDeleted(done.error().localizedDescription());
    setDeleting(false);
    Q_EMIT deletionFinished();
}

// Needs no deleting flag, as the callback returns its result directly. On failure the banner gives
// the reason.
void CloudUploadHistoryView::clearHistoryOnly() {
    if (!m_deps.clearHistory)
        return;
    // A failed write must not look like an emptied history.
    if (const auto cleared = m_deps.clearHistory(); !cleared)
        m_deleteError = Texts::clearHistoryFailed(cleared.error().localizedDescription());
    updateControls();
}

void CloudUploadHistoryView::showFilterPopover() {
    // Built afresh from the filter at each opening and deleted on close. As a child of the view it
    // takes its look from the view's style sheet.
    auto* popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("filterPopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFixedWidth(220);
    auto* column = new QVBoxLayout(popover);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    const auto section = [&](const QString& title, QComboBox* picker) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        auto* label = new QLabel(title);
        label->setFont(HistoryPalette::font(11, QFont::DemiBold));
        box->addWidget(label);
        picker->setAccessibleName(title);
        box->addWidget(picker);
        column->addLayout(box);
    };
    auto* provider = new QComboBox;
    // The first entry carries no value and stands for no filter; it stays the current one unless a
    // filter is set below.
    provider->addItem(Texts::statusAll());
    for (CloudProviderType t : EnumCases<CloudProviderType>::all)
        provider->addItem(CloudProviders::displayName(t), toRaw(t));
    if (m_filter.providerFilter)
        provider->setCurrentIndex(provider->findData(toRaw(*m_filter.providerFilter)));
    section(Texts::provider(), provider);
    auto* expiry = new QComboBox;
    expiry->addItem(Texts::statusAll());
    for (CloudExpireTime t : EnumCases<CloudExpireTime>::all)
        expiry->addItem(CloudExpire::displayName(t), toRaw(t));
    if (m_filter.expireFilter)
        expiry->setCurrentIndex(expiry->findData(toRaw(*m_filter.expireFilter)));
    section(Texts::expireTime(), expiry);
    auto* sort = new QComboBox;
    for (HistorySortOrder o : EnumCases<HistorySortOrder>::all)
        sort->addItem(HistorySortOrders::label(o), toRaw(o));
    sort->setCurrentIndex(sort->findData(toRaw(m_filter.sortOrder)));
    section(Texts::sortBy(), sort);
    auto* reset = new QPushButton(Texts::resetFilters());
    reset->setFont(HistoryPalette::font(11, QFont::Normal));
    reset->setVisible(m_filter.hasActiveFilters());
    column->addWidget(reset, 0, Qt::AlignLeft);

    QPointer<QPushButton> resetButton(reset);
    const auto apply = [this, provider, expiry, sort, resetButton] {
        m_filter.providerFilter = fromRaw<CloudProviderType>(provider->currentData().toString());
        m_filter.expireFilter = fromRaw<CloudExpireTime>(expiry->currentData().toString());
        m_filter.sortOrder =
            fromRaw<HistorySortOrder>(sort->currentData().toString()).value_or(HistorySortOrder::newestFirst);
        refresh();
        if (resetButton)
            resetButton->setVisible(m_filter.hasActiveFilters());
    };
    // Connected after the pickers got their first values, so opening the popover does not refresh
    // the grid. With the popover as context, the connections end with it.
    for (QComboBox* picker : {provider, expiry, sort})
        connect(picker, &QComboBox::currentIndexChanged, popover, apply);
    connect(reset, &QPushButton::clicked, popover, [this, provider, expiry, sort, reset] {
        // Puts the status back to all as well, though it has no picker here, and keeps the search.
        m_filter.resetFilters();
        for (QComboBox* picker : {provider, expiry, sort}) {
            // Unblocked, the first picker's change would run apply, which would write the other
            // two pickers' old choices back into the filter and refresh at each step. Index 0 of
            // the sort picker has to be newest first, to agree with resetFilters.
            const QSignalBlocker block(picker);
            picker->setCurrentIndex(0);
        }
        refresh();
        reset->setVisible(false);
    });
    // Sized before it is moved, since its width goes into the centring: 34 / 2 - 220 / 2 = -93, so
    // it starts 93 left of the button's left edge, and 6 below the button.
    popover->adjustSize();
    popover->move(m_filterButton->mapToGlobal(
        QPoint(m_filterButton->width() / 2 - popover->width() / 2, m_filterButton->height() + 6)));
    popover->show();
}

// Asks the owner for dark mode, background and translucency and works the colours out anew, so it
// can be run again at any change. The object names given to the widgets are the selectors of the
// sheet: a renamed widget loses its style.
void CloudUploadHistoryView::restyle() {
    const bool dark = isDark();
    const bool solid = backgroundStyle() == HistoryBackgroundStyle::solid;
    const bool translucent = m_deps.translucent && m_deps.translucent();
    m_backdrop->setStyle(backgroundStyle());
    m_backdrop->setDark(dark);
    m_backdrop->setTranslucent(translucent);
    const QColor primary = dark ? white(0.92) : black(0.85);
    const QColor secondary = dark ? white(0.55) : black(0.5);
    const QColor chromeFill = dark ? white(0.07) : white(solid ? 0.76 : 0.52);
    const QColor chromeBorder = dark ? white(0.08) : white(0.64);
    static_cast<PanelBorder*>(m_border)->setColor(dark ? white(0.1) : white(0.72));
    m_searchShadow->setColor(dark ? black(0.18) : black(0.07));
    const QColor pillBorder = dark ? white(0.08 * 0.45) : white(0.64 * 0.7);
    const QColor control = dark ? white(0.08) : white(0.72);
    const QColor unselected = dark ? white(0.08) : black(0.05);
    const QColor accentTop = HistoryPalette::accent(dark ? 0.95 : 0.98);
    const QColor accentBottom = HistoryPalette::accent(dark ? 0.82 : 0.9);
    const QColor errorTint = QColor(255, 149, 0, int(255 * (dark ? 0.18 : 0.11)));
    QString sheet;
    CloudUploadStatusPill::Look pill;
    pill.text = dark ? white(0.82) : black(0.82 * 0.85);
    pill.selectedText = Qt::white;
    pill.fill = unselected;
    pill.border = pillBorder;
    pill.selectedBorder = white(0.08);
    pill.accentTop = accentTop;
    pill.accentBottom = accentBottom;
    for (CloudUploadStatusPill* p : m_pills)
        p->setLook(pill);
    sheet += QStringLiteral("#searchBar{background:%1;border:1px solid %2;border-radius:16px;}"
                            "#searchBar QLineEdit{background:transparent;color:%3;}")
                 .arg(rgba(chromeFill), rgba(chromeBorder), rgba(primary));
    sheet += QStringLiteral("#uploadCount{color:%1;background:%2;border:1px solid %3;border-radius:14px;"
                            "padding:6px 11px;}")
                 .arg(rgba(dark ? white(0.72) : black(0.72 * 0.85)), rgba(unselected), rgba(pillBorder));
    sheet += QStringLiteral("#errorBanner{background:%1;border:1px solid %2;border-radius:14px;}"
                            "#errorText{color:rgb(255,149,0);font-size:11px;}")
                 .arg(rgba(errorTint), rgba(QColor(255, 149, 0, 56)));
    sheet += QStringLiteral("#emptyState{background:%1;border:1px solid %2;border-radius:20px;}"
                            "#emptyState QLabel{color:%3;}")
                 .arg(rgba(chromeFill), rgba(chromeBorder), rgba(secondary));
    sheet +=
        QStringLiteral("#uploadGrid, QScrollArea, QScrollArea > QWidget > QWidget{background:transparent;}");
    sheet += QStringLiteral("#filterPopover{background:%1;border:1px solid %2;border-radius:10px;}")
                 .arg(rgba(dark ? QColor(44, 44, 48) : QColor(248, 248, 250)),
                      rgba(dark ? white(0.1) : black(0.1)));
    setStyleSheet(sheet);
    // Set on the three buttons themselves, as a QPushButton rule in the view's sheet would also
    // catch the reset and dismiss buttons. The radius of 17 is half their 34 side, which makes
    // them circles.
    const QString round =
        QStringLiteral("QPushButton{background:%1;border:none;border-radius:17px;color:white;"
                       "font-size:8px;font-weight:700;}")
            .arg(rgba(control));
    for (QPushButton* b : {m_filterButton, m_clearAll, m_close})
        b->setStyleSheet(round);
    const QColor iconTint = dark ? white(0.86) : black(0.86 * 0.85);
    m_filterButton->setIcon(tinted(QStringLiteral("line.3.horizontal.decrease"), iconTint, 12));
    m_clearAll->setIcon(tinted(QStringLiteral("trash"), QColor(255, 69, 58), 12));
    m_close->setIcon(tinted(QStringLiteral("xmark"), iconTint, 12));
    m_clearSearch->setIcon(tinted(QStringLiteral("xmark.circle.fill"), secondary, 12));
    // The results are used unchecked, so these names must match those given in the constructor.
    findChild<QLabel*>(QStringLiteral("searchGlass"))
        ->setPixmap(
            QPixmap::fromImage(SymbolImage::image(QStringLiteral("magnifyingglass"), 12, secondary, 2.0)));
    findChild<QLabel*>(QStringLiteral("emptyIcon"))
        ->setPixmap(
            QPixmap::fromImage(SymbolImage::image(QStringLiteral("icloud.slash"), 32, secondary, 2.0)));
    m_spinner->setColor(secondary);
    m_filterBadge->setStyleSheet(
        QStringLiteral("background:%1;color:white;border-radius:7px;font-size:8px;font-weight:700;")
            .arg(rgba(HistoryPalette::accent(1))));
    for (CloudUploadExpandedCardView* card : m_cards)
        card->setAppearance(backgroundStyle(), dark);
    update();
}

// Stands in when the owner gives no question of its own. An answer other than the delete button
// counts as no.
void CloudUploadHistoryView::askDelete(QWidget* parent, const CloudUploadRecord& record,
                                       const std::function<void(bool)>& confirmed) {
    auto* owned = new QMessageBox(parent);
    QMessageBox& box = *owned;
    box.setObjectName(QStringLiteral("cloudUploadDeleteConfirmation"));
    box.setIcon(QMessageBox::Warning);
    const QString question =
        Texts::deleteOneTitle(record.fileName, CloudProviders::displayName(record.providerType));
    box.setWindowTitle(question);
    box.setText(question);
    QPushButton* remove = box.addButton(L10n::Common::deleteAction(), QMessageBox::DestructiveRole);
    remove->setAccessibleName(L10n::Common::deleteAction());
    QPushButton* cancel = box.addButton(L10n::Common::cancel(), QMessageBox::RejectRole);
    // Return deletes and Escape cancels. askClearAll, which concerns the whole history, has Cancel
    // for both.
    box.setDefaultButton(remove);
    box.setEscapeButton(cancel);
    // A window closed while it asks takes the box along, and nothing is answered.
    SheetMessageBox::open(owned, parent,
                          [remove, confirmed](QAbstractButton* clicked) { confirmed(clicked == remove); });
}

void CloudUploadHistoryView::askClearAll(QWidget* parent, int total, int hidden,
                                         const std::function<void(ClearChoice)>& chosen) {
    auto* owned = new QMessageBox(parent);
    QMessageBox& box = *owned;
    box.setObjectName(QStringLiteral("cloudUploadClearConfirmation"));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(Texts::clearAllTitle());
    box.setText(Texts::clearAllTitle());
    box.setInformativeText(Texts::clearAllMessage() + QStringLiteral("\n\n") +
                           Texts::deleteAllScope(total, hidden));
    QPushButton* cloud = box.addButton(Texts::deleteFromCloudAndClear(), QMessageBox::DestructiveRole);
    QPushButton* local = box.addButton(Texts::clearHistoryOnly(), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(L10n::Common::cancel(), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    SheetMessageBox::open(owned, parent, [cloud, local, chosen](QAbstractButton* clicked) {
        // Whatever is not one of the two named buttons, Escape included, ends as cancel.
        chosen(clicked == cloud   ? ClearChoice::deleteFromCloud
               : clicked == local ? ClearChoice::clearHistoryOnly
                                  : ClearChoice::cancel);
    });
}
