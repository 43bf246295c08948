/*
 * Shows the icon picker and the reorderable item rows, and writes each choice to the customization
 * store. The store holds the truth: its signals lead back to refresh for the tiles and to
 * layoutRows for the rows, which read the state again instead of keeping a copy. Custom icons from
 * the dialog and from a drop both end in importCustomIcon, which saves the image before it selects
 * the style. A reorder runs from startDrag through dragEntered, which moves the item in the store
 * while the drag is still going on, to endDrag.
 */
#include "MenuBarSettingsView.h"

#include "MenuBarCustomizationStore.h"
#include "MenuBarIconRenderer.h"
#include "MenuBarItemRow.h"

#include "Features/Preferences/Components/SettingsForm.h"
#include "Platform/Foundation/LocalFileName.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/SheetMessageBox.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesMenuBar.h"
#include "Shared/Styles/DesignTokens.h"

#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr double tileSide = 44, radius = 10;

// SourceIn keeps the alpha of the image and replaces its colour, so a half-transparent black pixel
// becomes a half-transparent pixel of an opaque tint. The conversion gives the copy an alpha
// channel to work with and leaves the caller's image alone.
QImage tinted(const QImage& image, const QColor& tint) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), tint);
    return out;
}

} // namespace

MenuBarIconTile::MenuBarIconTile(MenuBarIconStyle style, QWidget* parent)
    : QAbstractButton(parent), m_style(style) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    const QString title = MenuBarSettingsView::iconTitle(style);
    setToolTip(title);
    setAccessibleName(title);
}

void MenuBarIconTile::setState(bool selected, bool hasCustomIcon, std::optional<QImage> preview) {
    m_selected = selected;
    m_hasCustomIcon = hasCustomIcon;
    m_preview = std::move(preview);
    // A checkable button flips its checked state on each click by itself, so setChecked is what
    // brings it back to the real selection. It may emit toggled but not clicked, and the pane
    // listens to clicked, so this starts no loop.
    setCheckable(true);
    setChecked(selected);
    update();
}

void MenuBarIconTile::setDropTargeted(bool targeted) {
    m_dropTargeted = targeted;
    update();
}

void MenuBarIconTile::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MenuBarIconTile::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MenuBarIconTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = PlatformColors::accent(palette());
    const QColor primary = PlatformColors::primary(palette());
    const QColor secondary = PlatformColors::secondary(palette());
    const QRectF square(1, 1, tileSide, tileSide);

    if (showsAddAction()) {
        if (m_dropTargeted) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(accent, 0.12));
            p.drawRoundedRect(square, radius, radius);
        }
        QPen dashed(m_dropTargeted ? accent : withOpacity(secondary, 0.5), 1.5);
        // Dash lengths count in pen widths: 4 / 1.5 times the 1.5 pen is a dash of 4, followed by
        // a gap of 3.
        dashed.setDashPattern({4 / 1.5, 3 / 1.5});
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        // The outline is inset by half the pen width, 0.75 of 1.5, because a stroke is centred on
        // its path and would otherwise spill outside the square. The outlines below do the same
        // with 0.5 and 1.25.
        p.drawRoundedRect(square.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
        SymbolImage::paint(p, QRectF(square.center() - QPointF(8, 8), QSizeF(16, 16)), u"plus",
                           m_dropTargeted ? accent : secondary);
    } else {
        // Hover only changes the fill of an unselected tile; a selected one keeps its accent fill.
        const QColor fill =
            m_selected ? withOpacity(accent, 0.15) : withOpacity(primary, m_hovered ? 0.10 : 0.05);
        p.setPen(QPen(withOpacity(primary, 0.08), 1));
        p.setBrush(fill);
        p.drawRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        const QColor tint = m_selected ? accent : primary;
        // A style with a symbol never uses its preview. A style with neither a symbol nor a usable
        // preview shows an empty square.
        if (const auto symbol = MenuBarIconStyles::symbolName(m_style)) {
            SymbolImage::paint(p, QRectF(square.center() - QPointF(11, 11), QSizeF(22, 22)), *symbol, tint);
        } else if (m_preview && !m_preview->isNull()) {
            // The custom icon keeps its own colours: Linux trays draw icons as they are.
            const QImage shown = m_style == MenuBarIconStyle::custom ? *m_preview : tinted(*m_preview, tint);
            // The image is fitted into 20 by 20 and centred: 40 by 20 becomes 20 by 10, and a
            // smaller image is enlarged.
            const QSizeF fitted = QSizeF(shown.size()).scaled(QSizeF(20, 20), Qt::KeepAspectRatio);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(square.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                        shown);
        }
    }
    if (m_selected) {
        p.setPen(QPen(accent, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(square.adjusted(1.25, 1.25, -1.25, -1.25), radius, radius);
        // The right and bottom edges of the square are at 45, so the badge runs from 36 to 50 on
        // both axes. It overhangs the square by 5 and still fits in the 54 of the widget.
        const QRectF badge(square.right() - 7 + 5 - 7, square.bottom() - 7 + 5 - 7, 14, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(badge);
        SymbolImage::paint(p, badge.adjusted(2, 2, -2, -2), u"checkmark", Qt::white);
    }
}

// The pane uses store and renderer without a null check, so a caller that builds its own
// Dependencies must set both. The two callbacks may stay empty.
MenuBarSettingsView::Dependencies MenuBarSettingsView::standard() {
    Dependencies d;
    d.store = &MenuBarCustomizationStore::shared();
    d.renderer = &MenuBarIconRenderer::shared();
    d.choosePng = [](QWidget* parent, const std::function<void(QString path)>& chosen) {
        auto* dialog = new QFileDialog(parent);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(QStringLiteral("PNG (*.png)"));
        dialog->setLabelText(QFileDialog::Accept, L10n::PreferencesMenuBar::importButton());
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        // The callback is captured by copy, because the reference parameter may no longer be valid
        // when the panel answers.
        SheetMessageBox::openPanel(dialog, parent, [chosen](const QList<QUrl>& urls) {
            if (!urls.isEmpty())
                chosen(urls.first().toLocalFile());
        });
    };
    d.showImportError = [](QWidget* parent) {
        auto* box =
            new QMessageBox(QMessageBox::Warning, L10n::PreferencesMenuBar::importFailedTitle(),
                            L10n::PreferencesMenuBar::importFailedMessage(), QMessageBox::NoButton, parent);
        box->addButton(L10n::Common::ok(), QMessageBox::RejectRole);
        SheetMessageBox::open(box, parent);
    };
    return d;
}

// Only the default and custom styles have localized titles. The others derive theirs from the raw
// value, lowercased with a capital first letter: "abCd" would give "Abcd".
QString MenuBarSettingsView::iconTitle(MenuBarIconStyle style) {
    switch (style) {
    case MenuBarIconStyle::default_:
        return L10n::PreferencesMenuBar::iconDefault();
    case MenuBarIconStyle::custom:
        return L10n::PreferencesMenuBar::iconCustom();
    default: {
        const QString raw = toRaw(style).toLower();
        return raw.left(1).toUpper() + raw.mid(1);
    }
    }
}

MenuBarSettingsView::MenuBarSettingsView(Dependencies deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
    using namespace L10n::PreferencesMenuBar;
    SettingsForm* form = SettingsForm::fill(this);
    QWidget* section = form->addSection(iconSection());
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(10);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    // tile() uses the style's integer value as an index into m_tiles, so the listed cases must
    // follow the numeric order of the enum.
    for (MenuBarIconStyle style : EnumCases<MenuBarIconStyle>::all) {
        auto* tile = new MenuBarIconTile(style);
        connect(tile, &QAbstractButton::clicked, this, [this, style] { selectIconStyle(style); });
        // Drops are taken by the custom tile alone, and eventFilter handles them on its behalf.
        if (style == MenuBarIconStyle::custom) {
            tile->setAcceptDrops(true);
            tile->installEventFilter(this);
        }
        tiles->addWidget(tile);
        m_tiles << tile;
    }
    tiles->addStretch(1);
    column->addLayout(tiles);
    auto* description = new QLabel(iconSectionDescription());
    description->setWordWrap(true);
    description->setFont(Typography::systemFont(10));
    QPalette palette = description->palette();
    palette.setColor(QPalette::WindowText, PlatformColors::secondary());
    description->setPalette(palette);
    column->addWidget(description);
    m_customButtons = new QWidget;
    auto* buttons = new QHBoxLayout(m_customButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    m_import = new QPushButton(L10n::PreferencesMenuBar::importButton());
    m_remove = new QPushButton(removeCustomButton());
    connect(m_import, &QPushButton::clicked, this, &MenuBarSettingsView::presentImportPanel);
    connect(m_remove, &QPushButton::clicked, this, &MenuBarSettingsView::removeCustomIcon);
    buttons->addWidget(m_import);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    column->addWidget(m_customButtons);
    SettingsForm::addRow(section, content);

    buildItemSections(form);
    // These connections also bring in changes made outside the pane. The two calls after them are
    // still needed, since until then no tile has its state and no row its visibility.
    connect(m_deps.store, &MenuBarCustomizationStore::iconStyleChanged, this, &MenuBarSettingsView::refresh);
    connect(m_deps.store, &MenuBarCustomizationStore::itemOrderChanged, this,
            &MenuBarSettingsView::layoutRows);
    connect(m_deps.store, &MenuBarCustomizationStore::hiddenItemsChanged, this,
            &MenuBarSettingsView::layoutRows);
    refresh();
    layoutRows();
}

void MenuBarSettingsView::buildItemSections(SettingsForm* form) {
    using namespace L10n::PreferencesMenuBar;
    // The update-check item gets no switch here: the tray menu never shows it on Linux, where the
    // package manager brings updates; its stored hidden flag is kept as it is.
    const std::pair<MenuBarItemGroup, QString> groups[] = {{MenuBarItemGroup::capture, captureSection()},
                                                           {MenuBarItemGroup::recording, recordingSection()},
                                                           {MenuBarItemGroup::tools, toolsSection()}};
    // Each group gets a layout of its own, kept in m_groupLayouts so that layoutRows can reorder
    // rows within it and shownOrder can read them back.
    for (const auto& [group, title] : groups) {
        QWidget* section = form->addSection(title);
        auto* rows = new QWidget;
        auto* layout = new QVBoxLayout(rows);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(0);
        m_groupLayouts.insert(group, layout);
        for (MenuBarItemKind item : m_deps.store->orderedItems(group)) {
            auto* r = new MenuBarItemRow(item, rows);
            // The row stays unaware of the store: it reports the start of a drag and each entry
            // here, and the result of dragEntered tells it whether to accept.
            r->startDrag = [this](MenuBarItemRow* source) { startDrag(source); };
            r->entered = [this](MenuBarItemRow* target) { return dragEntered(target->item()); };
            // The flag is inverted because the store records hidden items while the switch shows
            // visible ones. Only real toggles arrive here, as setShownVisible blocks the signal.
            connect(r->visibilitySwitch(), &QCheckBox::toggled, this,
                    [this, item](bool on) { m_deps.store->setHidden(item, !on); });
            m_rows.insert(item, r);
            layout->addWidget(r);
        }
        SettingsForm::addRow(section, rows);
    }
    QWidget* reset = form->addSection(QString());
    auto* resetRow = new QWidget;
    auto* resetLayout = new QVBoxLayout(resetRow);
    resetLayout->setContentsMargins(0, 0, 0, 0);
    m_reset = new QPushButton(L10n::PreferencesMenuBar::resetButton());
    // The tiles are refreshed directly, while the rows follow through the store's order and
    // hidden-item signals.
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_deps.store->resetToDefaults();
        refresh();
    });
    resetLayout->addWidget(m_reset, 0, Qt::AlignRight);
    auto* footer = new QLabel(itemsDescription());
    footer->setWordWrap(true);
    footer->setFont(Typography::systemFont(10));
    resetLayout->addWidget(footer);
    SettingsForm::addRow(reset, resetRow);
}

void MenuBarSettingsView::layoutRows() {
    // Rows move rather than being rebuilt: a drag's handle must outlive the moves it causes.
    for (auto it = m_groupLayouts.cbegin(); it != m_groupLayouts.cend(); ++it) {
        // Rows before this position are already in place, so one pass is enough. With A, B, C
        // shown and C, A, B wanted, C moves from 2 to 0, and A and B then match without a move.
        int position = 0;
        for (MenuBarItemKind item : m_deps.store->orderedItems(it.key())) {
            MenuBarItemRow* r = m_rows.value(item);
            // An item without a row is skipped without advancing the position, which leaves no gap
            // in the layout.
            if (!r)
                continue;
            if (it.value()->indexOf(r) != position) {
                // removeWidget only takes the row out of the layout; the widget lives on under its
                // parent and is inserted again at once.
                it.value()->removeWidget(r);
                it.value()->insertWidget(position, r);
            }
            r->setShownVisible(!m_deps.store->isHidden(item));
            ++position;
        }
    }
}

// Reads the layout rather than the store, so it gives what is really on screen. A group without a
// layout gives an empty list.
QList<MenuBarItemKind> MenuBarSettingsView::shownOrder(MenuBarItemGroup group) const {
    QList<MenuBarItemKind> order;
    QVBoxLayout* layout = m_groupLayouts.value(group);
    for (int i = 0; layout && i < layout->count(); ++i)
        if (auto* r = qobject_cast<MenuBarItemRow*>(layout->itemAt(i)->widget()))
            order << r->item();
    return order;
}

// Replaces a drag that was never ended: the highlight of the former row is cleared first, so two
// rows are not lit together.
void MenuBarSettingsView::beginDrag(MenuBarItemKind item) {
    if (m_dragged)
        if (MenuBarItemRow* old = m_rows.value(*m_dragged))
            old->setHighlighted(false);
    m_dragged = item;
    if (MenuBarItemRow* r = m_rows.value(item))
        r->setHighlighted(true);
}

// The result says whether the row accepts the drag, not whether something moved. It is false only
// when no drag was begun here; entering the dragged row itself, for example, is accepted and
// changes nothing.
bool MenuBarSettingsView::dragEntered(MenuBarItemKind target) {
    if (!m_dragged)
        return false;
    const auto group = MenuBarItemKinds::group(target);
    if (*m_dragged == target || !group)
        return true;
    const QList<MenuBarItemKind> order = m_deps.store->orderedItems(*group);
    const int position = int(order.indexOf(*m_dragged));
    // With the order A, B, C, D, dragging A (0) onto C (2) passes offset 3 and gives B, C, A, D.
    // Dragging D (3) onto B (1) passes 1 and gives A, D, B, C.
    const int targetIndex = int(order.indexOf(target));
    // Another group's row takes the drop but moves nothing.
    if (position < 0 || position == targetIndex)
        return true;
    // The destination is an offset in the list before the move: the dragged item takes the
    // entered row's place.
    m_deps.store->moveItem({position}, position < targetIndex ? targetIndex + 1 : targetIndex, *group);
    return true;
}

// Moves made on the way are kept even if the drag is released outside a row, since each one is
// already in the store. With m_dragged cleared, dragEntered refuses further drags until the next
// beginDrag.
void MenuBarSettingsView::endDrag() {
    if (m_dragged)
        if (MenuBarItemRow* r = m_rows.value(*m_dragged))
            r->setHighlighted(false);
    m_dragged.reset();
}

void MenuBarSettingsView::startDrag(MenuBarItemRow* row) {
    // This must come before exec(), because rows are entered while exec() is still running and
    // dragEntered needs to know the dragged item.
    beginDrag(row->item());
    auto* mime = new QMimeData;
    mime->setData(MenuBarItemRow::reorderMimeType, toRaw(row->item()).toUtf8());
    // A single transparent pixel hides the drag picture; the rows moving in place are the
    // feedback.
    QPixmap clear(1, 1);
    clear.fill(Qt::transparent);
    // exec() processes events, so the pane can be destroyed before it returns. The guarded pointer
    // tells whether members may still be touched.
    QPointer<MenuBarSettingsView> self(this);
    // Qt deletes the drag object itself once the drag is over, and the drag owns the mime data
    // after setMimeData.
    auto* drag = new QDrag(row);
    drag->setMimeData(mime);
    drag->setPixmap(clear);
    // exec() returns when the drag ends, dropped or released anywhere: the drag state ends with it.
    drag->exec(Qt::MoveAction);
    if (self)
        endDrag();
}

// Gives null when the list has no tile at that index, as happens while the constructor is still
// filling it.
MenuBarIconTile* MenuBarSettingsView::tile(MenuBarIconStyle style) const {
    return m_tiles.value(int(style));
}

void MenuBarSettingsView::refresh() {
    const bool hasCustom = m_deps.renderer->hasCustomIcon();
    for (MenuBarIconTile* t : m_tiles) {
        // Only the default style and an imported custom icon get a preview; an empty one leaves
        // the tile to draw its symbol or the plus.
        std::optional<QImage> preview;
        if (t->style() == MenuBarIconStyle::default_ || (t->style() == MenuBarIconStyle::custom && hasCustom))
            preview = m_deps.renderer->statusImage(t->style());
        t->setState(m_deps.store->iconStyle() == t->style(), hasCustom, std::move(preview));
    }
    m_customButtons->setVisible(m_deps.store->iconStyle() == MenuBarIconStyle::custom);
}

// Choosing custom with no saved icon opens the import dialog instead. The store is left alone
// until an import succeeds, so cancelling keeps the former style.
void MenuBarSettingsView::selectIconStyle(MenuBarIconStyle style) {
    if (style == MenuBarIconStyle::custom && !m_deps.renderer->hasCustomIcon()) {
        refresh(); // the click toggled the tile; the style did not change
        presentImportPanel();
        return;
    }
    m_deps.store->setIconStyle(style);
    refresh();
}

void MenuBarSettingsView::presentImportPanel() {
    if (m_deps.choosePng)
        m_deps.choosePng(this, [self = QPointer<MenuBarSettingsView>(this)](const QString& path) {
            if (self)
                self->importCustomIcon(path);
        });
}

// imageFormat looks at the content of the file, and saveCustomIcon is not reached when the format
// is wrong. The result is true only once the icon is saved and the custom style selected.
bool MenuBarSettingsView::importCustomIcon(const QString& path) {
    // Only a real PNG: the dialog filters by name, and a renamed JPEG would decode too. The renderer
    // writes the new icon before the old one goes, so a failure keeps the old one.
    if (QImageReader::imageFormat(path) != "png" || !m_deps.renderer->saveCustomIcon(path)) {
        if (m_deps.showImportError)
            m_deps.showImportError(this);
        refresh();
        return false;
    }
    // Selected only after the save, so a failed import does not switch the style. The explicit
    // refresh matters when custom was already the style: the picture changes although the style
    // stays the same.
    m_deps.store->setIconStyle(MenuBarIconStyle::custom);
    refresh();
    return true;
}

// The image goes first, so whatever reacts to the style change already finds no custom icon.
void MenuBarSettingsView::removeCustomIcon() {
    m_deps.renderer->removeCustomIcon();
    m_deps.store->setIconStyle(MenuBarIconStyle::default_);
    refresh();
}

bool MenuBarSettingsView::eventFilter(QObject* watched, QEvent* event) {
    auto* custom = tile(MenuBarIconStyle::custom);
    if (watched != custom)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        // On entry it is enough that the drag carries URLs; the kind of file is checked after the
        // drop.
        if (drag->mimeData()->hasUrls()) {
            custom->setDropTargeted(true);
            drag->acceptProposedAction();
        }
        return true;
    }
    case QEvent::DragLeave:
        custom->setDropTargeted(false);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // A drop is not followed by a DragLeave, so the highlight has to be cleared here too.
        custom->setDropTargeted(false);
        const QList<QUrl> urls = drop->mimeData()->urls();
        if (urls.isEmpty())
            return true;
        drop->acceptProposedAction();
        // The first file only; anything but a local PNG is refused.
        const QUrl& first = urls.first();
        // A URL that yields no local path becomes an empty string, which leads to the import error
        // below.
        const QString path = LocalFileName::fromUrl(first).value_or(QString());
        // Queued so that the drop handler returns before the import or its error box runs. With
        // this pane as the context object, the call is dropped if the pane is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, path] {
                // The suffix test ignores case, so "Icon.PNG" passes and "icon.jpg" goes straight
                // to the error. A renamed JPEG passes here and is turned away by importCustomIcon.
                if (!path.isEmpty() && QFileInfo(path).suffix().toLower() == QLatin1String("png"))
                    importCustomIcon(path);
                else if (m_deps.showImportError)
                    m_deps.showImportError(this);
            },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
