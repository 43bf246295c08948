/*
 * Builds the annotation toolbar and keeps its buttons in step with AnnotateState. Clicks go
 * straight to the state or leave as signals for saving and adding images. Changes come back
 * through the state's signals into refresh(), which rereads everything it shows instead of
 * tracking what changed. The sets of text buttons at the right edge, default and crop, are outside
 * the main layout, so placeActionSets() positions them by hand on each refresh and resize.
 * refresh() also raises the alert for a failed cutout.
 */
#include "AnnotateToolbarView.h"

#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Media/Cutout/ForegroundCutoutSettings.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Combine.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Models/SystemColors.h"
#include "Shared/Styles/ToolbarButton.h"
#include "Shared/Styles/ToolbarDivider.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// A hidden row is laid out on demand, so its width is known before it first shows.
int naturalWidth(QWidget* w) {
    w->adjustSize();
    return w->sizeHint().width();
}

} // namespace

// Builds the row from left to right, then connects the signals, and calls refresh() last because
// it touches nearly all the buttons and both action sets.
AnnotateToolbarView::AnnotateToolbarView(AnnotateState& state, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_state(&state), m_defaults(defaults) {
    setObjectName(QStringLiteral("annotateToolbarView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(itemSpacing);
    row->addSpacing(0);

    // The button actions capture this raw pointer, so the state has to be alive whenever a button
    // is clicked.
    AnnotateState* s = &state;
    auto* view = new QHBoxLayout;
    view->setSpacing(groupSpacing);
    m_crop = addIconButton(view, QStringLiteral("crop"), L10n::AnnotateUI::crop(),
                           [s] { s->beginCropInteraction(); });
    m_sidebar =
        addIconButton(view, QStringLiteral("rectangle.on.rectangle"), L10n::AnnotateUI::toggleSidebar(),
                      [s] { s->viewport().toggleSidebarVisibility(); });
    view->addWidget(new ToolbarDivider(this));
    m_rotateLeft = addIconButton(view, QStringLiteral("rotate.left"), L10n::AnnotateUI::rotateLeft(),
                                 [s] { s->rotateImage(false); });
    m_rotateRight = addIconButton(view, QStringLiteral("rotate.right"), L10n::AnnotateUI::rotateRight(),
                                  [s] { s->rotateImage(true); });
    row->addLayout(view);
    row->addWidget(new ToolbarDivider(this));

    auto* tools = new QHBoxLayout;
    tools->setSpacing(groupSpacing);
    // The action copies the tool, since the loop variable is gone by the time of a click. The map
    // from tool to button lets refresh() mark the selected one.
    const auto addTool = [&](AnnotationToolType tool) {
        m_toolButtons.insert(
            tool, addIconButton(tools, icon(tool), displayName(tool), [s, tool] { s->activateTool(tool); }));
    };
    addTool(AnnotationToolType::selection);
    for (AnnotationToolType tool : drawableTools)
        addTool(tool);
    tools->addSpacing(2);
    // The help text is left empty here because it depends on the cutout state and a preference;
    // refresh() fills it in before the constructor ends.
    m_cutout = addIconButton(tools, QStringLiteral("wand.and.stars"), QString(),
                             [s] { s->toggleBackgroundCutout(); });
    row->addLayout(tools);
    row->addWidget(new ToolbarDivider(this));

    auto* history = new QHBoxLayout;
    history->setSpacing(groupSpacing);
    m_undo = addIconButton(history, QStringLiteral("arrow.uturn.backward"), L10n::Common::undo(),
                           [s] { s->history().undo(); });
    m_redo = addIconButton(history, QStringLiteral("arrow.uturn.forward"), L10n::Common::redo(),
                           [s] { s->history().redo(); });
    row->addLayout(history);
    row->addWidget(new ToolbarDivider(this));

    m_addImage = addIconButton(row, QStringLiteral("photo.badge.plus"), L10n::Combine::pickerTitle(),
                               [this] { Q_EMIT addImageRequested(); });
    // Kept as a member because it is shown and hidden together with the add-image button.
    m_addImageDivider = new ToolbarDivider(this);
    row->addWidget(m_addImageDivider);
    row->addStretch(1);

    // The right-hand sets float over the stretch at the right edge, so they can slide in.
    m_defaultActions = new QWidget(this);
    // This container is a child of the toolbar but is not added to its row, so the layout neither
    // moves it nor reserves room for it.
    auto* defaultsRow = new QHBoxLayout(m_defaultActions);
    defaultsRow->setContentsMargins(0, 0, 0, 0);
    defaultsRow->setSpacing(itemSpacing);
    QPushButton* saveAs = textButton(L10n::Common::saveAs(), false, m_defaultActions);
    // A combined image is saved through the window's save, which asks how to export it.
    connect(saveAs, &QPushButton::clicked, this, [this] {
        if (m_state && m_state->combine().isCombineMode())
            Q_EMIT saveRequested();
        else
            Q_EMIT saveAsRequested();
    });
    QPushButton* done = textButton(L10n::Common::done(), true, m_defaultActions);
    // Done emits saveRequested in every mode, so for a combined image both buttons of this set
    // lead to the same signal.
    connect(done, &QPushButton::clicked, this, [this] { Q_EMIT saveRequested(); });
    defaultsRow->addWidget(saveAs);
    defaultsRow->addWidget(done);

    m_cropActions = new QWidget(this);
    auto* cropRow = new QHBoxLayout(m_cropActions);
    cropRow->setContentsMargins(0, 0, 0, 0);
    cropRow->setSpacing(itemSpacing);
    const QString restoreOriginal = L10n::Common::restore() + QLatin1Char(' ') + L10n::Common::original();
    QPushButton* restore = textButton(restoreOriginal, false, m_cropActions);
    restore->setToolTip(restoreOriginal);
    connect(restore, &QPushButton::clicked, this, [s] { s->revertCropToOriginalBounds(); });
    QPushButton* cancel = textButton(L10n::Common::cancel(), false, m_cropActions);
    connect(cancel, &QPushButton::clicked, this, [s] { s->cancelCrop(); });
    QPushButton* apply = textButton(L10n::Common::apply(), true, m_cropActions);
    connect(apply, &QPushButton::clicked, this, [s] { s->confirmCropInteraction(); });
    cropRow->addWidget(restore);
    cropRow->addWidget(cancel);
    cropRow->addWidget(apply);

    // Only the height is fixed: one button plus the padding above and below. The width stays free,
    // and the stretch takes up the slack.
    setFixedHeight(static_cast<int>(ToolbarButton::kSide) + 2 * verticalPadding);

    connect(&state, &AnnotateState::sourceImageChanged, this, &AnnotateToolbarView::refresh);
    // A braced list needs elements of one type, so signals looped over together must share a class
    // and signature. One with other arguments needs its own connect.
    for (auto signal :
         {&AnnotateViewportState::editorModeChanged, &AnnotateViewportState::showSidebarChanged})
        connect(&state.viewport(), signal, this, &AnnotateToolbarView::refresh);
    connect(&state.toolStyle(), &AnnotateToolStyleState::selectedToolChanged, this,
            &AnnotateToolbarView::refresh);
    for (auto signal : {&AnnotateUndoState::canUndoChanged, &AnnotateUndoState::canRedoChanged})
        connect(&state.history(), signal, this, &AnnotateToolbarView::refresh);
    connect(&state.crop(), &AnnotateCropState::changed, this, &AnnotateToolbarView::refresh);
    connect(&state.combine(), &AnnotateCombineState::changed, this, &AnnotateToolbarView::refresh);
    connect(&state.imageTasks(), &AnnotateImageTaskState::cutoutChanged, this, &AnnotateToolbarView::refresh);
    // This signal reports other preferences too; only the auto-crop one affects the toolbar,
    // through the cutout button's help text.
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (ForegroundCutoutSettings::autoCropEnabled.isKey(key))
            refresh();
    });
    refresh();
}

// The button is parented to the toolbar explicitly, because the group layouts are attached to the
// main row only after they are filled. The help text serves as both tooltip and accessible name,
// and iconButton() searches by it.
ToolbarButton* AnnotateToolbarView::addIconButton(QHBoxLayout* row, const QString& symbol,
                                                  const QString& help, std::function<void()> action) {
    ToolbarButton::Configuration configuration;
    configuration.icon = symbol;
    configuration.action = std::move(action);
    auto* button = new ToolbarButton(std::move(configuration), this);
    button->setToolTip(help);
    button->setAccessibleName(help);
    row->addWidget(button);
    return button;
}

// The visible title goes through mnemonicSafe because QPushButton reads an ampersand as a shortcut
// marker; the accessible name takes the title as it is.
QPushButton* AnnotateToolbarView::textButton(const QString& title, bool prominent, QWidget* parent) {
    auto* button = new QPushButton(L10n::mnemonicSafe(title), parent);
    button->setAccessibleName(title);
    // Reachable with Tab, but a click does not move keyboard focus here from the widget that has
    // it.
    button->setFocusPolicy(Qt::TabFocus);
    if (prominent) {
        // The bordered prominent style, tinted blue.
        const QColor blue = SystemColors::blue();
        // The pressed shade divides the colour's brightness by 1.2, so a value of 240 becomes 200.
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                             " border-radius: 5px; padding: 4px 12px; }"
                                             " QPushButton:pressed { background: %2; }")
                                  .arg(blue.name(), blue.darker(120).name()));
    }
    return button;
}

// Both conditions count: with the crop tool selected but no active crop, the default actions stay.
bool AnnotateToolbarView::showsCropActions() const {
    return m_state && m_state->toolStyle().selectedTool() == AnnotationToolType::crop &&
           m_state->crop().isCropActive();
}

// Matches the translated tooltip exactly and returns the first hit, or null if there is none. The
// cutout button's tooltip changes with its state, so a lookup for it must use the current text.
ToolbarButton* AnnotateToolbarView::iconButton(const QString& helpText) const {
    for (ToolbarButton* button : findChildren<ToolbarButton*>())
        if (button->toolTip() == helpText)
            return button;
    return nullptr;
}

void AnnotateToolbarView::refresh() {
    if (!m_state)
        return;
    const AnnotateState& s = *m_state;
    // Starts from the button's present configuration so that its icon and action survive. Enabled
    // and dimmed are separate because a button can be blocked while still drawn at full strength,
    // as the cutout button is during processing.
    const auto set = [](ToolbarButton* button, bool selected, bool enabled, bool dimmed,
                        std::optional<QColor> highlight = std::nullopt) {
        auto configuration = button->configuration();
        configuration.isSelected = selected;
        configuration.highlightColor = highlight;
        configuration.opacity = dimmed ? dimmedOpacity : 1.0;
        button->setConfiguration(std::move(configuration));
        button->setEnabled(enabled);
    };
    set(m_crop, s.toolStyle().selectedTool() == AnnotationToolType::crop, true, false);
    set(m_sidebar, s.viewport().showSidebar(), true, false, SystemColors::blue());
    const bool canRotate = s.canRotateImage();
    set(m_rotateLeft, false, canRotate, !canRotate);
    set(m_rotateRight, false, canRotate, !canRotate);
    // In mockup mode the selection tool alone stays usable; the other tool buttons are disabled
    // and dimmed.
    const bool mockup = s.viewport().editorMode() == AnnotateState::EditorMode::mockup;
    for (auto it = m_toolButtons.cbegin(); it != m_toolButtons.cend(); ++it) {
        const bool usable = !mockup || it.key() == AnnotationToolType::selection;
        set(it.value(), s.toolStyle().selectedTool() == it.key(), usable, !usable);
    }

    // Without an image the cutout button is disabled and dimmed. While a cutout runs it is
    // disabled at full opacity and shows an hourglass instead.
    const bool hasImage = s.sourceImage() != nullptr;
    set(m_cutout, s.imageTasks().isCutoutApplied(), hasImage && !s.imageTasks().isCutoutProcessing(),
        !hasImage, SystemColors::blue());
    {
        // The configuration is read afresh, since the call above has just stored a new one; an
        // older copy would undo its selection and opacity.
        auto configuration = m_cutout->configuration();
        configuration.icon = s.imageTasks().isCutoutProcessing() ? QStringLiteral("hourglass")
                                                                 : QStringLiteral("wand.and.stars");
        m_cutout->setConfiguration(std::move(configuration));
    }
    const bool autoCropEnabled = ForegroundCutoutSettings::autoCropEnabled.readExactly(m_defaults);
    // An applied cutout takes precedence: the text then offers to restore the background, whatever
    // the auto-crop preference says.
    const QString cutoutHelp =
        s.imageTasks().isCutoutApplied() ? L10n::AnnotateUI::backgroundRemovedClickToRestore()
        : autoCropEnabled                ? L10n::AnnotateUI::removeBackgroundAutoCropsWhenSafe()
                                         : L10n::AnnotateUI::removeBackgroundAutoCropDisabledInSettings();
    m_cutout->setToolTip(cutoutHelp);
    m_cutout->setAccessibleName(cutoutHelp);

    set(m_undo, false, s.history().canUndo(), !s.history().canUndo());
    set(m_redo, false, s.history().canRedo(), !s.history().canRedo());
    m_addImage->setVisible(s.combine().isCombineMode());
    m_addImageDivider->setVisible(s.combine().isCombineMode());

    // The comparison has to come first, because placeActionSets() overwrites m_shownCropActions.
    // When nothing has been recorded yet, the set appears without sliding.
    placeActionSets(m_shownCropActions.has_value() && *m_shownCropActions != showsCropActions());
    presentCutoutErrorIfNeeded();
}

// Shows one set against the right edge, centred vertically. With a toolbar of 800 by 40, a padding
// of 12 and a set of 150 by 28, it lands at x = 800 - 12 - 150 = 638 and y = 6.
void AnnotateToolbarView::placeActionSets(bool animate) {
    const bool crop = showsCropActions();
    m_shownCropActions = crop;
    QWidget* shown = crop ? m_cropActions : m_defaultActions;
    QWidget* hidden = crop ? m_defaultActions : m_cropActions;
    // The old set goes first, as both occupy the same corner.
    hidden->hide();
    const int width = naturalWidth(shown);
    const int height = shown->sizeHint().height();
    const QPoint target(this->width() - horizontalPadding - width, (this->height() - height) / 2);
    shown->setGeometry(QRect(target, QSize(width, height)));
    shown->show();
    shown->raise();
    // The final position is already set here, so skipping the slide leaves the layout complete.
    if (!animate || !isVisible())
        return;
    // The entering set moves in from the trailing edge.
    auto* slide = new QPropertyAnimation(shown, "pos", shown);
    slide->setDuration(swapDurationMs);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    // Begins half the set's width to the right: a set 150 wide with its target at x = 638 slides
    // in from 713.
    slide->setStartValue(target + QPoint(width / 2, 0));
    slide->setEndValue(target);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// The right-hand sets follow the toolbar's width only through this call. It passes false so that
// they keep up with the edge without sliding.
void AnnotateToolbarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeActionSets(false);
}

// Runs on every refresh, so it returns early when there is no error or an alert is already set;
// otherwise each state change would open another one.
void AnnotateToolbarView::presentCutoutErrorIfNeeded() {
    if (!m_state || !m_state->imageTasks().cutoutErrorMessage() || m_cutoutAlert)
        return;
    // An empty message still means that the cutout failed, and gets a general text. Only an absent
    // message means no error.
    const QString message = m_state->imageTasks().cutoutErrorMessage()->isEmpty()
                                ? L10n::AnnotateUI::unableToRemoveBackground()
                                : *m_state->imageTasks().cutoutErrorMessage();
    m_cutoutAlert = new QMessageBox(QMessageBox::Warning, L10n::AnnotateUI::backgroundCutoutTitle(), message,
                                    QMessageBox::NoButton, window());
    m_cutoutAlert->setAttribute(Qt::WA_DeleteOnClose);
    m_cutoutAlert->addButton(L10n::Common::ok(), QMessageBox::RejectRole);
    m_cutoutAlert->setWindowModality(Qt::WindowModal);
    // The alert stays open after this method returns, so the handler holds a guarded pointer and
    // checks it in case the state goes first.
    QPointer<AnnotateState> state = m_state;
    // Any way out of the alert clears the error, so it does not come back on the next change.
    connect(m_cutoutAlert, &QMessageBox::finished, this, [state] {
        if (state && state->imageTasks().cutoutErrorMessage())
            state->imageTasks().clearCutoutErrorMessage();
    });
    // open() returns at once, unlike exec(), so the refresh() that led here finishes while the
    // alert is still showing.
    m_cutoutAlert->open();
}
