/*
 * Builds the chip rows in which the look of text, watermarks, blurs, lines and arrows is chosen. A
 * chip gets two closures, one telling whether it is the current choice and one acting on a click,
 * while the value itself stays behind the binding or functions passed in. Looks that change in
 * other ways, such as symbols, tooltips or hidden groups, are handled by a refresher added to the
 * control. Functions that add one also call refresh before returning, so that the first look is
 * already right.
 */
#include "QuickPropertiesChoices.h"

#include "Features/Annotate/Components/LineStyleIcon.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/DesignTokens.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace QuickPropertiesChoices {

namespace {

// The data of one chip. The symbol is only pointed to, so it has to outlive the option, as a
// string literal does.
template <typename T> struct Option {
    T value;
    const char* symbol;
    QString tooltip;
};

// A chooser of one labelled row over a binding.
template <typename T>
QuickPropertiesChoiceControl* singleRow(const QString& title, const QList<Option<T>>& options,
                                        std::function<T()> read, std::function<void(T)> write, Sizes sizes) {
    auto* control = new QuickPropertiesChoiceControl(sizes.groupSpacing);
    QuickPropertiesChipRow* row = control->addGroup(title, sizes.groupSpacing);
    // Each chip gets its own copies of the functions and of its value, so the caller's option list
    // may be a local that ends once the row is built. A current value that equals none of the
    // options leaves the row without a selected chip.
    for (const Option<T>& option : options)
        row->add(
            QString::fromLatin1(option.symbol), option.tooltip, sizes.buttonWidth,
            [read, v = option.value] { return read() == v; }, [write, v = option.value] { write(v); });
    return control;
}

// The binding is copied into the closure, so the closure does not depend on the caller's object
// staying alive.
template <typename T> std::function<T()> reader(const AnnotateQuickBinding<T>& b) {
    return [b] { return b.value(); };
}
template <typename T> std::function<void(T)> writer(const AnnotateQuickBinding<T>& b) {
    return [b](T v) { b.setValue(v); };
}

} // namespace

QuickPropertiesChoiceControl* textPresentation(std::function<TextPresentation()> selected,
                                               std::function<void(TextPresentation)> onSelect, Sizes sizes) {
    // The four tooltips are fixed English texts; the tag presentation is not offered.
    const QList<Option<TextPresentation>> options{
        {TextPresentation::plain, "textformat", QStringLiteral("Transparent text")},
        {TextPresentation::outline, "textformat.characters", QStringLiteral("Outlined text")},
        {TextPresentation::label, "rectangle.fill", QStringLiteral("Text label")},
        {TextPresentation::callout, "text.bubble.fill", QStringLiteral("Callout label")},
    };
    return singleRow<TextPresentation>(L10n::AnnotateUI::textStyle(), options, std::move(selected),
                                       std::move(onSelect), sizes);
}

// One chip acts as a switch: a click writes the opposite of the value read at that moment, so it
// also flips correctly after the setting was changed elsewhere.
QuickPropertiesChoiceControl* textSnap(const AnnotateQuickBinding<bool>& isEnabled, Sizes sizes) {
    auto* control = new QuickPropertiesChoiceControl(sizes.groupSpacing);
    QuickPropertiesChipRow* row = control->addGroup(L10n::AnnotateUI::textSnap(), sizes.groupSpacing);
    QuickPropertiesChip* chip = row->add(
        QStringLiteral("magnet"), L10n::AnnotateUI::highlighterTextSnappingDescription(), sizes.buttonWidth,
        [isEnabled] { return isEnabled.value(); }, [isEnabled] { isEnabled.setValue(!isEnabled.value()); });
    chip->setAccessibleName(L10n::AnnotateUI::highlighterTextSnapping());
    // The accessible name stays the same, and the state is told by the description. That text does
    // not follow the binding by itself, so it is rewritten at each refresh.
    control->addRefresher([chip, isEnabled] {
        chip->setAccessibleDescription(isEnabled.value() ? L10n::Common::on() : L10n::Common::off());
    });
    control->refresh();
    return control;
}

QuickPropertiesChoiceControl* watermarkStyle(const AnnotateQuickBinding<WatermarkStyle>& selected,
                                             Sizes sizes) {
    const QList<Option<WatermarkStyle>> options{
        {WatermarkStyle::single, "text.aligncenter", L10n::AnnotateUI::watermarkSingle()},
        {WatermarkStyle::diagonal, "line.diagonal", L10n::AnnotateUI::watermarkDiagonal()},
        {WatermarkStyle::tiled, "square.grid.3x3", L10n::AnnotateUI::watermarkTiled()},
    };
    // The helpers unpack the binding into the two plain functions singleRow takes.
    return singleRow<WatermarkStyle>(L10n::Common::style(), options, reader(selected), writer(selected),
                                     sizes);
}

QuickPropertiesChoiceControl* blurType(const AnnotateQuickBinding<BlurType>& selected, Sizes sizes) {
    auto* control = new QuickPropertiesChoiceControl(sizes.groupSpacing);
    QuickPropertiesChipRow* row = control->addGroup(L10n::AnnotateUI::blurType(), sizes.groupSpacing);
    // The chips come from the enum's own list of cases, so a new blur type appears here without a
    // change, provided icon and displayName cover it.
    for (BlurType type : allCases<BlurType>())
        row->add(
            icon(type), displayName(type), sizes.buttonWidth,
            [selected, type] { return selected.value() == type; },
            [selected, type] { selected.setValue(type); });
    return control;
}

// This chip starts an action and holds no choice, which is why its selected test returns false
// every time. Progress is shown through its symbol, tint and tooltip instead.
QuickPropertiesChoiceControl* autoRedact(AnnotateState& state, Sizes sizes) {
    auto* control = new QuickPropertiesChoiceControl(sizes.groupSpacing);
    QuickPropertiesChipRow* row = control->addGroup(L10n::AnnotateUI::autoRedact(), sizes.groupSpacing);
    // The state is held weakly because the closures live as long as the chip and may outlast it.
    // Once it is gone, a click does nothing and the refresher leaves the chip as it was.
    QPointer<AnnotateState> s(&state);
    QuickPropertiesChip* chip = row->add(
        QStringLiteral("shield.lefthalf.filled"), L10n::AnnotateUI::autoRedactSensitiveData(),
        sizes.buttonWidth, [] { return false; },
        [s] {
            if (s)
                s->autoRedactSensitiveData();
        });
    control->addRefresher([chip, s] {
        if (!s)
            return;
        const bool scanning = s->imageTasks().isSensitiveRedactionScanning();
        chip->setSymbol(scanning ? QStringLiteral("hourglass") : QStringLiteral("shield.lefthalf.filled"));
        chip->setNeutral(scanning ? std::optional(PlatformColors::accent()) : std::nullopt);
        const QString tip = scanning ? L10n::AnnotateUI::autoRedactionScanning()
                                     : L10n::AnnotateUI::autoRedactSensitiveData();
        chip->setToolTip(tip);
        chip->setAccessibleName(tip);
        // All four conditions have to hold. A running scan disables the chip, so it cannot start a
        // second one, and an open image in mockup mode leaves it disabled even when no scan runs.
        chip->setEnabled(s->hasImage() && !scanning &&
                         s->viewport().editorMode() == AnnotateEditorMode::annotate &&
                         !s->isCropInteractionActive());
    });
    control->refresh();
    return control;
}

QuickPropertiesChoiceControl* lineStyle(const AnnotateQuickBinding<LineDashStyle>& selected, Sizes sizes) {
    const QList<std::pair<LineDashStyle, QString>> options{
        {LineDashStyle::solid, L10n::AnnotateUI::lineStyleSolid()},
        {LineDashStyle::dashed, L10n::AnnotateUI::lineStyleDashed()},
        {LineDashStyle::dotted, L10n::AnnotateUI::lineStyleDotted()},
    };
    auto* control = new QuickPropertiesChoiceControl(sizes.groupSpacing);
    QuickPropertiesChipRow* row = control->addGroup(L10n::AnnotateUI::lineStyle(), sizes.groupSpacing);
    for (const auto& [style, tooltip] : options) {
        QuickPropertiesChip* chip = row->add(
            {}, tooltip, sizes.buttonWidth, [selected, style] { return selected.value() == style; },
            [selected, style] { selected.setValue(style); });
        // These chips are given an empty symbol and paint a sample of the line instead. The
        // sample's origin lies 8 left of and 6 above the centre: in bounds of 30 by 26 starting at
        // (0, 0) it is (7, 7).
        chip->setLabelPainter([style](QPainter& p, const QRectF& bounds, const QColor& tint) {
            LineStyleIcon::paint(p, style, bounds.center() - QPointF(8, 6), tint);
        });
    }
    return control;
}

// The text names the direction in force now, not the one a click would lead to.
QString bendTooltip(ArrowBendDirection direction) {
    return L10n::AnnotateUI::flipArrowBend() + QStringLiteral(": ") +
           (direction == ArrowBendDirection::primary ? L10n::AnnotateUI::arrowBendNormal()
                                                     : L10n::AnnotateUI::arrowBendReversed());
}

// Adds the groups in a fixed order: style, display, start head, end head. The refresher at the end
// relies on that order to hide the last two.
QuickPropertiesChoiceControl* arrowStyle(const ArrowBindings& b, Sizes sizes) {
    auto* control = new QuickPropertiesChoiceControl(sizes.groupSpacing);
    // Capturing by reference is enough here, as this helper runs only while the control is being
    // built. The closures it gives to the chips live on, so they copy the binding and the value.
    const auto addChips = [&](QuickPropertiesChipRow* row, const auto& options, const auto& binding) {
        for (const auto& option : options)
            row->add(
                QString::fromLatin1(option.symbol), option.tooltip, sizes.buttonWidth,
                [binding, v = option.value] { return binding.value() == v; },
                [binding, v = option.value] { binding.setValue(v); });
    };

    QuickPropertiesChipRow* style = control->addGroup(L10n::Common::style(), sizes.groupSpacing);
    addChips(style,
             QList<Option<ArrowStyle>>{
                 {ArrowStyle::straight, "arrow.up.right", L10n::AnnotateUI::straight()},
                 {ArrowStyle::curvedRight, "arrowshape.turn.up.right", L10n::AnnotateUI::curvedRight()},
                 {ArrowStyle::curvedLeft, "arrowshape.turn.up.left", L10n::AnnotateUI::curvedLeft()},
             },
             b.style);
    // The divider sits in a wrapper with a margin of 1 on either side, so hiding the wrapper
    // removes the line and its margins together.
    auto* bendRule = new QWidget;
    auto* bendRuleLayout = new QHBoxLayout(bendRule);
    bendRuleLayout->setContentsMargins(1, 0, 1, 0);
    bendRuleLayout->addWidget(new QuickPropertiesDivider(18));
    style->addWidget(bendRule);
    const auto bend = b.bendDirection;
    // Shown as selected while the bend is the alternate one. A click swaps the two directions:
    // primary becomes alternate, and anything else becomes primary.
    QuickPropertiesChip* bendChip = style->add(
        QStringLiteral("arrow.uturn.right"), bendTooltip(ArrowBendDirection::primary), sizes.buttonWidth,
        [bend] { return bend.value() == ArrowBendDirection::alternate; },
        [bend] {
            bend.setValue(bend.value() == ArrowBendDirection::primary ? ArrowBendDirection::alternate
                                                                      : ArrowBendDirection::primary);
        });
    bendChip->setAccessibleName(L10n::AnnotateUI::flipArrowBend());

    control->addRule(22, 2);
    addChips(
        control->addGroup(L10n::Common::display(), sizes.groupSpacing),
        QList<Option<ArrowType>>{
            {ArrowType::classic, "arrow.up.right", L10n::AnnotateUI::arrowTypeClassic()},
            {ArrowType::tapered, "arrowshape.turn.up.right", L10n::AnnotateUI::arrowTypeTapered()},
            {ArrowType::outlined, "arrowshape.turn.up.right.fill", L10n::AnnotateUI::arrowTypeOutlined()},
        },
        b.type);

    // Kept for the refresher, since the rule has to vanish with the endpoint groups; otherwise it
    // would be left standing with nothing after it.
    QWidget* endpointRule = control->addRule(22, 2);
    const QList<Option<ArrowEndpointStyle>> heads{
        {ArrowEndpointStyle::none, "minus", L10n::AnnotateUI::arrowHeadNone()},
        {ArrowEndpointStyle::arrow, "arrowtriangle.right.fill", L10n::AnnotateUI::arrowHeadArrow()},
        {ArrowEndpointStyle::circle, "circle.fill", L10n::AnnotateUI::arrowHeadCircle()},
    };
    addChips(control->addGroup(L10n::AnnotateUI::arrowStartHead(), sizes.groupSpacing), heads, b.startHead);
    addChips(control->addGroup(L10n::AnnotateUI::arrowEndHead(), sizes.groupSpacing), heads, b.endHead);
    // Groups 0 and 1 are style and display, so mid(2) gives the two head groups. A group added
    // ahead of them would need a higher index here.
    QList<QuickPropertiesGroup*> endpointGroups = control->groups().mid(2);

    // Since b is a reference, capturing by value copies the whole set of bindings, and the
    // refresher can run after the caller's set is gone.
    control->addRefresher([=] {
        const bool bendable = b.showsBendDirection();
        bendRule->setVisible(bendable);
        bendChip->setVisible(bendable);
        const ArrowBendDirection direction = bend.value();
        bendChip->setSymbol(direction == ArrowBendDirection::primary ? QStringLiteral("arrow.uturn.right")
                                                                     : QStringLiteral("arrow.uturn.left"));
        bendChip->setToolTip(bendTooltip(direction));
        // Rule and groups follow one answer, so they appear and disappear together.
        const bool endpoints = b.showsEndpoints();
        endpointRule->setVisible(endpoints);
        for (QuickPropertiesGroup* g : endpointGroups)
            g->setVisible(endpoints);
    });
    control->refresh();
    return control;
}

} // namespace QuickPropertiesChoices
