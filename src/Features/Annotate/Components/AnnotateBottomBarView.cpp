/*
 * Builds the bar's widgets once and then keeps them in step with the document. State signals run
 * refresh(), which updates the zoom, pan and mode controls, calls refreshActions() for the buttons
 * and ends in placeSections(). That places the left and right sections by hand from their size
 * hints, then placeDragHandle() fits the drag chip between them, so contents must be updated
 * before anything is placed. Shortcut changes and the start or end of an upload take the shorter
 * path through refreshActions() alone. Zoom, pan and mode clicks change the viewport directly; the
 * other buttons and the drag handle report through signals.
 */
#include "AnnotateBottomBarView.h"
#include "Shared/Components/EditorKit/UploadProgressLine.h"

#include "AnnotateCropToolbarView.h"
#include "AnnotateDragHandleView.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Shared/Components/EditorKit/BottomBarButton.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"
#include "Shared/Styles/DesignTokens.h"

#include <QButtonGroup>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QFont dragLabelFont() {
    return Typography::systemFont(12, QFont::Medium);
}

// The capsule under the drag handle: the hand (or a spinner while the file is prepared) and
// "Drag to app" when there is room. The handle above it takes the presses.
class BottomBarDragChip : public QWidget {
public:
    BottomBarDragChip(AnnotateState& state, QWidget* parent) : QWidget(parent), m_state(&state) {
        setToolTip(L10n::AnnotateUI::dragToAppHelp());
        setAccessibleName(L10n::AnnotateUI::dragToApp());
        // The chip gets hover events with this attribute, and it still counts as under the mouse
        // while the pointer is over the handle, its child.
        setAttribute(Qt::WA_Hover);
    }
    bool isHovering() const { return underMouse(); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The state is held weakly; once it has gone the chip paints nothing.
        if (!m_state)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = PlatformColors::primary(palette());
        const QColor secondary = PlatformColors::secondary(palette());
        const QColor accent = PlatformColors::accent(palette());
        const bool hovered = underMouse();
        QColor label, fill, border;
        // Each preparation state picks a label, fill and border colour. Hovering strengthens the
        // fill and border while preparing or ready; an unavailable drag keeps its faint colours
        // either way.
        switch (m_state->dragToAppPreparationState()) {
        case AnnotateState::DragToAppPreparationState::unavailable:
            label = withOpacity(secondary, 0.6);
            fill = withOpacity(primary, 0.04);
            border = withOpacity(primary, 0.08);
            break;
        case AnnotateState::DragToAppPreparationState::preparing:
            label = primary;
            fill = withOpacity(accent, hovered ? 0.12 : 0.08);
            border = withOpacity(accent, hovered ? 0.35 : 0.22);
            break;
        case AnnotateState::DragToAppPreparationState::ready:
            label = hovered ? primary : secondary;
            fill = withOpacity(primary, hovered ? 0.12 : 0.06);
            border = withOpacity(primary, hovered ? 0.2 : 0.1);
            break;
        }
        // Inset by half a pixel so the one-pixel border lies inside the widget and isn't cut at
        // the edges. A chip of 160 x 32 gives a capsule of 159 x 31 with corner radius 15.5.
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

        // The same width test that placement uses, so the words appear just when the chip was
        // given its full width; a chip of 44 shows the symbol alone.
        const QString text = AnnotateBottomBarView::paintedDragLabel(width());
        const bool compact = text.isEmpty();
        const QFont font = dragLabelFont();
        const double symbol = SymbolImage::sideForFontSize(13);
        // The 6 is the gap between symbol and words, counted here so that both are centred as one
        // group. With a symbol 16 wide and words 70 wide in a chip of 160, x is (160 - 16 - 76) /
        // 2 = 34 and the words start at 56, leaving 34 free on either side.
        const double textWidth = compact ? 0 : QFontMetricsF(font).horizontalAdvance(text) + 6;
        const double x = (width() - symbol - textWidth) / 2;
        const QString icon =
            m_state->dragToAppPreparationState() == AnnotateState::DragToAppPreparationState::preparing
                ? QStringLiteral("hourglass")
                : QStringLiteral("hand.draw");
        SymbolImage::paint(p, QRectF(x, (height() - symbol) / 2, symbol, symbol), icon,
                           hovered ? primary : secondary);
        if (!compact) {
            p.setFont(font);
            p.setPen(label);
            p.drawText(QRectF(x + symbol + 6, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                       text);
        }
    }
    bool event(QEvent* e) override {
        // The hover colours are read from underMouse() in paintEvent(), so a repaint is all that
        // entering or leaving needs.
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(e);
    }

private:
    QPointer<AnnotateState> m_state;
};

// Installs a row layout without margins on `owner`, which then owns it. A section's size hint is
// therefore just its children and the spacing between them, which is what placeSections()
// measures.
QHBoxLayout* bareRow(QWidget* owner, int spacing) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

// The state is watched through a QPointer and may go before the bar, but the shortcut manager is
// kept as a plain reference and must outlive it.
AnnotateBottomBarView::AnnotateBottomBarView(AnnotateState& state, UserDefaults& defaults,
                                             AnnotateShortcutManager& shortcuts, Environment environment,
                                             QWidget* parent)
    : QWidget(parent), m_state(&state), m_shortcuts(shortcuts), m_environment(std::move(environment)) {
    setObjectName(QStringLiteral("annotateBottomBarView"));
    // The heights add up: a row of 32 + 2 * 10 = 52 and a progress line of 3 make 55.
    setFixedHeight(barHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_row = new QWidget(this);
    m_row->setFixedHeight(rowHeight + 2 * verticalPadding);
    column->addWidget(m_row);
    m_progress = new UploadProgressLine(progressHeight, this);
    column->addWidget(m_progress);

    AnnotateState* s = &state;
    // ---- Left: zoom, pan, mode ----
    m_left = new QWidget(m_row);
    QHBoxLayout* left = bareRow(m_left, 10);
    m_zoom = new QToolButton(m_left);
    m_zoom->setPopupMode(QToolButton::InstantPopup);
    m_zoom->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_zoom->setAutoRaise(true);
    // Heard as what it is; the percentage it shows is its description.
    m_zoom->setAccessibleName(L10n::AnnotateUI::zoomName());
    m_zoom->setFont(Typography::systemFont(12, QFont::Medium));
    // The label draws its own chevron.
    m_zoom->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_zoomMenu = new QMenu(m_zoom);
    m_zoom->setMenu(m_zoomMenu);
    // The entries are made afresh at each opening, so they follow the document's presets without
    // any signal for them.
    connect(m_zoomMenu, &QMenu::aboutToShow, this, &AnnotateBottomBarView::rebuildZoomMenu);
    left->addWidget(m_zoom);
    m_pan = new BottomBarButton(QStringLiteral("hand.draw"), L10n::AnnotateUI::moveCanvas(), m_left);
    m_pan->setSymbolFontSize(13);
    // The click changes just the viewport. The button's icon and colours follow when
    // canvasPanningModeChanged brings refresh() round.
    connect(m_pan, &QAbstractButton::clicked, this,
            [s] { s->viewport().setCanvasPanningMode(!s->viewport().isCanvasPanningMode()); });
    left->addWidget(m_pan);
    auto* modes = new QWidget(m_left);
    QHBoxLayout* modeRow = bareRow(modes, 0);
    m_modes = new QButtonGroup(this);
    m_modes->setExclusive(true);
    // The array has a single element type, so the tuples must agree member for member; the symbol
    // names are held as plain C strings and turned into QString in the loop.
    const std::array modeRows{
        std::tuple{AnnotateState::EditorMode::annotate, L10n::AnnotateUI::modeAnnotate(),
                   "pencil.and.outline"},
        std::tuple{AnnotateState::EditorMode::mockup, L10n::AnnotateUI::modeMockup(), "cube.transparent"},
        std::tuple{AnnotateState::EditorMode::preview, L10n::AnnotateUI::modePreview(), "eye"}};
    for (const auto& [mode, title, symbol] : modeRows) {
        auto* segment = new QPushButton(L10n::mnemonicSafe(title), modes);
        segment->setCheckable(true);
        segment->setAccessibleName(title);
        segment->setIcon(QIcon(QPixmap::fromImage(SymbolImage::image(
            QString::fromLatin1(symbol), 14, PlatformColors::primary(palette()), devicePixelRatioF()))));
        segment->setFocusPolicy(Qt::TabFocus);
        // The button's id is the mode's enum value. The click handler casts it back and refresh()
        // looks the segment up by it.
        m_modes->addButton(segment, static_cast<int>(mode));
        modeRow->addWidget(segment, 1);
    }
    // As wide as the language's longest mode needs, each mode a third.
    int widest = 0;
    for (QAbstractButton* segment : m_modes->buttons())
        widest = std::max(widest, segment->sizeHint().width());
    // A widest segment of 80 gives 240 in all; one of 60 would give 180, so the minimum of 220
    // applies. Equal stretch factors then share the width out evenly.
    modes->setFixedWidth(std::max(modeToggleWidth, 3 * widest));
    connect(m_modes, &QButtonGroup::idClicked, this,
            [s](int id) { s->viewport().setEditorMode(static_cast<AnnotateState::EditorMode>(id)); });
    left->addWidget(modes);

    // ---- Right: the action buttons ----
    m_actions = new QWidget(m_row);
    QHBoxLayout* actions = bareRow(m_actions, 12);
    m_newWindow = actionButton(QStringLiteral("plus.rectangle.on.rectangle"));
    m_newWindow->setTooltipText(L10n::AnnotateUI::newWindow());
    connect(m_newWindow, &QAbstractButton::clicked, this, &AnnotateBottomBarView::newWindowRequested);
    m_share = actionButton(QStringLiteral("square.and.arrow.up"));
    m_share->setTooltipText(L10n::Common::share());
    // No share picker on this desktop: the menu offers what it has.
    auto* shareMenu = new QMenu(m_share);
    shareMenu->addAction(L10n::mnemonicSafe(L10n::AnnotateUI::shareCopyImage()), this,
                         [this] { Q_EMIT shareRequested(AnnotateShareAction::copyImage); });
    shareMenu->addAction(L10n::mnemonicSafe(L10n::AnnotateUI::shareCopyFile()), this,
                         [this] { Q_EMIT shareRequested(AnnotateShareAction::copyFile); });
    shareMenu->addAction(L10n::mnemonicSafe(L10n::AnnotateUI::shareOpenInDefaultApplication()), this,
                         [this] { Q_EMIT shareRequested(AnnotateShareAction::openInDefaultApplication); });
    connect(m_share, &QAbstractButton::clicked, this, [this, shareMenu] {
        // Opens upwards: the menu's top is placed its own height above the button's top edge. With
        // the button at y = 900 and a menu 90 high, it opens at 810.
        shareMenu->popup(m_share->mapToGlobal(QPoint(0, 0)) - QPoint(0, shareMenu->sizeHint().height()));
    });
    m_cloud = actionButton(QStringLiteral("icloud.and.arrow.up"));
    connect(m_cloud, &QAbstractButton::clicked, this, &AnnotateBottomBarView::cloudUploadRequested);
    m_pin = actionButton(QStringLiteral("pin"));
    connect(m_pin, &QAbstractButton::clicked, this, &AnnotateBottomBarView::pinRequested);
    m_copy = actionButton(QStringLiteral("doc.on.doc"));
    connect(m_copy, &QAbstractButton::clicked, this, &AnnotateBottomBarView::copyRequested);
    m_delete = actionButton(QStringLiteral("trash"));
    m_delete->setTooltipText(L10n::Common::deleteAction());
    connect(m_delete, &QAbstractButton::clicked, this, &AnnotateBottomBarView::deleteRequested);
    // The order here is the order on screen, from left to right. A hidden button, as the cloud
    // button can be, takes no room in this layout.
    for (BottomBarButton* b : {m_newWindow, m_share, m_cloud, m_pin, m_copy, m_delete})
        actions->addWidget(b);

    // ---- Centre: the drag handle over its chip ----
    m_dragChip = new BottomBarDragChip(state, m_row);
    // Being a child of the chip, the handle moves, shows and hides with it.
    m_dragHandle = new AnnotateDragHandleView(state, defaults, m_dragChip);
    m_dragHandle->setToolTip(L10n::AnnotateUI::dragToAppHelp());
    m_dragHandle->setAccessibleName(L10n::AnnotateUI::dragToApp());
    connect(m_dragHandle, &AnnotateDragHandleView::dragStarted, this, [this] { Q_EMIT dragStarted(); });
    // The window is told just the result; the widget that comes with the handle's signal is
    // dropped.
    connect(m_dragHandle, &AnnotateDragHandleView::dragEnded, this,
            [this](QWidget*, bool success) { Q_EMIT dragEnded(success); });

    // The braces need signals of one and the same signature. A single edit may raise several of
    // them and run refresh() each time, which is harmless because it sets everything from the
    // current state.
    for (auto signal :
         {&AnnotateState::sourceImageChanged, &AnnotateState::dragToAppPreparationStateChanged,
          &AnnotateState::sourceURLChanged, &AnnotateState::cloudChanged, &AnnotateState::isPinnedChanged})
        connect(&state, signal, this, &AnnotateBottomBarView::refresh);
    // The selected tool and the crop state together decide showsCropRow(), so both must lead to
    // refresh().
    connect(&state.toolStyle(), &AnnotateToolStyleState::selectedToolChanged, this,
            &AnnotateBottomBarView::refresh);
    connect(&state.crop(), &AnnotateCropState::changed, this, &AnnotateBottomBarView::refresh);
    connect(&state.canvasEffects(), &AnnotateCanvasEffectsState::changed, this,
            &AnnotateBottomBarView::refresh);
    connect(&state.document(), &AnnotateDocumentState::hasUnsavedChangesChanged, this,
            &AnnotateBottomBarView::refresh);
    for (auto signal :
         {&AnnotateViewportState::editorModeChanged, &AnnotateViewportState::zoomLevelChanged,
          &AnnotateViewportState::viewportMetricsChanged, &AnnotateViewportState::canvasPanningModeChanged})
        connect(&state.viewport(), signal, this, &AnnotateBottomBarView::refresh);
    // Shortcuts show up in tooltips alone, which have no effect on the layout, so nothing has to
    // be placed again.
    connect(&shortcuts, &AnnotateShortcutManager::actionShortcutsChanged, this,
            &AnnotateBottomBarView::refreshActions);
    // The cloud button appears once the hosted cloud answers, and goes when it stops.
    if (m_environment.watchCloudUpload)
        m_environment.watchCloudUpload(this, [this] { refresh(); });
    // Gives the controls their first texts, icons and positions. m_shownCropRow is still empty
    // here, so nothing slides in.
    refresh();
}

// The button is created as a child of m_actions, which must exist before the first call. Its
// tooltip starts empty and is set by the constructor or by refreshActions().
BottomBarButton* AnnotateBottomBarView::actionButton(const QString& icon) {
    return new BottomBarButton(icon, QString(), m_actions);
}

double AnnotateBottomBarView::fullDragWidth() {
    // The hand, its gap and the words with room on both sides, as in the narrowest language.
    const double words = SymbolImage::sideForFontSize(13) + 6 +
                         QFontMetricsF(dragLabelFont()).horizontalAdvance(L10n::AnnotateUI::dragToApp()) + 6;
    // With a symbol 16 wide and words 120 wide this is 16 + 6 + 120 + 6 + 32 = 180; words of 90
    // need 150, so 160 applies. Rounding up to a whole number matters: placeDragHandle() rounds
    // the width to an int, and 170.3 would become 170, fall below the limit in paintedDragLabel()
    // and lose its words.
    return std::max(centeredDragFullWidth, std::ceil(words + 2 * 16));
}

QString AnnotateBottomBarView::paintedDragLabel(double width) {
    return width >= fullDragWidth() ? L10n::AnnotateUI::dragToApp() : QString();
}

double AnnotateBottomBarView::centeredDragWidth(double totalWidth, double leftWidth, double rightWidth,
                                                double fullWidth) {
    // A bar without a usable width yet gets the full width as its answer, not 0, which would mean
    // that there is no room.
    if (totalWidth <= 0)
        return fullWidth;
    // The handle sits at the centre, so the tighter side sets the limit and counts twice. For a
    // total of 968 with 300 taken at the right: a left section of 380 leaves 484 - 380 - 12 = 92,
    // so 184 is available and the full 160 fits; 420 leaves 104, which gives 44; 460 leaves 24,
    // which gives 0.
    const double half = totalWidth * 0.5;
    const double room =
        std::min(half - rightWidth - centeredDragSideGap, half - leftWidth - centeredDragSideGap);
    const double available = std::max(0.0, room * 2);
    if (available >= fullWidth)
        return fullWidth;
    if (available >= centeredDragCompactWidth)
        return centeredDragCompactWidth;
    return 0;
}

AnnotateBottomBarView::CloudButtonState AnnotateBottomBarView::cloudButtonState(const AnnotateState& state) {
    // Both tests can make an existing link out of date. A stale link with a key means re-upload;
    // without a key the answer is a plain upload, even if a link is there.
    const bool stale = state.requiresRenderedOutputForSharing() || state.isCloudStale();
    if (state.cloudURL() && !stale)
        return CloudButtonState::uploaded;
    return state.cloudKey() ? CloudButtonState::reupload : CloudButtonState::upload;
}

std::optional<QString> AnnotateBottomBarView::shortcutHint(const AnnotateShortcutManager& shortcuts,
                                                           AnnotateActionShortcutKind kind) {
    // There are two ways to have no hint: the action's shortcut is switched off, or none is
    // assigned. tooltipText() then shows the title alone.
    if (!shortcuts.isActionShortcutEnabled(kind))
        return std::nullopt;
    const auto shortcut = shortcuts.shortcut(kind);
    if (!shortcut)
        return std::nullopt;
    return shortcut->displayParts(ModifierDomain::application).join(QLatin1Char('+'));
}

QString AnnotateBottomBarView::tooltipText(const QString& title, const AnnotateShortcutManager& shortcuts,
                                           AnnotateActionShortcutKind kind) {
    const auto hint = shortcutHint(shortcuts, kind);
    return hint ? L10n::Common::withShortcut(title, *hint) : title;
}

bool AnnotateBottomBarView::showsCropRow() const {
    // The crop tool being selected isn't enough; a crop must be active too.
    return m_state && m_state->toolStyle().selectedTool() == AnnotationToolType::crop &&
           m_state->crop().isCropActive();
}

QWidget* AnnotateBottomBarView::rightSection() const {
    // The crop row is created by refresh() when first needed. Until then the action buttons stand
    // in, so the result is not null once the constructor has made them.
    return showsCropRow() && m_cropRow ? static_cast<QWidget*>(m_cropRow) : m_actions;
}

void AnnotateBottomBarView::rebuildZoomMenu() {
    // Without clearing, the presets would pile up with each opening.
    m_zoomMenu->clear();
    if (!m_state)
        return;
    // The entries hold their own weak pointer, so one chosen after the state has gone does
    // nothing.
    QPointer<AnnotateState> state = m_state;
    for (int percent : m_state->viewport().zoomMenuPresetPercents()) {
        // The percentage is turned into a zoom level when the entry is chosen, not when the menu
        // is filled, so it uses the viewport as it is at that moment.
        m_zoomMenu->addAction(L10n::PreferencesQuickAccess::percentValue(percent), this, [state, percent] {
            if (state)
                state->viewport().setZoomLevel(state->viewport().zoomLevelForDisplayedPercent(percent));
        });
    }
    m_zoomMenu->addSeparator();
    m_zoomMenu->addAction(QStringLiteral("1:1"), this, [state] {
        if (state)
            state->viewport().setZoomLevel(state->viewport().actualPixelZoomLevel());
    });
    // The key combination is text for the entry's title; no shortcut is registered here.
    const QString fitKeys = QKeySequence(Qt::CTRL | Qt::Key_0).toString(QKeySequence::NativeText);
    // Level 1.0 is the fitted size, not 100 percent, which is why the 1:1 entry above asks the
    // viewport for its level.
    m_zoomMenu->addAction(L10n::mnemonicSafe(L10n::AnnotateUI::fitWithShortcut(fitKeys)), this, [state] {
        if (state)
            state->viewport().setZoomLevel(1.0);
    });
}

void AnnotateBottomBarView::refresh() {
    if (!m_state)
        return;
    const AnnotateState& s = *m_state;
    // The percentage as the language writes it ("57 %" in German and French).
    const QString zoom =
        L10n::PreferencesQuickAccess::percentValue(s.viewport().currentDisplayedZoomPercent());
    // A longer percentage widens the left section, one reason why refresh() has to end by placing
    // the sections again.
    m_zoom->setText(zoom + QStringLiteral(" \u25BE"));
    m_zoom->setAccessibleDescription(zoom);

    const QSizeF overflow = s.viewport().panOverflow(s.viewport().zoomLevel());
    // Panning is offered when the canvas overflows by more than half a unit in either direction:
    // an overflow of 0.3 x 0 leaves the button disabled, 12 x 0 enables it.
    m_pan->setEnabled(overflow.width() > 0.5 || overflow.height() > 0.5);
    const bool panning = s.viewport().isCanvasPanningMode();
    const QColor accent = PlatformColors::accent(palette());
    m_pan->setIcon(panning ? QStringLiteral("hand.draw.fill") : QStringLiteral("hand.draw"));
    m_pan->setSymbolColor(panning ? accent : PlatformColors::secondary(palette()));
    m_pan->setRestingFill(panning ? withOpacity(accent, 0.16)
                                  : withOpacity(PlatformColors::primary(palette()), 0.08));
    // A mode without a segment is passed over. Checking a segment from code doesn't emit
    // idClicked, so this doesn't set the mode a second time.
    if (QAbstractButton* segment = m_modes->button(static_cast<int>(s.viewport().editorMode())))
        segment->setChecked(true);

    // Made on first use and then kept. It stays hidden until placeSections() has given it a
    // position, and it must exist before that call so that rightSection() can return it.
    if (showsCropRow() && !m_cropRow) {
        m_cropRow = new CropToolbarView(*m_state, m_row);
        m_cropRow->hide();
    }
    refreshActions();
    // Slides just when the right section changes between buttons and crop row. m_shownCropRow
    // holds what was placed last; on the first call it is empty and the section appears in place.
    placeSections(m_shownCropRow.has_value() && *m_shownCropRow != showsCropRow());
}

void AnnotateBottomBarView::refreshActions() {
    if (!m_state)
        return;
    const AnnotateState& s = *m_state;
    // Without a callback the button stays hidden.
    const bool cloudShown = m_environment.isCloudUploadShown && m_environment.isCloudUploadShown();
    m_cloud->setVisible(cloudShown);
    const CloudButtonState cloud = cloudButtonState(s);
    const bool uploaded = cloud == CloudButtonState::uploaded;
    m_cloud->setIcon(uploaded ? QStringLiteral("checkmark.icloud") : QStringLiteral("icloud.and.arrow.up"));
    // The uploaded text carries no shortcut, as the button is disabled in that state.
    m_cloud->setTooltipText(uploaded ? L10n::AnnotateUI::uploadedToCloud()
                                     : tooltipText(cloud == CloudButtonState::reupload
                                                       ? L10n::AnnotateUI::reuploadToCloud()
                                                       : L10n::AnnotateUI::uploadToCloud(),
                                                   m_shortcuts, AnnotateActionShortcutKind::cloudUpload));
    // Disabled while an upload runs, so the button can't start a second one, and after it for as
    // long as the upload is current.
    m_cloud->setEnabled(!m_isCloudUploading && !uploaded);
    m_cloud->setOpacity(uploaded ? 0.6 : 1.0);

    m_pin->setIcon(s.isPinned() ? QStringLiteral("pin.fill") : QStringLiteral("pin"));
    m_pin->setTooltipText(
        tooltipText(s.isPinned() ? L10n::AnnotateUI::unpinWindow() : L10n::AnnotateUI::pinWindow(),
                    m_shortcuts, AnnotateActionShortcutKind::togglePin));
    m_copy->setTooltipText(tooltipText(L10n::AnnotateUI::copyToClipboard(), m_shortcuts,
                                       AnnotateActionShortcutKind::copyAndClose));
    // Deleting needs a source file, and the combine state must not be protecting the files it
    // uses.
    const bool deletable = s.sourceURL().has_value() && !s.combine().protectsSourceFiles();
    m_delete->setEnabled(deletable);
    m_delete->setOpacity(deletable ? 1.0 : 0.5);
}

void AnnotateBottomBarView::placeSections(bool animate) {
    const bool crop = showsCropRow();
    // Recorded on every placement, including those after a resize, so that the next refresh()
    // compares with what is really shown.
    m_shownCropRow = crop;
    QWidget* right = rightSection();
    // Null until a crop row has been created.
    QWidget* other = right == m_actions ? static_cast<QWidget*>(m_cropRow) : m_actions;
    if (other)
        other->hide();
    const int rowTop = verticalPadding;
    m_left->adjustSize();
    // Centred in the row's height: a section 28 high starts at 10 + (32 - 28) / 2 = 12.
    m_left->setGeometry(horizontalPadding, rowTop + (rowHeight - m_left->sizeHint().height()) / 2,
                        m_left->sizeHint().width(), m_left->sizeHint().height());
    right->adjustSize();
    const QSize size = right->sizeHint();
    // Aligned to the right padding: in a bar of 1000, a section 300 wide starts at 1000 - 16 - 300
    // = 684. The section gets this final geometry before any animation, so skipping the slide
    // leaves it correctly placed.
    const QPoint target(width() - horizontalPadding - size.width(), rowTop + (rowHeight - size.height()) / 2);
    right->setGeometry(QRect(target, size));
    right->show();
    if (animate && isVisible()) {
        auto* slide = new QPropertyAnimation(right, "pos", right);
        slide->setDuration(swapDurationMs);
        slide->setEasingCurve(QEasingCurve::InOutQuad);
        // Starts a third of the section's width further right: a section of 300 with its target at
        // 684 slides from 784. The animation belongs to the section and deletes itself when it
        // stops.
        slide->setStartValue(target + QPoint(size.width() / 3, 0));
        slide->setEndValue(target);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Comes last because the chip's room depends on the size hints of both sections.
    placeDragHandle();
}

void AnnotateBottomBarView::placeDragHandle() {
    // The side paddings are taken off first, so half of this total reaches from the bar's centre
    // to the outer edge of a section, as centeredDragWidth() expects.
    const double total = width() - 2 * horizontalPadding;
    const double handle = centeredDragWidth(total, m_left->sizeHint().width(),
                                            rightSection()->sizeHint().width(), fullDragWidth());
    const bool shown = m_state && m_state->sourceImage() && !showsCropRow() && handle > 0;
    m_dragChip->setVisible(shown);
    if (!shown)
        return;
    // The exact centre of the bar, whatever the sections hold.
    const QRect chip(qRound(width() / 2.0 - handle / 2), verticalPadding, qRound(handle), rowHeight);
    m_dragChip->setGeometry(chip);
    // These are the chip's own coordinates, so the handle covers the whole capsule.
    m_dragHandle->setGeometry(QRect(QPoint(0, 0), chip.size()));
    // The crop row is created later than the chip and would otherwise be stacked above it.
    m_dragChip->raise();
    // The preparation state may have changed while the geometry stayed the same, and setting an
    // equal geometry repaints nothing.
    m_dragChip->update();
}

void AnnotateBottomBarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The target moves with every resize event, so the sections are put in place at once without a
    // slide.
    placeSections(false);
}

void AnnotateBottomBarView::setCloudUploading(bool uploading) {
    // Must be set before refreshActions(), which reads it to enable or disable the cloud button.
    m_isCloudUploading = uploading;
    m_progress->setVisible(uploading);
    refreshActions();
}

void AnnotateBottomBarView::setCloudUploadProgress(double progress, int durationMs) {
    m_progress->animateTo(progress, durationMs);
}
