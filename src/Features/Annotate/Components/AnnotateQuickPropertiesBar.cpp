/*
 * Builds the same row of slots twice, once per density, and shows whichever suits the width.
 * Signals from the state, the palette store and the buttons all lead to scheduleRefresh(), which
 * folds them into one refreshNow() on a later turn of the event loop. That computes a single row
 * model, applies it to both rows and lets layoutRows() measure them and pick one. The rows have to
 * be built before the buttons are connected and before the first refresh, because both work on the
 * widgets build() creates. A strip that is out of sight marks itself stale and catches up in its
 * show event.
 */
#include "AnnotateQuickPropertiesBar.h"

#include "QuickPropertiesChoices.h"
#include "QuickPropertiesColorControl.h"
#include "QuickPropertiesControls.h"

#include "Features/Annotate/State/AnnotateQuickBinding.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Models/SystemColors.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "Shared/Styles/DesignTokens.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace {

using Slot = QuickPropertiesSlot;

// The chip at the row's start: the context's symbol in an accent circle, its title as help.
class ContextChip final : public QWidget {
public:
    // The fixed size leaves room for the 25-point circle and its 1-point outline. The circle sits
    // on half points, so the outline covers x 1 to 27 and y 0 to 26, inside 28 by 26.
    explicit ContextChip(QWidget* parent) : QWidget(parent) { setFixedSize(28, 26); }
    void set(const QString& icon, const QString& title, bool isSelectedItem) {
        m_icon = icon;
        m_isSelectedItem = isSelectedItem;
        setToolTip(title);
        setAccessibleName(title);
        // The dynamic properties mirror the private fields, so the shown context can be read
        // through QObject::property without knowing this file-local class.
        setProperty("icon", icon);
        setProperty("isSelectedItem", isSelectedItem);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = PlatformColors::accent(palette());
        const QRectF circle(1.5, 0.5, 25, 25);
        p.setPen(QPen(withOpacity(accent, 0.35), 1));
        p.setBrush(withOpacity(accent, m_isSelectedItem ? 0.18 : 0.1));
        p.drawEllipse(circle);
        // The symbol is centred by its side: with a side of 13 its left edge is the circle's
        // centre, 14, less 6.5, which gives 7.5.
        const double side = SymbolImage::sideForFontSize(11);
        SymbolImage::paint(p,
                           QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side),
                           m_icon, PlatformColors::primary(palette()));
    }

private:
    QString m_icon;
    bool m_isSelectedItem = false;
};

// Wraps a state binding in the type the controls take. Both lambdas copy the binding, so the
// result stays usable after the argument, often a temporary, is gone.
Binding<double> bindingOf(const AnnotateQuickBinding<double>& b) {
    return {[b] { return b.value(); }, [b](double v) { b.setValue(v); }};
}
Binding<QColor> bindingOf(const AnnotateQuickBinding<QColor>& b) {
    return {[b] { return b.value(); }, [b](QColor v) { b.setValue(v); }};
}
Binding<QString> bindingOf(const AnnotateQuickBinding<QString>& b) {
    return {[b] { return b.value(); }, [b](const QString& v) { b.setValue(v); }};
}

} // namespace

const QList<QColor>& AnnotateQuickPropertiesBar::strokeColors() {
    // Built on the first call and shared afterwards, so the returned reference stays valid for
    // callers. The order here is the order handed to the colour controls, and fillColors() builds
    // on it.
    static const QList<QColor> colors{SystemColors::red(),   SystemColors::orange(), SystemColors::yellow(),
                                      SystemColors::green(), SystemColors::blue(),   SystemColors::purple(),
                                      QColor(Qt::white),     QColor(Qt::black)};
    return colors;
}

const QList<QColor>& AnnotateQuickPropertiesBar::fillColors() {
    // Transparent is put in front of the stroke colours, so a colour added to strokeColors() turns
    // up here too, one place further along.
    static const QList<QColor> colors = QList<QColor>{QColor(Qt::transparent)} + strokeColors();
    return colors;
}

const QList<QColor>& AnnotateQuickPropertiesBar::textBackgroundColors() {
    static const QList<QColor> colors{QColor(Qt::transparent), QColor(Qt::white), QColor(Qt::black),
                                      SystemColors::yellow(), SystemColors::blue()};
    return colors;
}

const QList<AnnotationToolType>& AnnotateQuickPropertiesBar::selectionStyleTools() {
    static const QList<AnnotationToolType> tools{
        AnnotationToolType::selection, AnnotationToolType::rectangle, AnnotationToolType::arrow,
        AnnotationToolType::text,      AnnotationToolType::watermark, AnnotationToolType::highlighter};
    return tools;
}

AnnotateQuickPropertiesBar::AnnotateQuickPropertiesBar(AnnotateState& state, QWidget* parent)
    : AnnotateQuickPropertiesBar(state, ColorPaletteStore::shared(), parent) {}

// The store is held by reference and is used again in the destructor, so it must outlive the
// strip. The state is held through a QPointer and may go first.
AnnotateQuickPropertiesBar::AnnotateQuickPropertiesBar(AnnotateState& state, ColorPaletteStore& store,
                                                       QWidget* parent)
    : QWidget(parent), m_state(&state), m_store(store) {
    setObjectName(QStringLiteral("annotateQuickPropertiesBar"));
    // build() reads m_state and m_store, which the initialiser list has already set. Both rows
    // exist from here on, as applyRow() and layoutRows() work on the pair.
    m_regular = build(QuickPropertiesDensity::regular);
    m_compact = build(QuickPropertiesDensity::compact);
    connect(&state, &AnnotateState::sourceImageChanged, this, &AnnotateQuickPropertiesBar::scheduleRefresh);
    // The loop works because both signals have the same member pointer type; a signal with a
    // different signature needs a connect of its own.
    for (auto signal :
         {&AnnotateToolStyleState::selectedToolChanged, &AnnotateToolStyleState::toolPropertiesChanged})
        connect(&state.toolStyle(), signal, this, &AnnotateQuickPropertiesBar::scheduleRefresh);
    for (auto signal : {&AnnotateDocumentState::annotationsChanged, &AnnotateDocumentState::selectionChanged})
        connect(&state.document(), signal, this, &AnnotateQuickPropertiesBar::scheduleRefresh);
    for (auto signal : {&AnnotateCropState::changed, &AnnotateCropState::profilesChanged})
        connect(&state.crop(), signal, this, &AnnotateQuickPropertiesBar::scheduleRefresh);
    connect(&state.imageTasks(), &AnnotateImageTaskState::analysisChanged, this,
            &AnnotateQuickPropertiesBar::scheduleRefresh);
    connect(&state.textEditing(), &AnnotateTextEditingState::editingTextAnnotationIdChanged, this,
            &AnnotateQuickPropertiesBar::scheduleRefresh);
    connect(&state.viewport(), &AnnotateViewportState::editorModeChanged, this,
            &AnnotateQuickPropertiesBar::scheduleRefresh);
    // Some writes publish nothing (the snap toggle): every control's own action refreshes too.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        connect(button, &QAbstractButton::clicked, this, &AnnotateQuickPropertiesBar::scheduleRefresh);
    // The favourites belong to the store and not to the editor state, so they need their own
    // connection for the colour controls to follow them.
    connect(&store, &ColorPaletteStore::favoriteColorsChanged, this,
            &AnnotateQuickPropertiesBar::scheduleRefresh);
    // The first fill is done directly, so the row has its content and a chosen density before the
    // strip is shown or asked for its size.
    refreshNow();
}

AnnotateQuickPropertiesBar::~AnnotateQuickPropertiesBar() {
    // An open popover puts its draft back as the controls go; the strip no longer listens.
    if (m_state)
        m_state->disconnectEveryChange(this);
    disconnect(&m_store, nullptr, this, nullptr);
}

// Asked again through a lambda on the stroke control, so the title can change with the tool
// without rebuilding the control. Without a state it falls back to the plain colour title.
QString AnnotateQuickPropertiesBar::colorTitle() const {
    return m_state && m_state->quickPropertiesTool() == AnnotationToolType::text ? L10n::Common::text()
                                                                                 : L10n::Common::color();
}

QList<QColor> AnnotateQuickPropertiesBar::strokeColorsForActiveTool() const {
    // Works on a copy, so adding transparent for the spotlight leaves the shared list untouched.
    // Here transparent comes last, whereas in the fill colours it comes first.
    QList<QColor> colors = strokeColors();
    if (m_state && m_state->quickPropertiesTool() == AnnotationToolType::spotlight)
        colors << QColor(Qt::transparent);
    return colors;
}

// Creates one row: the chip, then a divider and a frame for each slot, in the order of the place()
// calls below. The density changes only sizes and the row's object name, so the two rows stay
// equal in content. Values are not filled in here; applyRow() does that through the controls and
// extras collected on the way.
AnnotateQuickPropertiesBar::Row AnnotateQuickPropertiesBar::build(QuickPropertiesDensity density) {
    const QuickPropertiesSizes z = QuickPropertiesSizes::of(density);
    AnnotateState& s = *m_state;
    // The lambdas below hold this guarded pointer instead of the reference, and once the state is
    // gone they answer with a neutral value such as 0, false or an empty string. The reference s
    // is for use during this call.
    const QPointer<AnnotateState> weak(&s);
    const QuickPropertiesChoices::Sizes chip{z.controlButtonWidth, z.groupSpacing};

    Row row;
    row.widget = new QWidget(this);
    row.widget->setObjectName(density == QuickPropertiesDensity::regular
                                  ? QStringLiteral("quickPropertiesRegular")
                                  : QStringLiteral("quickPropertiesCompact"));
    auto* layout = new QHBoxLayout(row.widget);
    layout->setContentsMargins(int(z.horizontalPadding), int(Spacing::sm), int(z.horizontalPadding),
                               int(Spacing::sm));
    layout->setSpacing(int(z.rowSpacing));
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* chipFrame = new QWidget(row.widget);
    // The chip sits in a frame of fixed width, so the first slot starts at the same x whatever the
    // chip shows.
    chipFrame->setFixedWidth(int(z.contextChipWidth));
    auto* chipLayout = new QHBoxLayout(chipFrame);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    auto* contextChip = new ContextChip(chipFrame);
    chipLayout->addWidget(contextChip, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(chipFrame);
    row.chip = contextChip;

    // Adds one slot and records it under its enum value. Each slot has to be placed exactly once,
    // because applyRow() walks the whole array and dereferences the frame and the divider at every
    // index. The order of calls sets the order on screen, while the enum value sets the index. A
    // width of nullopt leaves the slot at its content's natural width.
    const auto place = [&](Slot slot, QWidget* content, std::optional<double> width) {
        auto* divider = new QuickPropertiesDivider(24, row.widget);
        layout->addWidget(divider);
        auto* frame = new QWidget(row.widget);
        // The name counts from 1 while the array counts from 0, so the slot with enum value 0 is
        // called "slot1".
        frame->setObjectName(QStringLiteral("slot%1").arg(int(slot) + 1));
        auto* inner = new QHBoxLayout(frame);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
        // The stretch takes up what a minimum width leaves over, which keeps the control at the
        // left of a slot wider than itself.
        inner->addStretch(1);
        // A slot is at least its width and never cuts its control off.
        if (width)
            frame->setMinimumWidth(int(std::lround(*width)));
        // setGraphicsEffect gives the frame ownership of the effect. applyRow() and slotOpacity()
        // cast it back without a check, so the frame must keep an effect of exactly this type.
        frame->setGraphicsEffect(new QGraphicsOpacityEffect(frame));
        layout->addWidget(frame);
        row.slots[size_t(slot)] = frame;
        row.dividers[size_t(slot)] = divider;
        // Content that implements the refreshing interface is collected for applyRow(); other
        // content is placed but never asked to refresh. The pointers are not owned, since the
        // widget tree owns the controls.
        if (auto* refreshing = dynamic_cast<QuickPropertiesRefreshing*>(content))
            row.controls << refreshing;
    };

    place(Slot::selectionInfo,
          new QuickSelectionInfoControl(
              [weak] { return weak ? weak->quickPropertiesSelectedAnnotationCount() : 0; }, z.groupSpacing),
          z.selectionInfoWidth);
    // The picker reads the current tool and reports a new one through activateTool(), so it stores
    // no choice here. The middle predicate is true only in annotate mode.
    place(Slot::selectionStyle,
          new QuickSelectionStyleControl(
              [weak] { return weak ? weak->toolStyle().selectedTool() : AnnotationToolType::selection; },
              selectionStyleTools(),
              [weak] { return weak && weak->viewport().editorMode() == AnnotateEditorMode::annotate; },
              z.selectionToolPickerWidth, z.controlButtonWidth, z.groupSpacing,
              [weak](AnnotationToolType tool) {
                  if (weak)
                      weak->activateTool(tool);
              }),
          z.selectionStyleControlWidth);
    // Title and colours are passed as functions because both depend on the tool: the text tool
    // changes the title and the spotlight adds transparent.
    place(Slot::strokeColor,
          new QuickPropertiesColorPopoverControl(
              [this] { return colorTitle(); }, bindingOf(s.quickStrokeColorBinding()),
              [this] { return strokeColorsForActiveTool(); }, ColorPaletteRole::annotationStroke,
              z.quickColorLimit, z.groupSpacing, m_store),
          std::nullopt);
    place(Slot::fillColor,
          new QuickPropertiesColorPopoverControl(
              [] { return L10n::Common::fill(); }, bindingOf(s.quickFillColorBinding()),
              [] { return fillColors(); }, ColorPaletteRole::annotationFill, z.quickColorLimit,
              z.groupSpacing, m_store),
          std::nullopt);
    // This control gets a getter and a setter of its own, both guarded, instead of a binding
    // object taken from the state.
    place(Slot::textPresentation,
          QuickPropertiesChoices::textPresentation(
              [weak] { return weak ? weak->quickTextPresentation() : TextPresentation::plain; },
              [weak](TextPresentation p) {
                  if (weak)
                      weak->setTextPresentation(p);
              },
              chip),
          std::nullopt);
    place(Slot::textBackground,
          new QuickPropertiesColorPopoverControl(
              [] { return L10n::Common::background(); }, bindingOf(s.quickTextBackgroundBinding()),
              [] { return textBackgroundColors(); }, ColorPaletteRole::textBackground,
              z.textBackgroundQuickColorLimit, z.groupSpacing, m_store),
          std::nullopt);
    place(Slot::textFontSize,
          new QuickPropertiesSliderControl(QuickPropertiesSliders::textFontSize(),
                                           bindingOf(s.quickTextFontSizeBinding()), z.sliderWidth,
                                           z.groupSpacing),
          z.textSizeControlWidth);
    place(Slot::watermarkText,
          new QuickWatermarkTextControl(bindingOf(s.quickWatermarkTextBinding()), z.groupSpacing),
          z.watermarkTextControlWidth);
    place(Slot::watermarkStyle, QuickPropertiesChoices::watermarkStyle(s.quickWatermarkStyleBinding(), chip),
          z.watermarkStyleControlWidth);
    place(Slot::watermarkOpacity,
          new QuickPropertiesSliderControl(QuickPropertiesSliders::watermarkOpacity(),
                                           bindingOf(s.quickWatermarkOpacityBinding()), z.sliderWidth,
                                           z.groupSpacing),
          z.opacityControlWidth);
    place(Slot::watermarkRotation,
          new QuickPropertiesSliderControl(QuickPropertiesSliders::watermarkRotation(),
                                           bindingOf(s.quickWatermarkRotationBinding()), z.sliderWidth,
                                           z.groupSpacing),
          z.rotationControlWidth);
    place(Slot::blurType, QuickPropertiesChoices::blurType(s.quickBlurTypeBinding(), chip),
          z.blurTypeControlWidth);
    place(Slot::autoRedact, QuickPropertiesChoices::autoRedact(s, chip), std::nullopt);
    place(Slot::spotlightOpacity,
          new QuickPropertiesSliderControl(QuickPropertiesSliders::spotlightOpacity(),
                                           bindingOf(s.quickSpotlightOpacityBinding()), z.sliderWidth,
                                           z.groupSpacing),
          z.opacityControlWidth);
    // Kept in a variable because the extra below needs the control again. The last argument passes
    // the start and end of an edit to the state.
    auto* strokeWidth = new QuickPropertiesSliderControl(
        QuickPropertiesSliders::strokeWidth(
            [weak] { return weak ? weak->quickStrokeWidthDisplayText() : QString(); }),
        bindingOf(s.quickStrokeWidthBinding()), z.sliderWidth, z.groupSpacing, [weak](bool editing) {
            if (weak)
                weak->setQuickPropertiesControlEditing(editing);
        });
    place(Slot::strokeWidth, strokeWidth, z.strokeControlWidth);
    // The stroke slider's name and symbol come from the state and are not part of its value
    // binding, so each refresh sets them anew. The raw pointer is good for as long as the row is,
    // as the control is a descendant of the row's widget.
    row.extras << [strokeWidth, weak] {
        if (weak)
            strokeWidth->setTitleAndSymbol(weak->quickStrokeWidthLabel(), weak->quickStrokeWidthIcon());
    };
    place(Slot::cornerRadius,
          new QuickPropertiesSliderControl(QuickPropertiesSliders::cornerRadius(),
                                           bindingOf(s.quickCornerRadiusBinding()), z.sliderWidth,
                                           z.groupSpacing),
          z.cornerControlWidth);
    place(Slot::lineStyle, QuickPropertiesChoices::lineStyle(s.quickLineStyleBinding(), chip), std::nullopt);
    // The two predicates are asked again whenever the control needs them, so its bend and endpoint
    // parts can follow the selected arrow.
    place(Slot::arrowStyle,
          QuickPropertiesChoices::arrowStyle(
              {s.quickArrowStyleBinding(), s.quickArrowTypeBinding(), s.quickArrowBendDirectionBinding(),
               s.quickArrowStartHeadBinding(), s.quickArrowEndHeadBinding(),
               [weak] { return weak && weak->quickPropertiesSupportsArrowBendDirection(); },
               [weak] { return weak && weak->quickPropertiesSupportsArrowEndpoints(); }},
              chip),
          std::nullopt);
    place(Slot::textSnap, QuickPropertiesChoices::textSnap(s.quickHighlighterTextSnappingBinding(), chip),
          std::nullopt);
    // The row keeps its ideal width; what the strip has beyond it stays empty at the trailing end.
    layout->addStretch(1);
    // textEdited is emitted for the user's typing and not for setText(), so a refresh that writes
    // text back into the field cannot schedule another refresh. findChild takes the first line
    // edit in the row.
    if (auto* text = row.widget->findChild<QLineEdit*>())
        connect(text, &QLineEdit::textEdited, this, &AnnotateQuickPropertiesBar::scheduleRefresh);
    return row;
}

// Joins a burst of changes into one refresh. Three signals in one turn set the flag once and start
// one timer; the other two calls return at once. With this as the timer's context, the call is
// dropped if the strip is destroyed first.
void AnnotateQuickPropertiesBar::scheduleRefresh() {
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // refreshNow() may have run since the timer was started and cleared the flag, in which
        // case this timer has nothing left to do.
        if (!m_refreshScheduled)
            return;
        // A strip out of sight (its window closing, preview mode) catches up when it shows again.
        if (!isVisible()) {
            // The flag is cleared here as well; left set, it would block every later
            // scheduleRefresh(). The stale flag carries the missed refresh over to showEvent().
            m_refreshScheduled = false;
            m_isStale = true;
            return;
        }
        refreshNow();
    });
}

void AnnotateQuickPropertiesBar::refreshNow() {
    // Both flags are cleared before anything is read, so a change signalled during the refresh can
    // schedule the next one.
    m_refreshScheduled = false;
    m_isStale = false;
    if (!m_state)
        return;
    // The model is computed once for both rows. The hidden row has to be current too, because
    // layoutRows() measures the regular row even while the compact one is showing.
    const QuickPropertiesRow model = quickPropertiesRow(*m_state);
    applyRow(m_regular, model);
    applyRow(m_compact, model);
    layoutRows();
}

void AnnotateQuickPropertiesBar::applyRow(Row& row, const QuickPropertiesRow& model) {
    // The cast relies on build(), which stores a ContextChip in every row it makes.
    static_cast<ContextChip*>(row.chip)->set(model.chipIcon, model.chipTitle, model.chipIsSelectedItem);
    // Index i means the same slot in the model and in both widget arrays, so the model must list
    // its slots by enum value.
    for (size_t i = 0; i < row.slots.size(); ++i) {
        const QuickPropertiesSlotState& slot = model.slots[i];
        // A divider shows only along with its slot; a divider flag on a hidden slot has no effect.
        row.dividers[i]->setVisible(slot.isVisible && slot.showsLeadingDivider);
        row.slots[i]->setVisible(slot.isVisible);
        row.slots[i]->setEnabled(slot.isEnabled);
        // Disabling stops the input, and the effect dims the frame with everything in it,
        // including content that paints itself.
        static_cast<QGraphicsOpacityEffect*>(row.slots[i]->graphicsEffect())
            ->setOpacity(slot.isEnabled ? 1 : 0.26);
    }
    // Controls come first and extras last, so the title an extra sets is not overwritten by the
    // control's own refresh.
    for (QuickPropertiesRefreshing* control : row.controls)
        control->refresh();
    for (const auto& extra : row.extras)
        extra();
}

// Measures a row from its layout and not from its current geometry. A layout skips children that
// are hidden in their own right, so hidden slots take no space, and the result also holds while
// the row as a whole is hidden.
int AnnotateQuickPropertiesBar::idealWidth(QuickPropertiesDensity density) const {
    QWidget* w = rowOf(density).widget;
    // Controls show and hide parts of themselves (the arrow's bend chip); their cached hints go.
    for (QLayout* nested : w->findChildren<QLayout*>())
        nested->invalidate();
    // The row's own layout goes last, so its new hint is added up from nested layouts that have
    // already dropped theirs.
    w->layout()->invalidate();
    return w->layout()->sizeHint().width();
}

// Chooses the density by width alone. With a regular row of 820 and a compact row of 640, a strip
// 820 wide shows the regular row and one 700 wide the compact row stretched to 700. At 600 the
// compact row stays 640 wide, and its last 40 points fall outside the strip. An exact fit counts
// as fitting.
void AnnotateQuickPropertiesBar::layoutRows() {
    const int regular = idealWidth(QuickPropertiesDensity::regular);
    m_density = regular <= width() ? QuickPropertiesDensity::regular : QuickPropertiesDensity::compact;
    const Row& shown = rowOf(m_density);
    const Row& other = rowOf(m_density == QuickPropertiesDensity::regular ? QuickPropertiesDensity::compact
                                                                          : QuickPropertiesDensity::regular);
    // The rows are siblings that share the strip's area, so the one not chosen has to be hidden or
    // they would overlap.
    other.widget->hide();
    // The row keeps its ideal width; the strip clips what does not fit at its trailing edge.
    shown.widget->setGeometry(0, 0, std::max(width(), idealWidth(m_density)), height());
    shown.widget->show();
}

void AnnotateQuickPropertiesBar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Runs only when a refresh was skipped while the strip was out of sight, so showing an
    // up-to-date strip costs nothing extra.
    if (m_isStale)
        refreshNow();
}

void AnnotateQuickPropertiesBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A new width can change the density but not the values, so the rows are measured again
    // without reading the state.
    layoutRows();
}

// Always asks for the regular row's size, even while the compact row shows. Asking for the current
// row would make a strip that has gone compact keep requesting the narrower width.
QSize AnnotateQuickPropertiesBar::sizeHint() const {
    return {idealWidth(QuickPropertiesDensity::regular),
            rowOf(QuickPropertiesDensity::regular).widget->layout()->sizeHint().height()};
}

QSize AnnotateQuickPropertiesBar::minimumSizeHint() const {
    // Lets a parent layout squeeze the strip below the width of either row; layoutRows() then
    // deals with the lack of room by density and clipping.
    return {0, 0};
}

QWidget* AnnotateQuickPropertiesBar::row(QuickPropertiesDensity density) const {
    return rowOf(density).widget;
}

QWidget* AnnotateQuickPropertiesBar::contextChip(QuickPropertiesDensity density) const {
    return rowOf(density).chip;
}

QWidget* AnnotateQuickPropertiesBar::slotWidget(QuickPropertiesDensity density,
                                                QuickPropertiesSlot slot) const {
    return rowOf(density).slots[size_t(slot)];
}

QWidget* AnnotateQuickPropertiesBar::dividerWidget(QuickPropertiesDensity density,
                                                   QuickPropertiesSlot slot) const {
    return rowOf(density).dividers[size_t(slot)];
}

// Reads the effect itself, so the answer is the opacity last applied by applyRow() and not one
// worked out from the model.
double AnnotateQuickPropertiesBar::slotOpacity(QuickPropertiesDensity density,
                                               QuickPropertiesSlot slot) const {
    return static_cast<QGraphicsOpacityEffect*>(slotWidget(density, slot)->graphicsEffect())->opacity();
}
