/*
 * Edits the selected zoom segment and the document's transition duration, or shows a hint when
 * nothing is selected. The controls work on local copies (the m_local members): an edit changes
 * the copy, an apply method writes it to the document, and showValues() redraws from the copies.
 * Changes made elsewhere arrive through the state's signals in documentChanged(), which reloads
 * the copies when the document's values differ from those last seen. The build methods create the
 * widgets once; their texts, colours and visibility that depend on the document are set in
 * showValues().
 */
#include "Features/VideoEditor/Components/Inspector/ZoomSettingsContent.h"

#include "Features/VideoEditor/Components/Inspector/InspectorScrollArea.h"
#include "Features/VideoEditor/Components/Inspector/VideoInspectorChip.h"
#include "Features/VideoEditor/Components/Inspector/ZoomCenterPicker.h"
#include "Features/VideoEditor/Components/Timeline/ZoomColors.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/EditorKit/SidebarSlider.h"
#include "Shared/Extensions/SteppedBinding.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The channels are written as 0 to 255 but the alpha as a fraction of 1, so half-transparent red
// ends in about 0.5.
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// A flat button drawn as a rounded fill, the inspector's chips and mode buttons.
void styleChip(QPushButton* button, const QColor& fill, const QColor& border, int radius,
               const QString& padding, const QColor& text) {
    // Each arg() call fills the lowest markers still left: the first takes %1 and %2, the next %3,
    // the last %4 and %5. Reordering the calls would mix up the values.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: %3px; "
                       "padding: %4; color: %5; }")
            .arg(rgba(fill), rgba(border))
            .arg(radius)
            .arg(padding, rgba(text)));
}

// The colour goes through the palette's WindowText role, which a label uses for its text, so no
// style sheet is needed.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

QLabel* description(const QString& text, QWidget* parent) {
    auto* label =
        textLabel(text, Typography::systemFont(10), withOpacity(PlatformColors::secondary(), 0.8), parent);
    label->setWordWrap(true);
    return label;
}

// Rendered at a fixed pixel ratio of 2, since there is no widget here to ask for its own.
QIcon symbolIcon(const QString& symbol, double side, const QColor& tint) {
    return QIcon(QPixmap::fromImage(SymbolImage::image(symbol, side, tint, 2.0)));
}

// Figures of one width, so the value does not shift while a slider moves.
QFont monospacedDigits(double size, QFont::Weight weight) {
    QFont font = Typography::systemFont(size, weight);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return font;
}

} // namespace

// Points are fractions of the picture with the origin at the top left, so a y of 0.25 lies in the
// upper half.
std::vector<ZoomSettingsContent::CenterPreset> ZoomSettingsContent::centerPresets() {
    return {{L10n::VideoEditor::topLeft(), QStringLiteral("arrow.up.left"), {0.25, 0.25}},
            {L10n::VideoEditor::topRight(), QStringLiteral("arrow.up.right"), {0.75, 0.25}},
            {L10n::VideoEditor::center(), QStringLiteral("circle"), {0.5, 0.5}},
            {L10n::VideoEditor::bottomLeft(), QStringLiteral("arrow.down.left"), {0.25, 0.75}},
            {L10n::VideoEditor::bottomRight(), QStringLiteral("arrow.down.right"), {0.75, 0.75}}};
}

// Durations in seconds, the unit of the document; transitionDisplayValue() shows 0.25 as 250 ms.
std::vector<ZoomSettingsContent::TransitionPreset> ZoomSettingsContent::transitionPresets() {
    return {{L10n::VideoEditor::fast(), 0.25},
            {L10n::VideoEditor::balanced(), 0.4},
            {L10n::VideoEditor::smooth(), 0.6}};
}

int ZoomSettingsContent::SliderScale::position(double v) const {
    return int(std::lround(std::clamp(v, lower, upper) / resolution));
}

// The way back from position(): with a resolution of 0.01, 125 becomes 1.25 and is then handed to
// steppedValue() with the step and the bounds. The result can therefore differ from the exact
// handle position.
double ZoomSettingsContent::SliderScale::value(int position) const {
    return steppedValue(position * resolution, step, lower, upper);
}

QString ZoomSettingsContent::zoomDisplayValue(double level) {
    return level == std::floor(level) ? QString::asprintf("%.0fx", level) : QString::asprintf("%.1fx", level);
}

QString ZoomSettingsContent::transitionDisplayValue(double seconds) {
    return QString::number(std::llround(seconds * 1000)) + QStringLiteral(" ms");
}

// Rounds because fractions are inexact in binary: 0.29 * 100 lands just below 29 and would be cut
// to 28%.
QString ZoomSettingsContent::percentDisplayValue(double fraction) {
    return QString::number(std::llround(fraction * 100)) + QLatin1Char('%');
}

QString ZoomSettingsContent::zoomPresetLabel(double level) {
    return QString::asprintf("%.1fx", level);
}

// A tolerance in place of an exact match: 1.52 still lights the 1.5 preset.
bool ZoomSettingsContent::isCurrentZoomPreset(double level, double preset) {
    return std::fabs(level - preset) < 0.05;
}

// Seconds here: 0.41 lights the 0.4 preset, while 0.43 lights none.
bool ZoomSettingsContent::isCurrentTransitionPreset(double seconds, double preset) {
    return std::fabs(seconds - preset) < 0.02;
}

// Both axes must be within a tenth. (0.3, 0.3) is near the top left preset, but (0.4, 0.25) is
// near none. The presets lie far enough apart that no point lights two of them.
bool ZoomSettingsContent::isNearPreset(QPointF center, QPointF preset) {
    return std::fabs(center.x() - preset.x()) < 0.1 && std::fabs(center.y() - preset.y()) < 0.1;
}

// The order matters: the sections must exist before their presets are attached, buildCenter() must
// have made the picker before it gets the image, and every widget must be in place before
// documentChanged() fills them at the end.
ZoomSettingsContent::ZoomSettingsContent(VideoEditorState& state, const QImage& previewImage, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("zoomSettingsContent"));
    QScrollArea* scroll = InspectorScrollArea::fill(this);
    auto* column = new QWidget(scroll);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(16);

    m_empty = buildEmptyState();
    m_empty->setParent(column);
    stack->addWidget(m_empty);

    m_form = new QWidget(column);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(16);
    buildMode(m_form);
    const auto divider = [this] {
        auto* line = new QFrame(m_form);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        return line;
    };
    form->addWidget(divider());
    m_zoomLevel = addValueSection(m_form, L10n::VideoEditor::zoomLevel(), zoomLevelScale,
                                  std::pair{QStringLiteral("1x"), QStringLiteral("4x")}, QString(),
                                  m_localZoomLevel, &ZoomSettingsContent::applyZoomLevel);
    // Parented to the section box but not yet in a layout; the loop below places the preset
    // buttons of both sections.
    for (double preset : zoomLevelPresets)
        m_zoomLevel.presets.push_back({new QPushButton(zoomPresetLabel(preset), m_zoomLevel.box), preset});
    m_transition = addValueSection(m_form, L10n::VideoEditor::transitionSmoothness(), transitionScale,
                                   std::pair{L10n::VideoEditor::fast(), L10n::VideoEditor::smooth()},
                                   L10n::VideoEditor::transitionAppliesDescription(),
                                   m_localTransitionDuration, &ZoomSettingsContent::applyTransitionDuration);
    for (const auto& preset : transitionPresets())
        m_transition.presets.push_back({new QPushButton(preset.title, m_transition.box), preset.value});
    // The preset rows sit under their sliders, before the description.
    for (auto* section : {&m_zoomLevel, &m_transition}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        for (auto& [button, value] : section->presets) {
            button->setFont(Typography::systemFont(9, QFont::Medium));
            button->setAccessibleName(button->text());
            button->setCursor(Qt::PointingHandCursor);
            row->addWidget(button);
        }
        row->addStretch();
        // Item 0 is the header and item 1 the slider, so 2 lands right after the slider. Zoom
        // level has no description, so there the row simply comes last. A new item above the
        // slider would require another index.
        static_cast<QVBoxLayout*>(section->box->layout())->insertLayout(2, row);
    }
    // The value is copied into each handler. showValues() is called here as well as from the
    // document's signals, so the controls follow even if the write changes nothing.
    for (auto& [button, value] : m_zoomLevel.presets)
        connect(button, &QPushButton::clicked, this, [this, v = value] {
            m_localZoomLevel = v;
            applyZoomLevel();
            showValues();
        });
    for (auto& [button, value] : m_transition.presets)
        connect(button, &QPushButton::clicked, this, [this, v = value] {
            m_localTransitionDuration = v;
            applyTransitionDuration();
            showValues();
        });
    form->addWidget(m_zoomLevel.box);
    form->addWidget(m_transition.box);
    m_followSpeed = addValueSection(m_form, L10n::VideoEditor::followSpeed(), followSpeedScale, std::nullopt,
                                    L10n::VideoEditor::followSpeedDescription(), m_localFollowSpeed,
                                    &ZoomSettingsContent::applyFollowSpeed);
    m_focusMargin = addValueSection(m_form, L10n::VideoEditor::focusMargin(), focusMarginScale, std::nullopt,
                                    L10n::VideoEditor::focusMarginDescription(), m_localFocusMargin,
                                    &ZoomSettingsContent::applyFocusMargin);
    form->addWidget(m_followSpeed.box);
    form->addWidget(m_focusMargin.box);
    buildCenter(m_form);
    form->addWidget(divider());
    buildActions(m_form);
    stack->addWidget(m_form);
    stack->addSpacing(20);
    stack->addStretch();
    scroll->setWidget(column);
    // Has to wait until here because buildCenter() creates m_picker.
    m_picker->setPreviewImage(previewImage);

    for (auto signal :
         {&VideoEditorState::zoomSegmentsChanged, &VideoEditorState::selectedZoomIdChanged,
          &VideoEditorState::zoomTransitionDurationChanged, &VideoEditorState::autoFocusPathsChanged})
        connect(&state, signal, this, &ZoomSettingsContent::documentChanged);
    // Nothing has been synced yet, so this first call always loads the local copies.
    documentChanged();
}

void ZoomSettingsContent::setPreviewImage(const QImage& image) {
    m_picker->setPreviewImage(image);
}

QWidget* ZoomSettingsContent::buildEmptyState() {
    // Made without a parent; the constructor puts it into the scrolled column straight afterwards,
    // which then owns it.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("zoomEmptyState"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 40, 0, 40);
    layout->setSpacing(12);
    const QColor secondary = PlatformColors::secondary();
    auto* icon = new QLabel(box);
    icon->setPixmap(QPixmap::fromImage(SymbolImage::image(QStringLiteral("plus.magnifyingglass"), 36,
                                                          withOpacity(secondary, 0.5), devicePixelRatioF())));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* title = textLabel(L10n::VideoEditor::noZoomSelected(), Typography::systemFont(13, QFont::Medium),
                            secondary, box);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* hint = textLabel(L10n::VideoEditor::pressZToAddZoom(), Typography::systemFont(11),
                           withOpacity(secondary, 0.7), box);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    return box;
}

// Builds the header with its badge, the two mode buttons, and the description and warning that
// take turns below them. The badge and the description start out empty, and showValues() fills
// them.
void ZoomSettingsContent::buildMode(QWidget* form) {
    auto* box = new QWidget(form);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(box);
    icon->setPixmap(QPixmap::fromImage(SymbolImage::image(QStringLiteral("plus.magnifyingglass"), 14,
                                                          PlatformColors::primary(), devicePixelRatioF())));
    header->addWidget(icon);
    header->addWidget(textLabel(L10n::VideoEditor::zoomItem(), Typography::systemFont(12, QFont::DemiBold),
                                PlatformColors::primary(), box));
    header->addStretch();
    m_badge = new QLabel(box);
    m_badge->setObjectName(QStringLiteral("zoomModeBadge"));
    m_badge->setFont(Typography::systemFont(9, QFont::DemiBold));
    header->addWidget(m_badge);
    layout->addLayout(header);

    auto* modes = new QHBoxLayout;
    modes->setSpacing(8);
    // Adds the button to the row as well as returning it, so the order of the two calls below is
    // the order on screen.
    const auto modeButton = [&](const QString& title, const QString& symbol, ZoomType type) {
        auto* button = new QPushButton(symbolIcon(symbol, 12, PlatformColors::primary()), title, box);
        button->setFont(Typography::systemFont(11, QFont::Medium));
        button->setAccessibleName(title);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Installed once here; showValues() fetches this effect and changes its opacity to dim a
        // button that cannot be used, so every mode button must have one.
        button->setGraphicsEffect(new QGraphicsOpacityEffect(button));
        connect(button, &QPushButton::clicked, this, [this, type] { applyZoomMode(type); });
        modes->addWidget(button);
        return button;
    };
    m_manual = modeButton(L10n::VideoEditor::manual(), QStringLiteral("hand.tap"), ZoomType::manual);
    m_auto = modeButton(L10n::VideoEditor::auto_(), QStringLiteral("camera.metering.center.weighted"),
                        ZoomType::auto_);
    layout->addLayout(modes);

    m_modeDescription = description(QString(), box);
    layout->addWidget(m_modeDescription);
    m_warning = new QWidget(box);
    m_warning->setObjectName(QStringLiteral("trackingUnavailable"));
    m_warning->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one widget, so the fill and rounded corners do not spread to the
    // labels inside it.
    m_warning->setStyleSheet(QStringLiteral("#trackingUnavailable { background: %1; "
                                            "border-radius: 8px; }")
                                 .arg(rgba(VideoInspectorChip::faint(0.06))));
    auto* warning = new QVBoxLayout(m_warning);
    warning->setContentsMargins(10, 10, 10, 10);
    warning->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    auto* slash = new QLabel(m_warning);
    slash->setPixmap(QPixmap::fromImage(SymbolImage::image(
        QStringLiteral("cursorarrow.slash"), 13, PlatformColors::secondary(), devicePixelRatioF())));
    titleRow->addWidget(slash);
    titleRow->addWidget(textLabel(L10n::VideoEditor::mouseTrackingDataUnavailable(),
                                  Typography::systemFont(11, QFont::Medium), PlatformColors::secondary(),
                                  m_warning));
    titleRow->addStretch();
    warning->addLayout(titleRow);
    warning->addWidget(description(L10n::VideoEditor::followMouseOnlyWorksWithZuriVedizoduvu(), m_warning));
    layout->addWidget(m_warning);
    form->layout()->addWidget(box);
}

// Builds a caption with its value, a slider and an optional description, and ties the slider to
// one local copy and one apply method. The reference to the copy is kept by the handlers, so it
// must be a member of this object and not a variable of the caller. The scale is captured by
// value.
ZoomSettingsContent::ValueSection
ZoomSettingsContent::addValueSection(QWidget* parent, const QString& caption, const SliderScale& scale,
                                     std::optional<std::pair<QString, QString>> endLabels,
                                     const QString& text, double& local,
                                     void (ZoomSettingsContent::*apply)()) {
    ValueSection section;
    section.box = new QWidget(parent);
    auto* layout = new QVBoxLayout(section.box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(textLabel(caption, Typography::systemFont(11, QFont::Medium),
                                PlatformColors::secondary(), section.box));
    header->addStretch();
    section.value =
        textLabel(QString(), monospacedDigits(11, QFont::DemiBold), PlatformColors::primary(), section.box);
    header->addWidget(section.value);
    layout->addLayout(header);

    // The wheel over an unfocused slider scrolls the column: scrolling past never edits.
    section.slider = new SidebarSlider(caption, section.box);
    // Done before the signals are connected: setting the range can move the slider off its initial
    // 0, and that must not be taken for an edit and written to the document.
    section.slider->setRange(scale.position(scale.lower), scale.position(scale.upper));
    // One step in slider positions. Both ends are measured from the lower bound because position()
    // clamps: for a range from 1 with step 0.1 and resolution 0.01, 110 - 100 gives 10, whereas
    // position(0.1) would be raised to 100.
    section.slider->setSingleStep(scale.position(scale.step + scale.lower) - scale.position(scale.lower));
    section.slider->setPageStep(section.slider->singleStep() * 10);
    // Spoken in the unit on screen: with a shown factor of 100, a lower bound of 0.2 is announced
    // as 20.
    section.slider->setSpokenRange(scale.lower * scale.shown, scale.upper * scale.shown,
                                   scale.step * scale.shown);
    QSlider* slider = section.slider;
    // A drag moves the copy only; it is written once, on release. Keys and clicks on the track
    // end their change at once.
    connect(slider, &QSlider::valueChanged, this, [this, slider, scale, &local, apply](int position) {
        // The copy takes the stepped value even during a drag, so the number beside the caption
        // follows the hand while the document still holds the old one.
        local = scale.value(position);
        if (!slider->isSliderDown())
            (this->*apply)();
        showValues();
    });
    // By now isSliderDown() is false, so showValues() may also move the handle onto the stepped
    // value.
    connect(slider, &QSlider::sliderReleased, this, [this, apply] {
        (this->*apply)();
        showValues();
    });
    if (endLabels) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(
            textLabel(endLabels->first, Typography::systemFont(9), PlatformColors::secondary(), section.box));
        // The stretch gives the slider all the width the two end labels leave.
        row->addWidget(slider, 1);
        row->addWidget(textLabel(endLabels->second, Typography::systemFont(9), PlatformColors::secondary(),
                                 section.box));
        layout->addLayout(row);
    } else {
        layout->addWidget(slider);
    }
    if (!text.isEmpty())
        layout->addWidget(description(text, section.box));
    return section;
}

// Builds the picker and the row of centre presets; showValues() hides the whole section in auto
// mode. The picker reads and writes through a binding, so it needs no knowledge of the document.
void ZoomSettingsContent::buildCenter(QWidget* form) {
    m_center = new QWidget(form);
    auto* layout = new QVBoxLayout(m_center);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(textLabel(L10n::VideoEditor::zoomCenter(), Typography::systemFont(11, QFont::Medium),
                                PlatformColors::secondary(), m_center));
    m_picker = new ZoomCenterPicker(Binding<QPointF>{[this] { return m_localCenter; },
                                                     [this](QPointF p) {
                                                         // The copy is set before the write, so a repaint or
                                                         // signal caused by the write already finds the new
                                                         // point.
                                                         m_localCenter = p;
                                                         applyCenter(p);
                                                         showValues();
                                                     }},
                                    QImage(), 120, 24, m_center);
    // One drag is one undo step, however many points it writes.
    connect(m_picker, &ZoomCenterPicker::dragStarted, this, [this] { m_state.beginUndoGroup(); });
    // Closes the group opened at the start of the drag. The picker emits the two signals in pairs,
    // which keeps the groups balanced.
    connect(m_picker, &ZoomCenterPicker::dragEnded, this, [this] { m_state.endUndoGroup(); });
    layout->addWidget(m_picker);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (const auto& preset : centerPresets()) {
        auto* button =
            new QPushButton(symbolIcon(preset.icon, 12, PlatformColors::primary()), QString(), m_center);
        button->setFixedSize(24, 24);
        button->setToolTip(preset.name);
        button->setAccessibleName(preset.name);
        connect(button, &QPushButton::clicked, this, [this, p = preset.point] {
            m_localCenter = p;
            applyCenter(p);
            showValues();
        });
        // Kept with its point so that showValues() can light the preset nearest the current
        // centre.
        m_centerPresets.push_back({button, preset.point});
        row->addWidget(button);
    }
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(description(L10n::VideoEditor::manualCameraControlOnlyInManualMode(), m_center));
    form->layout()->addWidget(m_center);
}

// Builds the enable toggle and the delete button. Neither handler refreshes this view itself; they
// rely on the document's signals to lead back to documentChanged().
void ZoomSettingsContent::buildActions(QWidget* form) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_enable = new QPushButton(form);
    m_enable->setObjectName(QStringLiteral("zoomEnableToggle"));
    m_enable->setFont(Typography::systemFont(10));
    // The selection is read at the click, not when the button is built, since it changes during
    // the view's life. Without one the click does nothing.
    connect(m_enable, &QPushButton::clicked, this, [this] {
        if (const auto id = m_state.selectedZoomId())
            m_state.toggleZoomEnabled(*id);
    });
    row->addWidget(m_enable);
    row->addStretch();
    m_delete = new QPushButton(symbolIcon(QStringLiteral("trash"), 12, QColor(Qt::red)), QString(), form);
    m_delete->setObjectName(QStringLiteral("zoomDelete"));
    m_delete->setAccessibleName(L10n::VideoEditor::deleteZoom());
    styleChip(m_delete, withOpacity(QColor(Qt::red), 0.1), Qt::transparent, 4, QStringLiteral("6px"),
              Qt::red);
    // Undoable: the document records the removal with every setting of the segment.
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (const auto id = m_state.selectedZoomId())
            m_state.removeZoom(*id);
    });
    row->addWidget(m_delete);
    // QLayout itself has no addLayout(), hence the cast; it holds because the constructor gives
    // the form a QVBoxLayout.
    static_cast<QVBoxLayout*>(form->layout())->addLayout(row);
}

// Gathers the values that decide whether the local copies are out of date. A new editable setting
// has to be added here too, or a change to it from elsewhere, such as an undo, would not reach its
// control.
std::optional<ZoomSettingsContent::LocalStateSnapshot> ZoomSettingsContent::localStateSnapshot() const {
    const auto segment = m_state.selectedZoomSegment();
    if (!segment)
        return std::nullopt;
    return LocalStateSnapshot{segment->id,
                              segment->zoomType,
                              segment->zoomLevel,
                              segment->zoomCenter,
                              segment->followSpeed,
                              segment->focusMargin,
                              m_state.zoomTransitionDuration()};
}

// Reloads the copies only if the document's values differ from the last ones seen. This protects a
// drag in progress: with the document at 2x and the slider held at 2.5x, an unrelated signal
// leaves the snapshot equal and the 2.5 stays.
void ZoomSettingsContent::documentChanged() {
    const auto snapshot = localStateSnapshot();
    const double transition = m_state.zoomTransitionDuration();
    // The transition is compared separately because without a selection both snapshots are empty
    // and equal, even though the duration may have changed.
    if (!m_syncedTransition || snapshot != m_snapshot || transition != *m_syncedTransition) {
        m_snapshot = snapshot;
        m_syncedTransition = transition;
        syncLocalState();
    }
    // Runs even when nothing was reloaded, since the view also shows things outside the snapshot,
    // such as whether tracking data exists and whether the segment is enabled.
    showValues();
}

// The transition is loaded first because it exists without a selection. With none, the other
// copies keep their old values, which do no harm while the form is hidden.
void ZoomSettingsContent::syncLocalState() {
    m_localTransitionDuration = m_state.zoomTransitionDuration();
    const auto segment = m_state.selectedZoomSegment();
    if (!segment)
        return;
    m_localZoomLevel = segment->zoomLevel;
    m_localCenter = segment->zoomCenter;
    m_localFollowSpeed = segment->followSpeed;
    m_localFocusMargin = segment->focusMargin;
}

// A segment already in auto mode keeps its button enabled even without tracking data, so the
// selected mode is never shown as disabled.
bool ZoomSettingsContent::canSwitchSelectedSegmentToAuto() const {
    if (m_state.hasMouseTrackingData())
        return true;
    const auto segment = m_state.selectedZoomSegment();
    return segment && segment->isAutoMode();
}

// Brings every control in line with the selected segment and the local copies, and writes nothing
// to the document. It can therefore be called after any edit or signal, in any number. Without a
// segment it shows the hint and leaves the form's contents as they were.
void ZoomSettingsContent::showValues() {
    const auto segment = m_state.selectedZoomSegment();
    m_empty->setVisible(!segment);
    m_form->setVisible(segment.has_value());
    if (!segment)
        return;
    const QColor accent = ZoomColors::primary();
    const QColor primary = PlatformColors::primary(), secondary = PlatformColors::secondary();
    const bool isAuto = segment->isAutoMode();
    const QColor badge = isAuto ? QColor(Qt::green) : accent;
    m_badge->setText(isAuto ? L10n::VideoEditor::followMouse() : L10n::VideoEditor::manual());
    m_badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 4px; padding: 3px 6px;")
                               .arg(rgba(withOpacity(badge, 0.18)), rgba(badge)));
    const bool autoAllowed = canSwitchSelectedSegmentToAuto();
    for (auto* button : {m_manual, m_auto}) {
        // True for the button of the current mode: in auto mode m_auto compares true with true,
        // and in manual mode m_manual compares false with false.
        const bool selected = (button == m_auto) == isAuto;
        const bool disabled = button == m_auto && !autoAllowed;
        button->setEnabled(!disabled);
        styleChip(button, selected ? withOpacity(accent, 0.22) : VideoInspectorChip::faint(0.08),
                  selected ? withOpacity(accent, 0.45) : QColor(Qt::transparent), 8,
                  QStringLiteral("7px 0px"), disabled ? secondary : primary);
        static_cast<QGraphicsOpacityEffect*>(button->graphicsEffect())->setOpacity(disabled ? 0.45 : 1.0);
    }
    const bool tracking = m_state.hasMouseTrackingData();
    // The warning and the description are never shown together; statusText() relies on this to
    // tell which one applies.
    m_warning->setVisible(!tracking);
    m_modeDescription->setVisible(tracking);
    m_modeDescription->setText(isAuto ? L10n::VideoEditor::followMouseActiveDescription()
                                      : L10n::VideoEditor::manualModeDescription());
    // Follow speed and focus margin belong to auto mode, the fixed centre to manual mode, so one
    // group replaces the other.
    m_followSpeed.box->setVisible(isAuto);
    m_focusMargin.box->setVisible(isAuto);
    m_center->setVisible(!isAuto);

    const auto show = [](ValueSection& s, const SliderScale& scale, double local, const QString& text) {
        s.value->setText(text);
        // Rounded to two decimals, so that a product such as 28.999999999999996 is passed on as
        // 29.
        s.slider->setSpokenValue(std::round(local * scale.shown * 100) / 100, text);
        // A slider the user is holding is left alone; moving it here would pull the handle away
        // from the pointer.
        if (!s.slider->isSliderDown()) {
            // Without the blocker, setValue() would fire the valueChanged handler, which writes to
            // the document and calls showValues() again.
            const QSignalBlocker block(s.slider);
            s.slider->setValue(scale.position(local));
        }
    };
    show(m_zoomLevel, zoomLevelScale, m_localZoomLevel, zoomDisplayValue(m_localZoomLevel));
    show(m_transition, transitionScale, m_localTransitionDuration,
         transitionDisplayValue(m_localTransitionDuration));
    show(m_followSpeed, followSpeedScale, m_localFollowSpeed, percentDisplayValue(m_localFollowSpeed));
    show(m_focusMargin, focusMarginScale, m_localFocusMargin, percentDisplayValue(m_localFocusMargin));
    const auto lit = [&](QPushButton* button, bool on) {
        // The property records the state for litPresets(), and its mere presence marks a button as
        // a preset for presetButton().
        button->setProperty("lit", on);
        styleChip(button, on ? withOpacity(accent, 0.3) : VideoInspectorChip::faint(0.1), Qt::transparent, 4,
                  button->text().isEmpty() ? QStringLiteral("0px") : QStringLiteral("3px 6px"), primary);
    };
    for (auto& [button, value] : m_zoomLevel.presets)
        lit(button, isCurrentZoomPreset(m_localZoomLevel, value));
    for (auto& [button, value] : m_transition.presets)
        lit(button, isCurrentTransitionPreset(m_localTransitionDuration, value));
    for (auto& [button, point] : m_centerPresets)
        lit(button, isNearPreset(m_localCenter, point));
    // The picker reads its point through the binding and is not told of changes, so it has to be
    // repainted from here.
    m_picker->update();

    const bool enabled = segment->isEnabled;
    // Icon and text tell the present state, not what a click will do: an enabled segment shows the
    // open eye.
    m_enable->setIcon(symbolIcon(enabled ? QStringLiteral("eye") : QStringLiteral("eye.slash"), 12, primary));
    m_enable->setText(enabled ? L10n::Common::enabled() : L10n::Common::disabled());
    m_enable->setAccessibleName(m_enable->text());
    styleChip(m_enable, VideoInspectorChip::faint(0.1), Qt::transparent, 4, QStringLiteral("4px 8px"),
              primary);
}

// Names one field of the update, so the other settings are not part of this write. Without a
// selection nothing is written. The three apply methods below it for speed, margin and centre work
// the same way.
void ZoomSettingsContent::applyZoomLevel() {
    if (const auto id = m_state.selectedZoomId())
        m_state.updateZoom(*id, {.zoomLevel = m_localZoomLevel});
}

void ZoomSettingsContent::applyFollowSpeed() {
    if (const auto id = m_state.selectedZoomId())
        m_state.updateZoom(*id, {.followSpeed = m_localFollowSpeed});
}

void ZoomSettingsContent::applyFocusMargin() {
    if (const auto id = m_state.selectedZoomId())
        m_state.updateZoom(*id, {.focusMargin = m_localFocusMargin});
}

void ZoomSettingsContent::applyCenter(QPointF center) {
    if (const auto id = m_state.selectedZoomId())
        m_state.updateZoom(*id, {.zoomCenter = center});
}

// The mode has no local copy: showValues() reads it from the segment, so the buttons change once
// the document has.
void ZoomSettingsContent::applyZoomMode(ZoomType type) {
    if (const auto id = m_state.selectedZoomId())
        m_state.setZoomMode(*id, type);
}

// Needs no selected segment, since the duration belongs to the document as a whole.
void ZoomSettingsContent::applyTransitionDuration() {
    m_state.setZoomTransitionDuration(m_localTransitionDuration);
}

// Asks for visibility relative to this widget, so the answer is right even while the window itself
// is not on screen.
bool ZoomSettingsContent::showsEmptyState() const {
    return !m_form->isVisibleTo(this);
}

QString ZoomSettingsContent::zoomLevelText() const {
    return m_zoomLevel.value->text();
}
QString ZoomSettingsContent::transitionText() const {
    return m_transition.value->text();
}
QString ZoomSettingsContent::followSpeedText() const {
    return m_followSpeed.value->text();
}
QString ZoomSettingsContent::focusMarginText() const {
    return m_focusMargin.value->text();
}

QString ZoomSettingsContent::badgeText() const {
    return m_badge->text();
}

// A hidden description means there is no tracking data, so the warning's text is returned in its
// place.
QString ZoomSettingsContent::statusText() const {
    return m_modeDescription->isVisibleTo(this) ? m_modeDescription->text()
                                                : L10n::VideoEditor::mouseTrackingDataUnavailable();
}

bool ZoomSettingsContent::showsCenterSection() const {
    return m_center->isVisibleTo(this);
}

bool ZoomSettingsContent::showsFollowSections() const {
    return m_followSpeed.box->isVisibleTo(this) && m_focusMargin.box->isVisibleTo(this);
}

// Searches the whole widget tree; a button that never got the property reads as false and is left
// out. Presets in a hidden section still count, so a centre preset can be listed in auto mode.
QStringList ZoomSettingsContent::litPresets() const {
    QStringList out;
    for (auto* button : findChildren<QPushButton*>())
        if (button->property("lit").toBool())
            out << button->accessibleName();
    return out;
}

// The property test skips the mode, enable and delete buttons, which never receive it. Presets get
// it when showValues() first runs with a segment selected, so until then the result is null. If
// labels repeat, the first match is returned.
QPushButton* ZoomSettingsContent::presetButton(const QString& label) const {
    for (auto* button : findChildren<QPushButton*>())
        if (button->accessibleName() == label && button->property("lit").isValid())
            return button;
    return nullptr;
}
