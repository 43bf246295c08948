/*
 * Builds the pane's rows and ties each control to the object that holds its setting. A user's
 * change goes from the control's signal straight to the manager or the swipe mode store; their
 * change signals lead back to refresh, which shows the held values with the controls' signals
 * blocked, so showing never writes. Two controls stand outside that loop: the side picker is read
 * by showSide at construction and on every show, and the sounds switch is left to its own binding.
 * The slider constants translate between whole slider positions and the real values in both
 * directions.
 */
#include "QuickAccessSettingsView.h"

#include "Features/Preferences/Components/SettingRow.h"
#include "Features/Preferences/Components/SettingValueText.h"
#include "Features/Preferences/Components/SettingsForm.h"
#include "Features/Preferences/Components/ToggleSettingBinding.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Features/QuickAccess/Models/QuickAccessAnimationStyle.h"
#include "Features/QuickAccess/Models/QuickAccessPosition.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessSwipeActionStore.h"
#include "Features/QuickAccess/Services/QuickAccessTrackpadSwipeModeStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Symbols/SymbolImage.h"
#include "QuickAccessActionCustomizationView.h"
#include "Shared/Extensions/SteppedBinding.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"
#include "Shared/Services/SoundManager.h"
#include "Shared/Styles/DesignTokens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A slider over a double: each position is `resolution` of the value; every move goes through
// the stepped rule before it reaches `write`.
struct SteppedSlider {
    // `resolution` is the value of one slider position, while `step` is passed to the stepped
    // rule. The size slider thus runs from position 75 to 150, although its step of 0.25 spans 25
    // positions.
    double lower, upper, step, resolution;

    QSlider* make(int width) const {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setFixedWidth(width);
        // Rounded, because a quotient of two doubles can land just under the whole number and a
        // plain cast would then lose a position.
        slider->setRange(int(std::lround(lower / resolution)), int(std::lround(upper / resolution)));
        return slider;
    }
    double valueFor(int position) const { return steppedValue(position * resolution, step, lower, upper); }
    // Where a stored value shows: as it is, held inside the track; not-a-number at the start.
    int positionFor(double value) const {
        // The finite check comes first because std::clamp hands a not-a-number back unchanged, and
        // rounding that to an integer has no defined result. A stored delay of 40 shows at 30,
        // position 300; an infinite one shows at 3, position 30. A size of 1.1 stays between
        // steps, at position 110.
        const double shown = std::isfinite(value) ? std::clamp(value, lower, upper) : lower;
        return int(std::lround(shown / resolution));
    }
};

constexpr SteppedSlider sizeSteps{0.75, 1.5, 0.25, 0.01};
constexpr SteppedSlider delaySteps{3, 30, 1, 0.1};
constexpr SteppedSlider sensitivitySteps{0.5, 3.0, 0.25, 0.01};

// The colour is worked out once, from the palette the new label starts with.
QLabel* secondaryLabel(const QString& text, double size) {
    auto* label = new QLabel(text);
    label->setFont(Typography::systemFont(size));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, PlatformColors::secondary(p));
    label->setPalette(p);
    return label;
}

// The layout makes the box the parent of the widgets; the box itself has no parent until the
// caller places it.
QWidget* hStack(std::initializer_list<QWidget*> widgets, int spacing) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : widgets)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    return box;
}

// Adds `row` and answers it with the separator drawn above it, which hide with it.
QList<QWidget*> addRowWithSeparator(QWidget* section, QWidget* row) {
    // The cast is unchecked: `section` must have a QVBoxLayout, as the sections passed in here
    // come from the form.
    auto* rows = static_cast<QVBoxLayout*>(section->layout());
    const int before = rows->count();
    SettingsForm::addRow(section, row);
    QList<QWidget*> widgets{row};
    // More than one new item means that a separator went in first, at the old end. With three
    // items before, it sits at index 3 and the row at index 4. When only the row was added, the
    // list holds the row alone.
    if (rows->count() > before + 1)
        widgets << rows->itemAt(before)->widget();
    return widgets;
}

// This and the two helpers below block the control's signals while a held value is shown, so that
// the handlers connected in the constructor don't write it back.
void setChecked(QCheckBox* box, bool on) {
    const QSignalBlocker blocker(box);
    box->setChecked(on);
}

void setPosition(QSlider* slider, int position) {
    // Matters most for sliders: a held value between two steps, such as a size of 1.1, would
    // otherwise pass through the stepped rule and be written back changed just by being displayed.
    const QSignalBlocker blocker(slider);
    slider->setValue(position);
}

void setIndex(QComboBox* box, int index) {
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(index);
}

} // namespace

QuickAccessSettingsView::Dependencies QuickAccessSettingsView::standard() {
    // Filled by position, so the order has to follow the fields of Dependencies.
    return {&QuickAccessManager::shared(), &QuickAccessTrackpadSwipeModeStore::shared(),
            &QuickAccessActionConfigurationStore::shared(), &QuickAccessSwipeActionStore::shared(),
            &UserDefaults::standard()};
}

QString QuickAccessSettingsView::secondsLabel(double delay) {
    return L10n::PreferencesQuickAccess::secondsValue(SettingValueText::wholeNumber(delay));
}

QString QuickAccessSettingsView::percentLabel(double sensitivity) {
    return L10n::PreferencesQuickAccess::percentValue(SettingValueText::percent(sensitivity));
}

QString QuickAccessSettingsView::autoCloseDescription(bool enabled, double delay) {
    // With auto-close off the delay plays no part in the text.
    return enabled ? L10n::PreferencesQuickAccess::closesAfter(SettingValueText::wholeNumber(delay))
                   : L10n::PreferencesQuickAccess::keepOpenUntilDismissed();
}

QAbstractButton* QuickAccessSettingsView::soundsToggle() const {
    // Null if the binding's control were not a button; the constructor gives it a QCheckBox.
    return qobject_cast<QAbstractButton*>(m_sounds->control());
}

// Each pointer in `deps` is used without a null check, here or in the handlers, so all five must
// be set, and the objects must outlive the view. Controls are created first, then the change
// signals are connected, and the first showSide and refresh come last because they touch nearly
// every member set before.
QuickAccessSettingsView::QuickAccessSettingsView(Dependencies deps, QWidget* parent)
    : QWidget(parent), m_deps(deps) {
    using namespace L10n::PreferencesQuickAccess;
    QuickAccessManager& manager = *m_deps.manager;
    SettingsForm* form = SettingsForm::fill(this);
    m_customization =
        new QuickAccessActionCustomizationView(manager, *m_deps.actions, *m_deps.swipeActions, form, this);

    // The handler is connected with the view as context, so the connection ends with the view.
    // Later value updates go through setChecked above, which keeps the handler quiet.
    auto toggle = [](auto&& onToggle, QObject* context) {
        auto* box = new QCheckBox;
        QObject::connect(box, &QCheckBox::toggled, context, onToggle);
        return box;
    };
    auto row = [](const char* icon, const QString& title, const QString& description, QWidget* control) {
        return new SettingRow(QString::fromLatin1(icon), title, description, std::nullopt, control);
    };

    // Position: a side; the pane only ever writes a bottom corner.
    QWidget* position = form->addSection(positionSection());
    m_side = new QComboBox;
    m_side->addItem(left());
    m_side->addItem(right());
    // Connected after the items are in: the first item added to an empty combo box moves the index
    // from -1 to 0 and emits this signal, which would store the left corner merely by opening the
    // pane.
    connect(m_side, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_deps.manager->setPosition(index == 0 ? QuickAccessPosition::bottomLeft
                                               : QuickAccessPosition::bottomRight);
    });
    SettingsForm::addRow(position, row("rectangle.leadinghalf.inset.filled", screenEdgeTitle(),
                                       screenEdgeDescription(), m_side));

    QWidget* appearance = form->addSection(appearanceSection());
    m_size = sizeSteps.make(100);
    m_size->setAccessibleName(overlaySizeTitle());
    // Fires for each position passed during a drag, not just on release. When the manager reports
    // the change, refresh moves the handle to the value it holds, which is how the handle settles
    // on a step.
    connect(m_size, &QSlider::valueChanged, this,
            [this](int p) { m_deps.manager->setOverlayScale(sizeSteps.valueFor(p)); });
    auto* sizeControl =
        hStack({secondaryLabel(QStringLiteral("S"), 10), m_size, secondaryLabel(QStringLiteral("L"), 10)}, 8);
    SettingsForm::addRow(appearance, row("arrow.up.left.and.arrow.down.right", overlaySizeTitle(),
                                         overlaySizeDescription(), sizeControl));

    QWidget* behaviours = form->addSection(behaviorsSection());
    m_floating = toggle([this](bool on) { m_deps.manager->setEnabled(on); }, this);
    SettingsForm::addRow(behaviours, row("square.on.square", floatingOverlayTitle(),
                                         floatingOverlayDescription(), m_floating));
    m_autoClose = toggle([this](bool on) { m_deps.manager->setAutoDismissEnabled(on); }, this);
    // The description starts empty; refresh fills it in at the end of the constructor and after
    // each change, since it depends on the switch and the delay.
    m_autoCloseRow = row("timer", autoCloseTitle(), QString(), m_autoClose);
    SettingsForm::addRow(behaviours, m_autoCloseRow);
    m_hideOpened = toggle([this](bool on) { m_deps.manager->setHideCardWhenWindowOpen(on); }, this);
    SettingsForm::addRow(behaviours, row("eye.slash", hideCardWhenWindowOpenTitle(),
                                         hideCardWhenWindowOpenDescription(), m_hideOpened));
    m_animation = new QComboBox;
    // The item order is the order of EnumCases::all, which the handler below uses to turn an index
    // into a style. refresh goes the other way with a plain cast, so the enum's values must count
    // from 0 in that same order.
    for (QuickAccessAnimationStyle style : EnumCases<QuickAccessAnimationStyle>::all)
        m_animation->addItem(displayName(style));
    // Connected after filling for the same reason as the side picker. An index of -1 means no
    // selection and must not reach the array, where the cast to size_t would make it huge.
    connect(m_animation, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_deps.manager->setAnimationStyle(EnumCases<QuickAccessAnimationStyle>::all[size_t(index)]);
    });
    SettingsForm::fitPicker(m_animation, 0);
    SettingsForm::addRow(behaviours,
                         row("sparkles", animationStyleTitle(), animationStyleDescription(), m_animation));
    auto* sounds = new QCheckBox;
    // Takes the defaults and the key directly instead of going through the manager, so refresh has
    // no line for this switch.
    m_sounds = new ToggleSettingBinding(*m_deps.defaults, SoundManager::quickAccessPlaySounds, sounds);
    SettingsForm::addRow(behaviours,
                         row("speaker.wave.2", soundEffectsTitle(), soundEffectsDescription(), sounds));

    // The countdown row: not a setting row, its slider sits on the title's line.
    m_countdownRow = new QWidget;
    {
        auto* layout = new QHBoxLayout(m_countdownRow);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(12);
        auto* clock = new QLabel;
        clock->setFixedWidth(SettingRow::iconColumnWidth);
        clock->setAlignment(Qt::AlignCenter);
        // Rendered once for the pixel ratio the view has during construction.
        clock->setPixmap(QPixmap::fromImage(
            SymbolImage::image(u"clock", 17, PlatformColors::secondary(), devicePixelRatioF())));
        layout->addWidget(clock);
        auto* title = new QLabel(closeAfter());
        title->setFont(Typography::systemFont(13, QFont::Medium));
        layout->addWidget(title);
        layout->addStretch(1);
        m_delay = delaySteps.make(120);
        m_delay->setAccessibleName(closeAfter());
        connect(m_delay, &QSlider::valueChanged, this,
                [this](int p) { m_deps.manager->setAutoDismissDelay(delaySteps.valueFor(p)); });
        layout->addWidget(m_delay);
        m_delayLabel = secondaryLabel(QString(), 13);
        // A fixed width keeps the slider from shifting when the text grows, as from 9 to 10
        // seconds.
        m_delayLabel->setFixedWidth(35);
        QFont digits = m_delayLabel->font();
        digits.setStyleHint(QFont::Monospace);
        m_delayLabel->setFont(digits);
        layout->addWidget(m_delayLabel);
    }
    // Collected with its separator so that refresh can hide both; hiding the row alone would leave
    // a stray line in the section.
    m_autoCloseRows << addRowWithSeparator(behaviours, m_countdownRow);
    m_pause = toggle([this](bool on) { m_deps.manager->setPauseCountdownOnHover(on); }, this);
    m_pauseRow = row("cursorarrow.motionlines", pauseOnHoverTitle(), pauseOnHoverDescription(), m_pause);
    m_autoCloseRows << addRowWithSeparator(behaviours, m_pauseRow);
    m_dragDrop = toggle([this](bool on) { m_deps.manager->setDragDropEnabled(on); }, this);
    SettingsForm::addRow(behaviours,
                         row("hand.draw", dragAndDropTitle(), dragAndDropDescription(), m_dragDrop));
    m_swipe = toggle([this](bool on) { m_deps.manager->setTwoFingerSwipeToDismissEnabled(on); }, this);
    SettingsForm::addRow(
        behaviours, row("hand.point.right", twoFingerSwipeTitle(), twoFingerSwipeDescription(), m_swipe));
    m_sensitivity = sensitivitySteps.make(100);
    m_sensitivity->setAccessibleName(swipeSensitivityTitle());
    connect(m_sensitivity, &QSlider::valueChanged, this,
            [this](int p) { m_deps.manager->setSwipeSensitivity(sensitivitySteps.valueFor(p)); });
    m_sensitivityLabel = secondaryLabel(QString(), 13);
    m_sensitivityLabel->setFixedWidth(42);
    m_sensitivityRow = row("gauge.with.dots.needle.33percent", swipeSensitivityTitle(),
                           swipeSensitivityDescription(), hStack({m_sensitivity, m_sensitivityLabel}, 8));
    // Joins the list that follows the two-finger swipe switch, as the trackpad section does
    // further down.
    m_swipeRows << addRowWithSeparator(behaviours, m_sensitivityRow);

    auto* trackpadHeader = new QLabel(trackpadSwipeModeTitle());
    trackpadHeader->setFont(Typography::systemFont(13, QFont::DemiBold));
    // Kept in a member because the header is a widget of its own beside the section: both go into
    // m_swipeRows, or a title would remain above nothing.
    m_trackpadHeader = trackpadHeader;
    m_trackpadSection = form->addSection(m_trackpadHeader);
    m_trackpad = new QComboBox;
    for (QuickAccessTrackpadSwipeMode mode : EnumCases<QuickAccessTrackpadSwipeMode>::all)
        m_trackpad->addItem(QuickAccessSwipe::displayName(mode));
    SettingsForm::fitPicker(m_trackpad, 0);
    // The same index rules as for the animation picker: connected after filling, -1 ignored, and
    // enum values that match the item positions.
    connect(m_trackpad, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_deps.swipeMode->setMode(EnumCases<QuickAccessTrackpadSwipeMode>::all[size_t(index)]);
    });
    SettingsForm::addRow(m_trackpadSection, row("arrow.left.arrow.right", trackpadSwipeModeTitle(),
                                                trackpadSwipeModeDescription(), m_trackpad));
    auto* swipeHelp = secondaryLabel(swipeActionsDescription(), 10);
    swipeHelp->setWordWrap(true);
    swipeHelp->setContentsMargins(0, 2, 0, 2);
    SettingsForm::addRow(m_trackpadSection, swipeHelp);
    m_swipeRows << m_trackpadHeader << m_trackpadSection;

    // Both sources share one refresh that rereads everything. It can't loop, because refresh
    // changes the controls with their signals blocked and calls no setter of the manager or the
    // store.
    connect(&manager, &QuickAccessManager::settingsChanged, this, &QuickAccessSettingsView::refresh);
    connect(m_deps.swipeMode, &QuickAccessTrackpadSwipeModeStore::modeChanged, this,
            &QuickAccessSettingsView::refresh);
    showSide();
    refresh();
}

void QuickAccessSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // refresh doesn't cover the side, so a position changed elsewhere is picked up here, the next
    // time the pane appears.
    showSide();
}

void QuickAccessSettingsView::showSide() {
    // Shown, not chosen: a stored top corner stays as it is until the user picks a side.
    setIndex(m_side, QuickAccessPositions::isLeftSide(m_deps.manager->position()) ? 0 : 1);
}

// Runs in the middle of a user's change too, when the manager or the store signals from inside a
// setter. A new setting held by the manager needs a line here, or its control keeps its initial
// state.
void QuickAccessSettingsView::refresh() {
    const QuickAccessManager& m = *m_deps.manager;
    setPosition(m_size, sizeSteps.positionFor(m.overlayScale()));
    setChecked(m_floating, m.isEnabled());
    setChecked(m_autoClose, m.autoDismissEnabled());
    m_autoCloseRow->setDescription(autoCloseDescription(m.autoDismissEnabled(), m.autoDismissDelay()));
    setChecked(m_hideOpened, m.hideCardWhenWindowOpen());
    setIndex(m_animation, int(m.animationStyle()));
    setPosition(m_delay, delaySteps.positionFor(m.autoDismissDelay()));
    // Made from the held delay, not from the handle: with 40 stored, the handle stops at 30 while
    // the text is still made from 40.
    m_delayLabel->setText(secondsLabel(m.autoDismissDelay()));
    setChecked(m_pause, m.pauseCountdownOnHover());
    setChecked(m_dragDrop, m.dragDropEnabled());
    setChecked(m_swipe, m.twoFingerSwipeToDismissEnabled());
    setPosition(m_sensitivity, sensitivitySteps.positionFor(m.swipeSensitivity()));
    m_sensitivityLabel->setText(percentLabel(m.swipeSensitivity()));
    setIndex(m_trackpad, int(m_deps.swipeMode->mode()));
    // Hidden rows have had their controls updated above all the same, so they are current when
    // they reappear.
    for (QWidget* w : m_autoCloseRows)
        w->setVisible(m.autoDismissEnabled());
    for (QWidget* w : m_swipeRows)
        w->setVisible(m.twoFingerSwipeToDismissEnabled());
}
