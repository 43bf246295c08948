/*
 * Fills a scrolling column with sections and keeps them in step with the editor state. State
 * signals only queue a check; the check takes a new snapshot and refreshes the sections if it
 * differs from the stored one. Section visibility is taken from the snapshot, while the preset
 * controls read the live state. The preset list is a popup with a presented flag of its own and is
 * rebuilt from scratch when its content may have changed. Creating, updating and deleting presets
 * go through dialogs that answer by callback, so the state pointer is tested again when an answer
 * arrives.
 */
#include "AnnotateSidebarView.h"

#include "AnnotateCombineControlsView.h"
#include "BlurredBackgroundEffectButton.h"
#include "MockupControlsSection.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/EditorKit/AddWallpaperButton.h"
#include "Shared/Components/EditorKit/CompactColorSwatchGrid.h"
#include "Shared/Components/EditorKit/CompactSliderRow.h"
#include "Shared/Components/EditorKit/CustomWallpaperButton.h"
#include "Shared/Components/EditorKit/GradientPresetButton.h"
#include "Shared/Components/EditorKit/SidebarDialogs.h"
#include "Shared/Components/EditorKit/SidebarPillButton.h"
#include "Shared/Components/EditorKit/SidebarSectionHeader.h"
#include "Shared/Components/EditorKit/SidebarTileGrid.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Models/SystemColors.h"
#include "Shared/Styles/DesignTokens.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Margins are zero because the sidebar's outer column already supplies the space around and
// between sections.
QVBoxLayout* sectionColumn(QWidget* section, double spacing = Spacing::sm) {
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(spacing));
    return column;
}

// The frame has no shape, so nothing would be drawn by default; the line is the background, filled
// with the palette's Window colour at a height of 1.
QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, PlatformColors::separator());
    line->setPalette(p);
    return line;
}

// The preset list under its button; closing it from outside clears the presented flag.
class PresetDropdown final : public QFrame {
public:
    // Called on every hide, whether the code closed the list or a press outside did. The receiver
    // has to tell the two apart.
    std::function<void()> onHide;
    // Qt::Popup makes this a top-level window although it has a parent: it is placed in global
    // coordinates, and Qt closes it on a press outside.
    explicit PresetDropdown(QWidget* parent) : QFrame(parent, Qt::Popup) {
        setFrameShape(QFrame::StyledPanel);
        setFixedWidth(240);
    }

protected:
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        if (onHide)
            onHide();
    }
};

} // namespace

AnnotateSidebarView::AnnotateSidebarView(AnnotateState& state, SidebarDialogs& dialogs,
                                         SystemWallpaperManager& wallpapers, ColorPaletteStore& paletteStore,
                                         QWidget* parent)
    : QScrollArea(parent), m_state(&state), m_dialogs(dialogs), m_wallpapers(wallpapers),
      m_paletteStore(paletteStore), m_snapshot(state) {
    setObjectName(QStringLiteral("annotateSidebarView"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Must come before the connections and the first refresh, which rely on the section widgets
    // made here.
    build();
    // Only the signals that can move a snapshot field; the check itself decides.
    connect(&state.viewport(), &AnnotateViewportState::editorModeChanged, this,
            &AnnotateSidebarView::scheduleSnapshotCheck);
    for (auto signal : {&AnnotateCanvasEffectsState::changed, &AnnotateCanvasEffectsState::presetsChanged})
        connect(&state.canvasEffects(), signal, this, &AnnotateSidebarView::scheduleSnapshotCheck);
    connect(&state.combine(), &AnnotateCombineState::changed, this,
            &AnnotateSidebarView::scheduleSnapshotCheck);
    // Goes round the snapshot check, because the snapshot has no field for these images; a
    // comparison could find no difference and the blurred section would stay as it was.
    connect(&state.canvasEffects(), &AnnotateCanvasEffectsState::backgroundImagesChanged, this,
            &AnnotateSidebarView::refreshBlurred);
    refresh();
    // The initial fill is not counted, so the counter tells how many refreshes came after
    // construction.
    m_refreshCount = 0;
    m_wallpapers.loadDefaultWallpapers();
}

AnnotateSidebarView::~AnnotateSidebarView() {
    // The popup is a child of this view, and deleting it takes it off the parent's list, so the
    // base class does not delete it again. Done here, it goes while the view's own members still
    // exist.
    delete m_dropdown;
}

// Creates all sections up front, including those that start hidden; refresh() later only switches
// their visibility. The order of the addWidget() calls, not of the map entries, decides the order
// on screen.
void AnnotateSidebarView::build() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("annotateSidebarContent"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(int(Spacing::md), int(Spacing::md), int(Spacing::md), int(Spacing::md));
    m_column->setSpacing(int(Spacing::md));
    m_sections[Section::presets] = buildPresetSection();
    m_sections[Section::gradients] = buildGradientSection();
    m_sections[Section::wallpapers] = buildWallpaperSection();
    m_sections[Section::blurred] = buildBlurredSection();
    m_sections[Section::colors] = buildColorSection();
    for (Section s :
         {Section::presets, Section::gradients, Section::wallpapers, Section::blurred, Section::colors})
        m_column->addWidget(m_sections[s]);
    m_column->addWidget(separator(content));
    m_sections[Section::sliders] = buildSlidersSection();
    m_sections[Section::ratio] = buildRatioSection();
    m_sections[Section::alignment] = buildAlignmentSection();
    for (Section s : {Section::sliders, Section::ratio, Section::alignment})
        m_column->addWidget(m_sections[s]);
    // Kept as a member, unlike the separator above, because it is shown and hidden together with
    // the mockup section.
    m_mockupDivider = separator(content);
    m_column->addWidget(m_mockupDivider);
    m_sections[Section::mockup] = new MockupControlsSection(m_state->mockup(), content);
    m_sections[Section::combine] = new AnnotateCombineControlsView(*m_state, content);
    m_column->addWidget(m_sections[Section::mockup]);
    m_column->addWidget(m_sections[Section::combine]);
    // The stretch takes the spare height, so a short list of sections stays at the top. The
    // spacing after it remains as room below the last section when the column has to scroll.
    m_column->addStretch(1);
    m_column->addSpacing(int(Spacing::lg));
    for (QWidget* s : std::as_const(m_sections))
        s->setParent(content);
    // Comes last so that the content already has its layout when the scroll area takes it over.
    // The scroll area owns it from then on, and the sections with it.
    setWidget(content);
}

QWidget* AnnotateSidebarView::section(Section section) const {
    // value() gives null for a key that is not in the map and, unlike operator[], does not insert
    // one.
    return m_sections.value(section);
}

// Asks isHidden() and not isVisible(), so the answer depends on each section's own flag and is
// right even while the sidebar is off screen. The result runs from top to bottom.
QList<AnnotateSidebarView::Section> AnnotateSidebarView::visibleSections() const {
    QList<Section> out;
    for (Section s :
         {Section::presets, Section::gradients, Section::wallpapers, Section::blurred, Section::colors,
          Section::sliders, Section::ratio, Section::alignment, Section::mockup, Section::combine})
        if (!m_sections[s]->isHidden())
            out << s;
    return out;
}

// Joins a burst of signals into one check. If a slider drag signals ten changes before the event
// loop runs again, the first queues the call and the other nine return here. The queued call is
// dropped if the view is destroyed first.
void AnnotateSidebarView::scheduleSnapshotCheck() {
    if (m_checkPending)
        return;
    m_checkPending = true;
    QMetaObject::invokeMethod(this, &AnnotateSidebarView::refreshIfChanged, Qt::QueuedConnection);
}

void AnnotateSidebarView::refreshIfChanged() {
    // Cleared before the early returns below; otherwise one check that found nothing new would
    // block all later ones.
    m_checkPending = false;
    if (!m_state)
        return;
    // The comparison covers each field and is exact for floating-point values, so even a tiny
    // change of padding counts. A signal that moved none of the fields ends here without touching
    // a widget.
    AnnotateSidebarSnapshot fresh(*m_state);
    if (fresh == m_snapshot)
        return;
    // Stored before refresh() is called, because refresh() reads the mode flags from m_snapshot.
    m_snapshot = std::move(fresh);
    refresh();
}

// Brings all sections in line with the stored snapshot and the live state. The state is tested
// first because refreshPresets() dereferences it directly.
void AnnotateSidebarView::refresh() {
    if (!m_state)
        return;
    ++m_refreshCount;
    const bool combine = m_snapshot.isCombineMode;
    const bool mockup = m_snapshot.editorMode == AnnotateState::EditorMode::mockup;
    // The two flags are independent. In mockup mode without combining, ratio and alignment stay
    // visible, the mockup section and its divider appear, and the combine section is hidden. When
    // combining, ratio and alignment give way to the combine section.
    m_sections[Section::ratio]->setHidden(combine);
    m_sections[Section::alignment]->setHidden(combine);
    m_mockupDivider->setHidden(!mockup);
    m_sections[Section::mockup]->setHidden(!mockup);
    m_sections[Section::combine]->setHidden(!combine);
    refreshPresets();
    refreshGradients();
    refreshWallpaperSelection();
    refreshBlurred();
    m_colorGrid->refresh();
    refreshFraming();
}

// ---- Presets ----

QWidget* AnnotateSidebarView::buildPresetSection() {
    // Made without a parent; adding it to the content's column in build() gives it one. The three
    // buttons are kept as members, so that refreshPresets() can restyle or hide them.
    auto* section = new QWidget;
    auto* column = sectionColumn(section);
    column->addWidget(new SidebarSectionHeader(L10n::AnnotateUI::presets(), section));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Spacing::xs));
    auto* none = new SidebarPillButton(section);
    none->setText(L10n::Common::none());
    none->setAccessibleName(L10n::Common::none());
    none->setToolTip(L10n::AnnotateUI::resetCanvasEffectsHelp());
    connect(none, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->canvasEffects().resetCanvasEffectsToNone();
    });
    m_noneButton = none;
    auto* dropdown = new SidebarPillButton(section);
    dropdown->setToolTip(L10n::AnnotateUI::applySavedStylePreset());
    dropdown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button toggles: it asks for the opposite of the presented flag, so that flag must always
    // match what is on screen.
    connect(dropdown, &QAbstractButton::clicked, this,
            [this] { setPresetDropdownPresented(!m_isPresetDropdownPresented); });
    m_dropdownButton = dropdown;
    row->addWidget(none);
    row->addWidget(dropdown, 1);
    column->addLayout(row);
    auto* update = new SidebarPillButton(section);
    update->setText(L10n::AnnotateUI::updatePreset());
    update->setAccessibleName(L10n::AnnotateUI::updatePreset());
    update->setToolTip(L10n::AnnotateUI::updateSelectedPresetHelp());
    SidebarPillButton::Look look;
    look.fill = SidebarColors::itemDefault();
    look.border = withOpacity(SystemColors::orange(), 0.5);
    look.text = SidebarColors::labelPrimary();
    look.font = Typography::labelSmall();
    look.leadingSymbol = QStringLiteral("arrow.triangle.2.circlepath");
    // This look never varies, so it is set once here. The other two buttons get theirs in
    // refreshPresets(), as they depend on the state.
    update->setLook(look);
    connect(update, &QAbstractButton::clicked, this, &AnnotateSidebarView::handleUpdatePreset);
    m_updateButton = update;
    column->addWidget(update);

    auto* list = new PresetDropdown(this);
    // Matters when the list is closed from outside: the flag is still set, so it is cleared and
    // the chevron turns back. When setPresetDropdownPresented() closes the list, it has cleared
    // the flag beforehand and nothing happens here. Clearing comes before refreshPresets(), which
    // would otherwise rebuild a list that is no longer shown.
    list->onHide = [this] {
        if (m_isPresetDropdownPresented) {
            m_isPresetDropdownPresented = false;
            refreshPresets();
        }
    };
    m_dropdown = list;
    return section;
}

// Restyles the preset buttons from the live state, which must exist. It may run at any time after
// buildPresetSection(), whether the list is open or closed.
void AnnotateSidebarView::refreshPresets() {
    const AnnotateState& s = *m_state;
    auto* none = static_cast<SidebarPillButton*>(m_noneButton);
    const bool active = s.canvasEffects().isNoneCanvasEffectsActive();
    SidebarPillButton::Look noneLook;
    noneLook.fill = active ? withOpacity(PlatformColors::accent(), 0.25) : SidebarColors::itemDefault();
    // The border is transparent instead of absent when inactive, so the border width is the same
    // in both cases.
    noneLook.border = active ? PlatformColors::accent() : QColor(Qt::transparent);
    noneLook.borderWidth = Size::strokeSelected;
    noneLook.text = SidebarColors::labelPrimary();
    noneLook.font = Typography::labelMedium();
    noneLook.minimumWidth = 50;
    noneLook.centred = true;
    none->setLook(noneLook);
    // Tells assistive technology what is otherwise shown by colour alone; the empty text removes
    // an earlier "selected".
    none->setAccessibleDescription(active ? QStringLiteral("selected") : QString());

    auto* dropdown = static_cast<SidebarPillButton*>(m_dropdownButton);
    // Empty when no preset is chosen; the button then shows the prompt text and a transparent
    // border.
    const auto selected = s.canvasEffects().selectedCanvasPreset();
    dropdown->setText(selected ? selected->name : L10n::AnnotateUI::selectPreset());
    dropdown->setAccessibleName(L10n::AnnotateUI::presets());
    // Heard with what it shows: the chosen preset, or the prompt to choose one.
    dropdown->setAccessibleDescription(dropdown->text());
    SidebarPillButton::Look look;
    look.fill = SidebarColors::itemDefault();
    look.border = selected ? withOpacity(PlatformColors::accent(), 0.7) : QColor(Qt::transparent);
    look.text = SidebarColors::labelPrimary();
    look.font = Typography::labelSmall();
    look.trailingChevron = true;
    look.chevronTurned = m_isPresetDropdownPresented;
    dropdown->setLook(look);
    m_updateButton->setVisible(s.canvasEffects().canUpdateSelectedCanvasPreset());
    // Rebuilding while the list is open makes a moved star, a new check mark or a deleted row show
    // at once, without closing and reopening it.
    if (m_isPresetDropdownPresented)
        rebuildPresetDropdown();
}

// Opens or closes the list and keeps the flag, the popup and the button's chevron together. A call
// that asks for the present state does nothing.
void AnnotateSidebarView::setPresetDropdownPresented(bool presented) {
    if (presented == m_isPresetDropdownPresented)
        return;
    // Set before hide(), since hiding runs the popup's onHide at once, and that takes a flag still
    // set as a sign of closing from outside.
    m_isPresetDropdownPresented = presented;
    if (presented) {
        rebuildPresetDropdown();
        m_dropdown->adjustSize();
        // A popup is positioned in global coordinates. A button 28 high at (40, 200) on screen
        // puts the list at (40, 230), 2 below its lower edge.
        m_dropdown->move(m_dropdownButton->mapToGlobal(QPoint(0, m_dropdownButton->height() + 2)));
        m_dropdown->show();
    } else {
        m_dropdown->hide();
    }
    // Needed in both directions, because the button's chevron follows the flag.
    refreshPresets();
}

// Empties the popup and fills it again: the add button, a line, then one row per preset or a note
// that there are none. Pointers to earlier rows are invalid as widgets afterwards, so the lambdas
// capture preset data and not buttons.
void AnnotateSidebarView::rebuildPresetDropdown() {
    if (QLayout* old = m_dropdown->layout()) {
        // Later, since a row's own click may have led here; out of the tree at once.
        const auto drop = [](QWidget* w) {
            // deleteLater() lets a click handler still running on the widget finish. Hiding and
            // unparenting it first keeps the old row from lingering in the popup until then.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        };
        // takeAt() hands each item to the caller, so it has to be deleted here. Taking index 0
        // until null comes back is correct while the list shrinks.
        while (QLayoutItem* item = old->takeAt(0)) {
            if (QWidget* w = item->widget())
                drop(w);
            // A preset row is a nested layout, and deleting a layout does not delete its widgets.
            // They are therefore dropped one by one before the emptied row layout is deleted as
            // the item.
            if (QLayout* l = item->layout())
                while (QLayoutItem* inner = l->takeAt(0)) {
                    if (inner->widget())
                        drop(inner->widget());
                    delete inner;
                }
            delete item;
        }
        // Deleted at once and not later, because a widget accepts a new layout only when it has
        // none, and the new column is installed straight after.
        delete old;
    }
    const AnnotateState& s = *m_state;
    auto* column = new QVBoxLayout(m_dropdown);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    const auto flat = [](QToolButton* b) {
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFont(Typography::labelSmall());
    };
    auto* add = new QToolButton(m_dropdown);
    flat(add);
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add->setText(L10n::AnnotateUI::addNewPreset());
    add->setAccessibleName(L10n::AnnotateUI::addNewPreset());
    // At the limit the button stays visible but disabled and grey; handleCreatePreset() tests the
    // limit again by itself.
    const bool limited = s.canvasEffects().isCanvasPresetLimitReached();
    add->setIcon(QIcon(QPixmap::fromImage(SymbolImage::image(
        u"plus", 11, limited ? SidebarColors::labelSecondary() : SidebarColors::labelPrimary(),
        devicePixelRatioF()))));
    add->setEnabled(!limited);
    add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    add->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 7px 8px; }"));
    // The list is closed before the name prompt opens, so the popup is not left standing over the
    // dialog. Closing does not rebuild the list, and the clicked button therefore survives its own
    // handler.
    connect(add, &QToolButton::clicked, this, [this] {
        setPresetDropdownPresented(false);
        handleCreatePreset();
    });
    // Points to the button of the latest rebuild; the previous one has been handed to
    // deleteLater() above.
    m_addPresetButton = add;
    column->addWidget(add);
    column->addSpacing(4);
    column->addWidget(separator(m_dropdown));
    column->addSpacing(4);
    if (s.canvasEffects().canvasPresets().isEmpty()) {
        auto* empty = new QLabel(L10n::AnnotateUI::noPresetsYet(), m_dropdown);
        empty->setFont(Typography::labelSmall());
        empty->setContentsMargins(8, 7, 8, 7);
        QPalette p = empty->palette();
        p.setColor(QPalette::WindowText, SidebarColors::labelSecondary());
        empty->setPalette(p);
        column->addWidget(empty);
    }
    for (const AnnotateCanvasPreset& preset : s.canvasEffects().canvasPresets()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(4);
        // The selected id is optional, and an empty optional equals no id, so no row is marked
        // when nothing is selected.
        const bool isSelected = s.canvasEffects().selectedCanvasPresetId() == preset.id;
        auto* apply = new QToolButton(m_dropdown);
        flat(apply);
        apply->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        apply->setText(preset.name);
        apply->setAccessibleName(preset.name);
        apply->setAccessibleDescription(isSelected ? QStringLiteral("selected") : QString());
        apply->setIcon(QIcon(QPixmap::fromImage(SymbolImage::image(
            isSelected ? u"checkmark" : u"circle", 10,
            isSelected ? PlatformColors::accent() : withOpacity(SidebarColors::labelSecondary(), 0.7),
            devicePixelRatioF()))));
        apply->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        apply->setStyleSheet(QStringLiteral("QToolButton { text-align: left; }"));
        // Captures a copy of the preset, so the click still has valid data if the state's list has
        // changed since the row was made.
        connect(apply, &QToolButton::clicked, this, [this, preset] {
            if (m_state)
                m_state->canvasEffects().applyCanvasPreset(preset, true);
            setPresetDropdownPresented(false);
        });
        const bool isDefault = s.canvasEffects().isDefaultCanvasPreset(preset);
        auto* star = new QToolButton(m_dropdown);
        flat(star);
        star->setFixedSize(18, 18);
        star->setIcon(QIcon(QPixmap::fromImage(SymbolImage::image(
            isDefault ? u"star.fill" : u"star", 11,
            isDefault ? PlatformColors::accent() : SidebarColors::labelSecondary(), devicePixelRatioF()))));
        const QString starHelp =
            isDefault ? L10n::AnnotateUI::clearDefaultPresetHelp() : L10n::AnnotateUI::setDefaultPresetHelp();
        star->setToolTip(starHelp);
        star->setAccessibleName(starHelp);
        star->setAccessibleDescription(preset.name);
        // The id is enough here. The list is not closed, so the moved star can be seen in place
        // after the next rebuild.
        connect(star, &QToolButton::clicked, this, [this, id = preset.id] {
            if (m_state)
                m_state->canvasEffects().toggleDefaultCanvasPreset(id);
        });
        auto* trash = new QToolButton(m_dropdown);
        flat(trash);
        trash->setFixedSize(18, 18);
        trash->setIcon(QIcon(QPixmap::fromImage(
            SymbolImage::image(u"trash", 11, SidebarColors::labelSecondary(), devicePixelRatioF()))));
        trash->setToolTip(L10n::AnnotateUI::deletePresetHelp());
        trash->setAccessibleName(L10n::AnnotateUI::deletePresetHelp());
        trash->setAccessibleDescription(preset.name);
        // Only asks for deletion; the preset goes after the question in handleDeletePreset() is
        // confirmed.
        connect(trash, &QToolButton::clicked, this, [this, preset] { handleDeletePreset(preset); });
        row->addWidget(apply, 1);
        row->addWidget(star);
        row->addWidget(trash);
        column->addLayout(row);
    }
    // A rebuild can change the number of rows while the list is open, so the popup is fitted
    // again; its top-left corner stays where it is.
    m_dropdown->adjustSize();
}

// Asks for a name and passes it on only if something is left after trimming. Typing "  Blue  "
// yields "Blue", while blanks alone or no answer at all end without a call and without a message.
void AnnotateSidebarView::promptForPresetName(const QString& title, const QString& message,
                                              const QString& defaultValue,
                                              const std::function<void(const QString&)>& named) {
    m_dialogs.promptForText(window(), title, message, defaultValue, L10n::AnnotateUI::presetNamePlaceholder(),
                            EditorDoor::answer(this, this, [named](const std::optional<QString>& typed) {
                                const QString name = typed.value_or(QString()).trimmed();
                                if (!name.isEmpty())
                                    named(name);
                            }));
}

void AnnotateSidebarView::informPresetUnsaved() {
    // The message needs no follow-up, so the answer handler is empty.
    m_dialogs.inform(window(), L10n::AnnotateUI::unableToSavePresetTitle(),
                     L10n::AnnotateUI::unableToSavePresetMessage(), EditorDoor::answer(this, this, [] {}));
}

void AnnotateSidebarView::informPresetLimit() {
    m_dialogs.inform(window(), L10n::AnnotateUI::presetLimitReachedTitle(),
                     L10n::AnnotateUI::presetLimitReachedMessage(), EditorDoor::answer(this, this, [] {}));
}

// Tests the limit, asks for a name and then saves the current canvas under it. A full list is
// reported before the prompt, so the user does not type a name in vain.
void AnnotateSidebarView::handleCreatePreset() {
    if (!m_state)
        return;
    if (m_state->canvasEffects().isCanvasPresetLimitReached()) {
        informPresetLimit();
        return;
    }
    promptForPresetName(L10n::AnnotateUI::savePresetTitle(), L10n::AnnotateUI::savePresetMessage(),
                        m_state->canvasEffects().nextSuggestedCanvasPresetName(),
                        [this](const QString& name) {
                            // Tested again because the state may have gone while the prompt was
                            // open.
                            if (!m_state)
                                return;
                            using R = AnnotateCanvasEffectsState::CanvasPresetMutationResult;
                            // The limit can also be reached between the first test and the answer,
                            // so the save result is what counts. Results other than the two
                            // failures need no message, as the change reaches the sidebar through
                            // the state's signals.
                            switch (m_state->canvasEffects().saveCurrentCanvasAsPreset(name)) {
                            case R::limitReached:
                                informPresetLimit();
                                break;
                            case R::payloadUnavailable:
                                informPresetUnsaved();
                                break;
                            default:
                                break;
                            }
                        });
}

void AnnotateSidebarView::handleUpdatePreset() {
    if (!m_state)
        return;
    // Gives the question the preset's name; with nothing selected there is nothing to ask.
    const auto selected = m_state->canvasEffects().selectedCanvasPreset();
    if (!selected)
        return;
    m_dialogs.confirm(window(), L10n::AnnotateUI::updatePresetTitle(),
                      L10n::AnnotateUI::updatePresetMessage(selected->name), L10n::AnnotateUI::updatePreset(),
                      EditorDoor::answer(this, this, [this](bool confirmed) {
                          // The order of the conditions matters: the update is part of the test
                          // and runs only after a confirmation and with a live state. It applies
                          // to the preset selected at that moment.
                          if (confirmed && m_state &&
                              m_state->canvasEffects().updateSelectedCanvasPreset() ==
                                  AnnotateCanvasEffectsState::CanvasPresetMutationResult::payloadUnavailable)
                              informPresetUnsaved();
                      }));
}

void AnnotateSidebarView::handleDeletePreset(const AnnotateCanvasPreset& preset) {
    m_dialogs.confirm(window(), L10n::AnnotateUI::deletePresetTitle(),
                      L10n::AnnotateUI::deletePresetMessage(preset.name), L10n::Common::deleteAction(),
                      EditorDoor::answer(this, this, [this, id = preset.id](bool confirmed) {
                          if (confirmed && m_state)
                              m_state->canvasEffects().deleteCanvasPreset(id);
                      }));
}
