/*
 * Shows the colour of one role as a button that opens a popover, next to a short row of
 * favourites. The colour is not stored here: the button, the swatches and the popover share one
 * binding, and refresh brings their looks into line with it. The favourites belong to the palette
 * store, whose change signal rebuilds the row. The popover is built anew at each opening, and its
 * onHidden callback clears the pointer that tells whether one is open.
 */
#include "QuickPropertiesColorControl.h"

#include "AnnotateColorDraggable.h"
#include "AnnotateColorDropTarget.h"
#include "QuickPropertiesColorPopover.h"
#include "Shared/Components/EditorKit/ColorSwatches.h"
#include "Shared/Components/EditorKit/EditorPopover.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "Shared/Styles/DesignTokens.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

void QuickPropertiesColorSwatch::paint(QPainter& p, const QRectF& rect, const QColor& color,
                                       bool isSelected) {
    // Half the shorter side is handed on, but never less than 9: a side of 16 gives 9, a side of
    // 24 gives 12.
    const double size = std::min(rect.width(), rect.height());
    ColorSwatchPainting::paintCircle(p, rect, color, isSelected, std::max(size * 0.5, 9.0), true);
}

namespace {

// The 42 × 26 button: the role's colour and a chevron on a neutral chip.
class PopoverButton final : public QAbstractButton {
public:
    // The colour is fetched at each paint, so a plain update() is enough to show a new one.
    PopoverButton(std::function<QColor()> color, QWidget* parent)
        : QAbstractButton(parent), m_color(std::move(color)) {
        setFixedSize(42, 26);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        p.fillPath(shape, SidebarColors::itemDefault(palette()));
        p.setPen(QPen(withOpacity(PlatformColors::secondary(palette()), 0.14), 1));
        p.drawPath(shape);
        const double chevron = SymbolImage::sideForFontSize(8);
        // Swatch, gap and chevron are centred as one block: with a chevron of 9 the block is 30
        // wide and starts at x = 6. The 21 used below is the swatch plus the gap.
        const double content = 16 + 5 + chevron;
        const double x = (width() - content) / 2;
        QuickPropertiesColorSwatch::paint(p, QRectF(x, height() / 2.0 - 8, 16, 16), m_color(), false);
        SymbolImage::paint(p, QRectF(x + 21, height() / 2.0 - chevron / 2, chevron, chevron), u"chevron.down",
                           PlatformColors::secondary(palette()));
    }

private:
    std::function<QColor()> m_color;
};

// A favourite beside the button: 22 × 26, drawn selected when it matches the role's colour.
class QuickSwatch final : public QAbstractButton {
public:
    QuickSwatch(QColor color, std::function<bool(const QColor&)> selected, QWidget* parent)
        : QAbstractButton(parent), m_color(color), m_selected(std::move(selected)) {
        setFixedSize(22, 26);
        setToolTip(L10n::Common::favorite());
        setAccessibleName(L10n::Common::favorite());
        setCursor(Qt::PointingHandCursor);
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Centres the circle in the button: 3 + 16 + 3 is 22 and 5 + 16 + 5 is 26.
        QuickPropertiesColorSwatch::paint(p, QRectF(3, 5, 16, 16), m_color, m_selected(m_color));
    }

private:
    QColor m_color;
    std::function<bool(const QColor&)> m_selected;
};

} // namespace

// The base class is initialised first, so title can still be called there before it is moved into
// m_title. The store is kept by reference and has to outlive the control.
QuickPropertiesColorPopoverControl::QuickPropertiesColorPopoverControl(
    std::function<QString()> title, Binding<QColor> selectedColor, std::function<QList<QColor>()> colors,
    ColorPaletteRole role, int quickColorLimit, double groupSpacing, ColorPaletteStore& store,
    QWidget* parent)
    : QuickPropertiesGroup(title(), groupSpacing, new QWidget, parent), m_title(std::move(title)),
      m_selectedColor(std::move(selectedColor)), m_colors(std::move(colors)), m_role(role),
      m_quickColorLimit(quickColorLimit), m_store(store) {
    auto* row = new QHBoxLayout(content());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    m_button = new PopoverButton([this] { return m_selectedColor(); }, content());
    row->addWidget(m_button);
    m_swatchRow = new QWidget(content());
    auto* swatches = new QHBoxLayout(m_swatchRow);
    swatches->setContentsMargins(0, 0, 0, 0);
    swatches->setSpacing(5);
    row->addWidget(m_swatchRow);
    connect(m_button, &QAbstractButton::clicked, this, &QuickPropertiesColorPopoverControl::togglePopover);
    connect(&m_store, &ColorPaletteStore::favoriteColorsChanged, this,
            &QuickPropertiesColorPopoverControl::rebuildSwatches);
    new AnnotateColorDropTarget(*this, [self = QPointer(this)](const ColorDragPayload& payload) {
        if (self)
            self->dropped(payload);
    });
    // This comes last because it fills the swatch row and, through refresh, touches the button, so
    // both must exist.
    rebuildSwatches();
}

QuickPropertiesColorPopoverControl::~QuickPropertiesColorPopoverControl() {
    if (m_popover) {
        // The content is told by hand that it is going, because the callback that would do so is
        // removed next. With onHidden cleared, deleting the popover cannot call back into this
        // control while it is being destroyed.
        if (m_content)
            m_content->disappeared();
        m_popover->onHidden = nullptr;
        delete m_popover;
    }
}

void QuickPropertiesColorPopoverControl::rebuildSwatches() {
    for (QAbstractButton* s : m_swatches) {
        // deleteLater keeps a swatch alive until control is back in the event loop, which matters
        // when the rebuild began in that swatch's own event. Hiding it takes it out of the row at
        // once.
        s->hide();
        s->deleteLater();
    }
    m_swatches.clear();
    // With five favourites and a limit of three, the first three are shown.
    const QList<QColor> favorites = m_store.favoriteColors(m_role).mid(0, m_quickColorLimit);
    for (const QColor& c : favorites) {
        auto* swatch = new QuickSwatch(
            c,
            [this](const QColor& color) { return ColorPaletteStore::colorsMatch(m_selectedColor(), color); },
            m_swatchRow);
        annotateColorDraggable(*swatch, c, m_role);
        // Called with a colour the binding writes it; called without one, as in the selected test
        // above, it reads.
        connect(swatch, &QAbstractButton::clicked, this, [this, c] { m_selectedColor(c); });
        m_swatchRow->layout()->addWidget(swatch);
        m_swatches << swatch;
    }
    // An empty row is hidden so that the layout leaves no gap for it after the button.
    m_swatchRow->setVisible(!favorites.isEmpty());
    refresh();
}

void QuickPropertiesColorPopoverControl::dropped(const ColorDragPayload& payload) {
    // The popover's slot rules: a new colour needs room, a favourite of this role moves to the end.
    if (!m_store.isFavorite(payload.color(), m_role) &&
        m_store.favoriteColors(m_role).size() >= QuickPropertiesColorPopover::maximumFavorites)
        return;
    // The row is not touched here; it is rebuilt when the store reports changed favourites.
    m_store.acceptFavoriteDrop(payload, m_role);
}

void QuickPropertiesColorPopoverControl::togglePopover() {
    // A click while the popover is open only closes it; m_popover is then cleared by onHidden.
    if (m_popover) {
        m_popover->close();
        return;
    }
    auto* window = new EditorPopover(*m_button, EditorPopover::Edge::bottom);
    auto* layout = new QHBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const QPointer<EditorPopover> weakWindow(window);
    m_content = new QuickPropertiesColorPopover(
        m_title(), m_selectedColor, m_colors(), m_role, m_store,
        [weakWindow] {
            if (weakWindow)
                weakWindow->close();
        },
        window);
    m_content->setAccessibleName(m_title());
    layout->addWidget(m_content);
    // Control and content are held weakly, as either may be gone when the window hides. m_popover
    // is cleared before refresh, which would otherwise still pass the colour to the closed
    // content.
    window->onHidden = [self = QPointer(this), content = QPointer(m_content)] {
        if (content)
            content->disappeared();
        if (self) {
            self->m_popover = nullptr;
            self->refresh();
        }
    };
    // Set before present, so a refresh during opening already reaches the content.
    m_popover = window;
    window->present();
}

// The title is asked for again each time, so a title that changes with the context reaches the
// heading, the tooltip and the accessible names.
void QuickPropertiesColorPopoverControl::refresh() {
    setTitle(m_title());
    m_button->setToolTip(m_title());
    m_button->setAccessibleName(m_title());
    // Heard as its title, described by the colour it holds.
    m_button->setAccessibleDescription(m_selectedColor().name());
    m_button->update();
    for (QAbstractButton* s : m_swatches) {
        // The cast relies on rebuildSwatches putting only QuickSwatch objects into the list. With
        // the title "Fill" and pure red, the description is "Fill #ff0000".
        s->setAccessibleDescription(m_title() + u' ' + static_cast<QuickSwatch*>(s)->color().name());
        s->update();
    }
    if (m_content && m_popover)
        m_content->selectedColorChanged();
}
