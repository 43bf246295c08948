/*
 * Builds the popover in which one colour role is picked, mixed and kept as a favourite. The store
 * and the selected-colour binding hold the lasting data; the widgets are disposable, and a change
 * to the store or to the draft state leads to rebuild(), which remakes the favourites and palette
 * grids, places the picker panel and refills the nested chooser if it is open. A draft writes its
 * colour straight to the selection as a preview, so the earlier colour is saved first, and then
 * either restored on cancel or forgotten on apply. State has to be settled before a nested popover
 * is closed, because closing it can cancel a favourite draft.
 */
#include "QuickPropertiesColorPopover.h"

#include "AnnotateColorDraggable.h"
#include "AnnotateColorDropTarget.h"
#include "Shared/Components/EditorKit/ColorSwatches.h"
#include "Shared/Components/EditorKit/CustomColorPickerPanel.h"
#include "Shared/Components/EditorKit/EditorPopover.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Five cells and four gaps take 5 * 24 + 4 * 8 = 152 points, which fits the 172 left of the
// 196-point width after 12 of padding on both sides.
constexpr int kColumns = 5;
constexpr int kCell = 24;
constexpr int kGap = 8;
constexpr int kWidth = 196;
constexpr int kPadding = 12;

QLabel* caption(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SidebarColors::labelSecondary());
    label->setPalette(palette);
    return label;
}

// A grid of the popover's five 24-point columns, 8 points apart.
QGridLayout* grid(QWidget* owner) {
    // The minimum column width keeps a part-filled row on the same columns as a full one, and the
    // alignment leaves spare width to the right instead of spreading the cells.
    auto* g = new QGridLayout(owner);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(kGap);
    g->setVerticalSpacing(kGap);
    g->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (int c = 0; c < kColumns; ++c)
        g->setColumnMinimumWidth(c, kCell);
    return g;
}

// Places the widget by the number of items already there: with six in the grid, n is 6 and the
// seventh goes to row 1, column 1. This holds as long as items take one cell and are only added in
// order.
void append(QGridLayout* g, QWidget* w) {
    const int n = g->count();
    g->addWidget(w, n / kColumns, n % kColumns);
}

// Taking a QRectF matters for callers that pass rect(): a 24-point cell has its centre at 12, so a
// 22-point circle starts at 1 on both axes. QRect's own integer center() would give 11.
QRectF centred(const QRectF& r, double side) {
    return {r.center().x() - side / 2, r.center().y() - side / 2, side, side};
}

// The drop slot's and empty target's circle.
void paintDropCircle(QPainter& p, const QRectF& circle, bool targeted, bool tintsFill, double plusSize) {
    const QPalette palette = QGuiApplication::palette();
    const QColor accent = PlatformColors::accent(palette);
    const QColor secondary = PlatformColors::secondary(palette);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Only a caller that asks for tintsFill gets the accent fill while a drag hovers; the grid
    // slot passes false and shows the hover by its outline and arrow alone.
    p.setBrush(targeted && tintsFill ? withOpacity(accent, 0.1)
                                     : withOpacity(SidebarColors::itemDefault(palette), 0.55));
    // Half a point in from the edge, because the 1-point outline is centred on the path and would
    // otherwise spill outside the circle.
    const QRectF disc = circle.adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawEllipse(disc);
    QPen dashed(targeted ? withOpacity(accent, 0.65) : withOpacity(secondary, 0.35), 1);
    // Dash lengths count in pen widths; with a pen of 1 that is 3 points drawn and 2 left open.
    dashed.setDashPattern({3, 2});
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc);
    SymbolImage::paint(p, centred(circle, SymbolImage::sideForFontSize(plusSize)),
                       targeted ? u"arrow.down" : u"plus", targeted ? accent : secondary);
}

// A remove badge on a swatch's top-trailing corner.
class RemoveBadge final : public QAbstractButton {
public:
    RemoveBadge(const QString& help, QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(11, 11);
        setToolTip(help);
        setAccessibleName(help);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ColorSwatchPainting::paintDeleteBadge(p, rect(), 8);
    }
};

// A draft's swatch: the colour being mixed; a click selects it.
class DraftSwatch final : public QAbstractButton {
public:
    DraftSwatch(std::function<QColor()> color, std::function<bool()> selected, QWidget* parent)
        : QAbstractButton(parent), m_color(std::move(color)), m_selected(std::move(selected)) {
        setFixedSize(kCell, kCell);
        setToolTip(L10n::Common::custom());
        setAccessibleName(L10n::Common::custom());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ColorSwatchPainting::paintCircle(p, centred(rect(), 22), m_color(), m_selected(), 11, true);
    }

private:
    // Both callbacks are asked again at every paint, so a plain update() is enough to follow the
    // colour while it is being mixed.
    std::function<QColor()> m_color;
    std::function<bool()> m_selected;
};

// The plus that starts a draft, drawn in the same 22-point circle as the swatches so that it lines
// up with them; makeAddButton connects what a click does.
class AddSwatch final : public QAbstractButton {
public:
    explicit AddSwatch(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(kCell, kCell);
        setToolTip(L10n::Common::custom());
        setAccessibleName(L10n::Common::custom());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ColorSwatchPainting::paintAdd(p, centred(rect(), 22), ColorSwatchButton::plusSize(22));
    }
};

// Takes a section off screen and out of its parent at once, but destroys it later. Detaching also
// removes it from the layout, so the insert positions used right afterwards are correct, and from
// findChildren. Deletion has to wait because a rebuild is often started by a click on a button
// inside that very section, which must survive until its handler returns. Null is accepted for the
// first build.
void discard(QWidget* w) {
    if (!w)
        return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

} // namespace

// ---- Palette swatch ----

QuickPropertiesPaletteColorButton::QuickPropertiesPaletteColorButton(Configuration configuration,
                                                                     QWidget* parent)
    : QAbstractButton(parent), m_configuration(std::move(configuration)) {
    setFixedSize(kCell, kCell);
    setToolTip(m_configuration.title);
    setAccessibleName(m_configuration.title);
    // The title is the same for every colour that is not clear, so the hex name, such as #ff3b30
    // for 255, 59, 48, is what tells swatches apart for assistive technology.
    setAccessibleDescription(m_configuration.color.name());
    annotateColorDraggable(*this, m_configuration.color, m_configuration.sourceFavoriteRole);
    if (m_configuration.onSelect)
        connect(this, &QAbstractButton::clicked, this, [this] { m_configuration.onSelect(); });
    if (m_configuration.overlayAction) {
        // The badge is a child button and takes its own clicks, so removing a colour does not also
        // select it. It sits at x = 24 - 11 = 13, y = 0.
        m_badge = new RemoveBadge(m_configuration.overlayHelp, this);
        m_badge->move(width() - m_badge->width(), 0);
        connect(m_badge, &QAbstractButton::clicked, this, [this] { m_configuration.overlayAction(); });
    }
    if (m_configuration.onDropPayload)
        m_drop = new AnnotateColorDropTarget(*this, m_configuration.onDropPayload);
}

void QuickPropertiesPaletteColorButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ColorSwatchPainting::paintCircle(p, centred(rect(), 22), m_configuration.color, isSelected(), 11, true);
    // The hover ring is 2 points wide on a path inset by 1, so it fills the outermost 2 points of
    // the cell and is not clipped.
    if (m_drop && m_drop->isTargeted()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withOpacity(PlatformColors::accent(palette()), 0.75), 2));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

// ---- Favourite drop targets ----

QuickPropertiesFavoriteDropTarget::QuickPropertiesFavoriteDropTarget(
    Kind kind, std::function<void()> onTap, std::function<void(const ColorDragPayload&)> onDropPayload,
    QWidget* parent)
    : QAbstractButton(parent), m_kind(kind),
      m_drop(new AnnotateColorDropTarget(*this, std::move(onDropPayload))) {
    setToolTip(L10n::Common::custom());
    setAccessibleName(L10n::Common::custom());
    // A slot is one more cell of the favourites grid, while the empty target stands alone in its
    // row and may grow wider to fit its text.
    if (kind == Kind::slot)
        setFixedSize(kCell, kCell);
    else
        setMinimumHeight(38);
    // The callback is called without a check, so onTap must not be empty.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

bool QuickPropertiesFavoriteDropTarget::isTargeted() const {
    return m_drop->isTargeted();
}

QSize QuickPropertiesFavoriteDropTarget::sizeHint() const {
    if (m_kind == Kind::slot)
        return {kCell, kCell};
    // The width inside the popover's padding: 196 - 2 * 12 = 172.
    return {kWidth - 2 * kPadding, 38};
}

void QuickPropertiesFavoriteDropTarget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool targeted = isTargeted();
    if (m_kind == Kind::slot) {
        paintDropCircle(p, centred(rect(), 22), targeted, false, 9);
        return;
    }
    // Centred vertically: at a height of 38 the circle runs from 7 to 31. The text then starts 6
    // points after its right edge, at x = 30.
    const QRectF circle(0, height() / 2.0 - 12, 24, 24);
    paintDropCircle(p, circle, targeted, true, 10);
    p.setFont(Typography::labelSmall());
    p.setPen(targeted ? PlatformColors::accent(palette()) : SidebarColors::labelSecondary(palette()));
    p.drawText(QRectF(circle.right() + 6, 0, width() - circle.right() - 6, height()),
               Qt::AlignLeft | Qt::AlignVCenter, L10n::Common::dragColorsHere());
}

// ---- Popover ----

QuickPropertiesColorPopover::QuickPropertiesColorPopover(QString title, Binding<QColor> selectedColor,
                                                         QList<QColor> colors, ColorPaletteRole role,
                                                         ColorPaletteStore& store,
                                                         std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_selectedColor(std::move(selectedColor)),
      m_colors(std::move(colors)), m_role(role), m_store(store), m_dismiss(std::move(dismiss)),
      m_draftCustomColor(QColor(255, 59, 48)) {
    setFixedWidth(kWidth);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_column->setSpacing(int(Spacing::sm));
    // The fixed rows go in first: title, favourites caption, divider, colours caption. rebuild()
    // inserts its sections between and after them by index, so adding or moving a row here means
    // changing the indexes 2 and 5 there.
    m_column->addWidget(caption(m_title, Typography::labelMedium(), this));
    m_column->addWidget(caption(L10n::Common::favorite(), Typography::labelSmall(), this));
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    m_column->addWidget(divider);
    m_column->addWidget(caption(L10n::Common::colors(), Typography::labelSmall(), this));
    // The starting count that favoritesChanged compares with, so it is read before the signal is
    // connected.
    m_favoriteCount = favoriteColors().size();
    connect(&m_store, &ColorPaletteStore::favoriteColorsChanged, this,
            &QuickPropertiesColorPopover::favoritesChanged);
    connect(&m_store, &ColorPaletteStore::customColorsChanged, this, &QuickPropertiesColorPopover::rebuild);
    // Starts the draft from the selected colour. If that is clear, the draft keeps the red it was
    // initialised with, so mixing begins from a visible colour.
    syncDraftColor(m_selectedColor());
    rebuild();
}

// The callback is cleared before deletion so that hiding the nested popover cannot call back into
// an object that is being destroyed.
QuickPropertiesColorPopover::~QuickPropertiesColorPopover() {
    if (m_favoritePopover) {
        m_favoritePopover->onHidden = nullptr;
        delete m_favoritePopover;
    }
}

QList<QColor> QuickPropertiesColorPopover::favoriteColors() const {
    return m_store.favoriteColors(m_role);
}

bool QuickPropertiesColorPopover::canAddFavorite() const {
    return favoriteColors().size() < maximumFavorites;
}

// A colour that is already a favourite of this role is accepted even when the list is full, since
// it needs no free place.
bool QuickPropertiesColorPopover::canAcceptFavoriteDrop(const ColorDragPayload& payload) const {
    return m_store.isFavorite(payload.color(), m_role) || canAddFavorite();
}

// Lists what the nested chooser offers: palette colours first, then custom ones, without clear
// colours, existing favourites or repeats, the first of two matching colours being kept. With a
// palette of red, clear and blue, custom colours blue and green, and red a favourite, the result
// is blue, green. Once the favourites are full it is empty.
QList<QColor> QuickPropertiesColorPopover::favoriteVaultColors() const {
    if (!canAddFavorite())
        return {};
    QList<QColor> kept;
    for (const QColor& c : m_colors + m_store.customColors()) {
        if (ColorPaletteStore::isClear(c) || m_store.isFavorite(c, m_role))
            continue;
        if (std::any_of(kept.begin(), kept.end(),
                        [&](const QColor& k) { return ColorPaletteStore::colorsMatch(k, c); }))
            continue;
        kept << c;
    }
    return kept;
}

QString QuickPropertiesColorPopover::helpFor(const QColor& color) const {
    return ColorPaletteStore::isClear(color) ? L10n::Common::none() : m_title;
}

// Uses the store's comparison, the same one that drops repeats in favoriteVaultColors(), so both
// agree on which colours count as equal.
bool QuickPropertiesColorPopover::matchesSelected(const QColor& color) const {
    return ColorPaletteStore::colorsMatch(m_selectedColor(), color);
}

namespace {

// Draft swatches, plus buttons, drop targets and badges are other types and are left out. A
// section that has not been built gives an empty list.
QList<QuickPropertiesPaletteColorButton*> swatchesIn(const QWidget* section) {
    return section ? section->findChildren<QuickPropertiesPaletteColorButton*>()
                   : QList<QuickPropertiesPaletteColorButton*>{};
}

} // namespace

QList<QuickPropertiesPaletteColorButton*> QuickPropertiesColorPopover::favoriteSwatches() const {
    return swatchesIn(m_favoritesSection);
}

QList<QuickPropertiesPaletteColorButton*> QuickPropertiesColorPopover::paletteSwatches() const {
    return swatchesIn(m_paletteSection);
}

QList<QuickPropertiesPaletteColorButton*> QuickPropertiesColorPopover::vaultSwatches() const {
    return swatchesIn(m_vaultSection);
}

// Null when the favourites are full, as rebuild() then adds no slot; callers have to check.
QuickPropertiesFavoriteDropTarget* QuickPropertiesColorPopover::favoriteDropTarget() const {
    return m_favoritesSection ? m_favoritesSection->findChild<QuickPropertiesFavoriteDropTarget*>() : nullptr;
}

// In the favourite chooser the draft is drawn as selected regardless; in the palette it is so only
// while it matches the selected colour. A click selects the draft again without ending it.
QAbstractButton* QuickPropertiesColorPopover::makeDraftSwatch(bool alwaysSelected, QWidget* parent) {
    auto* swatch = new DraftSwatch(
        [this] { return m_draftCustomColor; },
        [this, alwaysSelected] { return alwaysSelected || matchesSelected(m_draftCustomColor); }, parent);
    connect(swatch, &QAbstractButton::clicked, this, [this] { m_selectedColor(m_draftCustomColor); });
    return swatch;
}

QAbstractButton* QuickPropertiesColorPopover::makeAddButton(std::function<void()> action, QWidget* parent) {
    auto* add = new AddSwatch(parent);
    connect(add, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    return add;
}

// Remakes both sections from the store and m_activeDraftTarget, so callers change their state
// first and call this afterwards. The picker panel is not part of the sections and survives a
// rebuild while its draft goes on.
void QuickPropertiesColorPopover::rebuild() {
    discard(m_favoritesSection);
    discard(m_paletteSection);
    // A discarded section has no parent and waits for the event loop, so its buttons can outlive
    // this popover. With the guarded pointer their callbacks then do nothing, and isSelected
    // reports false.
    const QPointer<QuickPropertiesColorPopover> self(this);

    m_favoritesSection = new QWidget(this);
    const QList<QColor> favorites = favoriteColors();
    const auto onDrop = [self](const ColorDragPayload& p) {
        if (self)
            self->handleFavoriteDrop(p);
    };
    const auto onTap = [self] {
        if (self)
            self->showFavoriteSelectionPopover();
    };
    if (favorites.isEmpty()) {
        auto* row = new QVBoxLayout(m_favoritesSection);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QuickPropertiesFavoriteDropTarget(QuickPropertiesFavoriteDropTarget::Kind::empty,
                                                             onTap, onDrop, m_favoritesSection));
    } else {
        QGridLayout* g = grid(m_favoritesSection);
        for (const QColor& c : favorites)
            append(g, new QuickPropertiesPaletteColorButton(
                          {.color = c,
                           .title = helpFor(c),
                           .isSelected = [self, c] { return self && self->matchesSelected(c); },
                           .sourceFavoriteRole = m_role,
                           .overlayAction =
                               [self, c] {
                                   if (self)
                                       self->m_store.removeFavorite(c, self->m_role);
                               },
                           .overlayHelp = L10n::Common::deleteAction(),
                           .onDropPayload =
                               [self, c](const ColorDragPayload& p) {
                                   // Passes this favourite as the target of the drop; the free
                                   // slot and the empty target use onDrop, which names none.
                                   if (self)
                                       self->handleFavoriteDrop(p, c);
                               },
                           .onSelect =
                               [self, c] {
                                   if (self)
                                       self->selectColorAndDismiss(c);
                               }},
                          m_favoritesSection));
        // The slot follows the last favourite: after three it has index 3, the fourth column. When
        // the list is full there is no slot, and only the favourites themselves take drops.
        if (canAddFavorite())
            append(g, new QuickPropertiesFavoriteDropTarget(QuickPropertiesFavoriteDropTarget::Kind::slot,
                                                            onTap, onDrop, m_favoritesSection));
    }
    // With the old sections gone, position 2 lies just below the favourites caption. That pushes
    // the divider to 3 and the colours caption to 4, so the palette goes in at 5, ahead of a panel
    // that is already in the column. The favourites must therefore be inserted first.
    m_column->insertWidget(2, m_favoritesSection);

    m_paletteSection = new QWidget(this);
    QGridLayout* g = grid(m_paletteSection);
    const auto select = [self](const QColor& c) {
        return [self, c] {
            if (self)
                self->selectColorAndDismiss(c);
        };
    };
    const auto isSelected = [self](const QColor& c) {
        return [self, c] { return self && self->matchesSelected(c); };
    };
    for (const QColor& c : m_colors)
        append(g, new QuickPropertiesPaletteColorButton(
                      {.color = c, .title = helpFor(c), .isSelected = isSelected(c), .onSelect = select(c)},
                      m_paletteSection));
    // Custom colours follow the fixed palette and, unlike it, carry a remove badge. They have no
    // drop handler, as drops are for favourites.
    for (const QColor& c : m_store.customColors())
        append(g, new QuickPropertiesPaletteColorButton({.color = c,
                                                         .title = helpFor(c),
                                                         .isSelected = isSelected(c),
                                                         .overlayAction =
                                                             [self, c] {
                                                                 if (self)
                                                                     self->m_store.removeColor(c);
                                                             },
                                                         .overlayHelp = L10n::Common::deleteAction(),
                                                         .onSelect = select(c)},
                                                        m_paletteSection));
    // The draft swatch takes the place of the plus, so a second palette draft cannot be started
    // from here. During a favourite draft the plus stays, and a click on it switches over to a
    // palette draft.
    if (m_activeDraftTarget == ColorDraftTarget::customPalette) {
        m_draftSwatch = makeDraftSwatch(false, m_paletteSection);
        append(g, m_draftSwatch);
        m_addButton = nullptr;
    } else {
        m_addButton = makeAddButton(
            [self] {
                if (self)
                    self->beginCustomColorDraft();
            },
            m_paletteSection);
        append(g, m_addButton);
    }
    m_column->insertWidget(5, m_paletteSection);
    // Needed here although rebuildFavoritePopover() also places the panel, because that method
    // returns early when the chooser is not open.
    placePanel();
    rebuildFavoritePopover();
    // 196 points wide, as tall as the sections are now.
    if (isWindow())
        adjustSize();
    else if (auto* popover = qobject_cast<EditorPopover*>(window()))
        popover->adjustSize();
}

// Refills the nested chooser; does nothing while it is closed. A full list gets no plus, and a
// running favourite draft shows its swatch in that place.
void QuickPropertiesColorPopover::rebuildFavoritePopover() {
    if (!m_favoritePopover)
        return;
    discard(m_vaultSection);
    const QPointer<QuickPropertiesColorPopover> self(this);
    m_vaultSection = new QWidget(m_favoritePopover);
    QGridLayout* g = grid(m_vaultSection);
    for (const QColor& c : favoriteVaultColors())
        append(g, new QuickPropertiesPaletteColorButton(
                      {.color = c,
                       .title = helpFor(c),
                       .isSelected = [self, c] { return self && self->matchesSelected(c); },
                       .onSelect =
                           [self, c] {
                               if (self)
                                   self->addVaultColorToFavorites(c);
                           }},
                      m_vaultSection));
    m_favoriteAddButton = nullptr;
    if (m_activeDraftTarget == ColorDraftTarget::favorite) {
        m_draftSwatch = makeDraftSwatch(true, m_vaultSection);
        append(g, m_draftSwatch);
    } else if (canAddFavorite()) {
        m_favoriteAddButton = makeAddButton(
            [self] {
                if (self)
                    self->beginFavoriteColorDraft();
            },
            m_vaultSection);
        append(g, m_favoriteAddButton);
    }
    // The cast relies on showFavoriteSelectionPopover() having given the popover a QVBoxLayout.
    // Position 1 is below the caption and above the panel, if there is one.
    static_cast<QVBoxLayout*>(m_favoritePopover->layout())->insertWidget(1, m_vaultSection);
    placePanel();
    m_favoritePopover->adjustSize();
}

// Puts the picker panel into the popover that owns the current draft, or removes it when there is
// no draft or the favourite chooser is gone. An existing panel under the right owner is left
// alone, so a rebuild in mid-draft does not disturb it or its focus.
void QuickPropertiesColorPopover::placePanel() {
    QVBoxLayout* host = nullptr;
    if (m_activeDraftTarget == ColorDraftTarget::customPalette)
        host = m_column;
    else if (m_activeDraftTarget == ColorDraftTarget::favorite && m_favoritePopover)
        host = static_cast<QVBoxLayout*>(m_favoritePopover->layout());
    if (!host) {
        discard(m_panel);
        m_panel = nullptr;
        return;
    }
    if (!m_panel) {
        const QPointer<QuickPropertiesColorPopover> self(this);
        // Reads go straight to the outer binding, but writes also run selectedColorChanged(),
        // which carries the new colour to the draft, the swatches and the Apply button.
        Binding<QColor> selected{m_selectedColor.get, [self](QColor c) {
                                     if (!self)
                                         return;
                                     self->m_selectedColor(c);
                                     self->selectedColorChanged();
                                 }};
        // Changing the draft only stores it and repaints its swatch; the selection is written
        // through the other binding.
        Binding<QColor> draft{[self] { return self ? self->m_draftCustomColor : QColor(); },
                              [self](QColor c) {
                                  if (self) {
                                      self->m_draftCustomColor = c;
                                      if (self->m_draftSwatch)
                                          self->m_draftSwatch->update();
                                  }
                              }};
        m_panel = new CustomColorPickerPanel(
            selected, draft,
            [self] {
                if (self)
                    self->cancelColorDraft(true);
            },
            [self] {
                if (self)
                    self->applyColorDraft();
            });
        m_panel->setFixedWidth(kWidth - 2 * kPadding);
    }
    QWidget* owner = host == m_column ? static_cast<QWidget*>(this) : m_favoritePopover.data();
    if (m_panel->parentWidget() != owner) {
        m_panel->setParent(owner);
        host->addWidget(m_panel);
        // Changing the parent hides a widget, so the panel is shown again before it is given the
        // focus.
        m_panel->show();
        // Escape and Return reach the panel's Cancel and Apply.
        m_panel->setFocus();
    }
}

void QuickPropertiesColorPopover::setDraftTarget(std::optional<ColorDraftTarget> target) {
    m_activeDraftTarget = target;
    rebuild();
}

// A clear colour is ignored and the last visible draft colour stays, because a draft cannot be
// applied as clear.
void QuickPropertiesColorPopover::syncDraftColor(const QColor& color) {
    if (!ColorPaletteStore::isClear(color))
        m_draftCustomColor = color;
}

// Repaints instead of rebuilding: the buttons work out their selected state when painted, and the
// picker keeps running while its colour changes.
void QuickPropertiesColorPopover::selectedColorChanged() {
    syncDraftColor(m_selectedColor());
    for (QWidget* w : findChildren<QAbstractButton*>())
        w->update();
    if (m_favoritePopover)
        for (QWidget* w : m_favoritePopover->findChildren<QAbstractButton*>())
            w->update();
    if (m_panel)
        m_panel->updateApplyEnabled();
}

void QuickPropertiesColorPopover::favoritesChanged() {
    const qsizetype count = favoriteColors().size();
    // True for a change in either direction; the test below also needs the count to have reached
    // maximumFavorites. So taking the last free place closes the chooser, while a change that
    // leaves the count as it was does not.
    const bool grew = count != m_favoriteCount;
    m_favoriteCount = count;
    rebuild();
    if (grew && count > maximumFavorites - 1)
        closeFavoriteSelectionPopover();
}

// Ends a running draft first so that its original colour is back before it is saved again. With
// blue selected and a draft at green, starting another draft restores blue and saves blue; without
// the cancel, green would be saved and a later cancel would stop there.
void QuickPropertiesColorPopover::beginColorDraft(ColorDraftTarget target) {
    if (m_activeDraftTarget)
        cancelColorDraft(true);
    m_originalSelectedColor = m_selectedColor();
    syncDraftColor(m_selectedColor());
    // The selection shows the draft from the start. This changes something only if the selection
    // was clear, as the draft otherwise equals it already.
    m_selectedColor(m_draftCustomColor);
    setDraftTarget(target);
}

void QuickPropertiesColorPopover::beginCustomColorDraft() {
    if (m_favoritePopover) {
        // Pointer and callback are cleared before close(), so that closing does not run the
        // onHidden handler in the middle of the switch. A favourite draft that was open in there
        // is still marked active and is cancelled by beginColorDraft().
        EditorPopover* nested = m_favoritePopover;
        m_favoritePopover = nullptr;
        nested->onHidden = nullptr;
        nested->close();
    }
    beginColorDraft(ColorDraftTarget::customPalette);
}

void QuickPropertiesColorPopover::beginFavoriteColorDraft() {
    if (canAddFavorite())
        beginColorDraft(ColorDraftTarget::favorite);
    else
        closeFavoriteSelectionPopover();
}

// Restores the colour saved by beginColorDraft() and ends the draft. The argument matters for a
// favourite draft only: true returns to the list of the chooser, false closes it as well.
void QuickPropertiesColorPopover::cancelColorDraft(bool keepFavoriteSelectionPopoverOpen) {
    const auto target = m_activeDraftTarget;
    const bool keep = target == ColorDraftTarget::favorite && keepFavoriteSelectionPopoverOpen;
    if (const auto original = m_originalSelectedColor) {
        // Emptied before the binding is written, so a cancel reached again from that write finds
        // nothing left to restore.
        m_originalSelectedColor.reset();
        m_selectedColor(*original);
        m_draftCustomColor = *original;
    }
    m_activeDraftTarget.reset();
    if (target == ColorDraftTarget::favorite && !keep && m_favoritePopover) {
        EditorPopover* nested = m_favoritePopover;
        m_favoritePopover = nullptr;
        nested->onHidden = nullptr;
        nested->close();
    }
    rebuild();
}

void QuickPropertiesColorPopover::cancelCustomColorDraftIfNeeded(bool keepFavoriteSelectionPopoverOpen) {
    if (m_activeDraftTarget == ColorDraftTarget::customPalette)
        cancelColorDraft(keepFavoriteSelectionPopoverOpen);
}

void QuickPropertiesColorPopover::applyColorDraft() {
    // A copy, because adding the last possible favourite can run favoritesChanged(), which closes
    // the chooser, cancels the draft and puts the original colour into m_draftCustomColor. The
    // copy still holds the applied colour, and the write below selects it again.
    const QColor draft = m_draftCustomColor;
    if (ColorPaletteStore::isClear(draft) || !m_activeDraftTarget)
        return;
    const auto target = *m_activeDraftTarget;
    if (target == ColorDraftTarget::favorite) {
        // The list can fill up during the draft, for instance by a drop; the draft is then
        // cancelled and the original colour comes back.
        if (!canAddFavorite()) {
            cancelColorDraft(false);
            return;
        }
        // A mixed favourite is also kept as a custom colour, so it stays in the palette if the
        // favourite is removed.
        m_store.addColor(draft);
        m_store.addFavorite(draft, m_role);
    } else {
        m_store.addColor(draft);
    }
    m_selectedColor(draft);
    m_originalSelectedColor.reset();
    m_activeDraftTarget.reset();
    // Called after the draft target is cleared; otherwise it would cancel the draft that has just
    // been applied.
    if (target == ColorDraftTarget::favorite)
        closeFavoriteSelectionPopover();
    rebuild();
}

void QuickPropertiesColorPopover::selectColorAndDismiss(const QColor& color) {
    // The saved colour and the draft target go first. Closing the chooser with a favourite draft
    // still active would cancel it and write the old colour back.
    m_originalSelectedColor.reset();
    m_activeDraftTarget.reset();
    closeFavoriteSelectionPopover();
    m_selectedColor(color);
    rebuild();
    // Comes last, as the callback may take this popover down; no member is used after it.
    if (m_dismiss)
        m_dismiss();
}

void QuickPropertiesColorPopover::addVaultColorToFavorites(const QColor& color) {
    if (!canAddFavorite()) {
        closeFavoriteSelectionPopover();
        return;
    }
    // Ends the draft before the store is changed, since adding a favourite can close the chooser
    // and would then restore the colour from before the draft. Unlike selectColorAndDismiss(),
    // this leaves the main popover open.
    m_originalSelectedColor.reset();
    m_activeDraftTarget.reset();
    m_store.addFavorite(color, m_role);
    m_selectedColor(color);
    closeFavoriteSelectionPopover();
    rebuild();
}

void QuickPropertiesColorPopover::showFavoriteSelectionPopover() {
    if (!canAddFavorite()) {
        closeFavoriteSelectionPopover();
        return;
    }
    // Ending a palette draft rebuilds the sections and replaces the drop target, so the anchor is
    // looked up only after this.
    cancelCustomColorDraftIfNeeded(true);
    if (m_favoritePopover)
        return;
    QWidget* anchor = favoriteDropTarget();
    if (!anchor)
        return;
    auto* nested = new EditorPopover(*anchor, EditorPopover::Edge::trailing, window());
    nested->setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(nested);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(8);
    column->addWidget(caption(L10n::Common::colors(), Typography::labelSmall(), nested));
    // Runs when the chooser hides without one of the methods here closing it, as they clear this
    // callback first. The pointers are dropped before the cancel so that its rebuild does not
    // refill a popover that is going away.
    nested->onHidden = [self = QPointer(this)] {
        if (!self)
            return;
        self->m_favoritePopover = nullptr;
        self->m_vaultSection = nullptr;
        if (self->m_activeDraftTarget == ColorDraftTarget::favorite)
            self->cancelColorDraft(false);
    };
    // Set before the refill, which does nothing without it; the content is in place and sized
    // before the popover is presented.
    m_favoritePopover = nested;
    m_vaultSection = nullptr;
    rebuildFavoritePopover();
    nested->present();
}

// Closes the chooser if it is open and cancels a favourite draft, even if the chooser has already
// gone. The pointer is cleared first, so the cancel does not close it a second time. Callers that
// want to keep the drafted colour must clear m_activeDraftTarget beforehand.
void QuickPropertiesColorPopover::closeFavoriteSelectionPopover() {
    if (m_favoritePopover) {
        EditorPopover* nested = m_favoritePopover;
        m_favoritePopover = nullptr;
        m_vaultSection = nullptr;
        nested->onHidden = nullptr;
        nested->close();
    }
    if (m_activeDraftTarget == ColorDraftTarget::favorite)
        cancelColorDraft(false);
}

void QuickPropertiesColorPopover::handleFavoriteDrop(const ColorDragPayload& payload) {
    // A new colour dropped on a full list is ignored without a message.
    if (!canAcceptFavoriteDrop(payload))
        return;
    m_store.acceptFavoriteDrop(payload, m_role);
    if (!canAddFavorite())
        closeFavoriteSelectionPopover();
}

void QuickPropertiesColorPopover::handleFavoriteDrop(const ColorDragPayload& payload,
                                                     const QColor& targetColor) {
    if (!canAcceptFavoriteDrop(payload))
        return;
    m_store.acceptFavoriteDrop(payload, m_role, targetColor);
    if (!canAddFavorite())
        closeFavoriteSelectionPopover();
}

// Leaving the popover without Apply drops the draft and restores the original colour. The first
// call deals with a favourite draft, so the check afterwards is for a palette draft.
void QuickPropertiesColorPopover::disappeared() {
    closeFavoriteSelectionPopover();
    if (m_activeDraftTarget)
        cancelColorDraft(false);
}
