/*
 * Builds the controls of the quick-properties strip from a labelled group, chips, rules and a
 * stepped slider. State stays with the caller: a control is given bindings or callbacks, reads
 * them in refresh() and reports edits straight through them. Controls that hold their own content
 * refresh once at the end of construction, so the callbacks passed in must already be callable
 * then. Edits do not redraw the control by themselves; its readout or highlight follows at the
 * next refresh(). Qt parents own the widgets, and the lists of chips, rows and groups only point
 * at them.
 */
#include "QuickPropertiesControls.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Extensions/SteppedBinding.h"
#include "Shared/Localization/Texts/Annotate.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

namespace {

// The side columns' slider, heard by its value; the wheel moves it as a plain slider does, since the
// bar does not scroll.
class QuickSlider final : public SidebarSlider {
public:
    using SidebarSlider::SidebarSlider;

protected:
    void wheelEvent(QWheelEvent* event) override {
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): past the side columns' rule, on purpose
        QSlider::wheelEvent(event);
    }
};

// Installs the layout on the owner, which must not have one yet, and the owner then owns it.
// Fractional spacing is rounded, as Qt layouts take whole pixels.
QHBoxLayout* rowLayout(QWidget* owner, double spacing) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(std::lround(spacing)));
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return row;
}

// The pixmap is drawn once, in the colour and pixel ratio of this moment. The "symbol" property
// keeps the name beside it, since a pixmap cannot tell which symbol it shows; setTitleAndSymbol()
// compares against it.
QLabel* symbolLabel(const QString& symbol, double fontSize, QWidget* parent) {
    auto* label = new QLabel(parent);
    const double side = SymbolImage::sideForFontSize(fontSize);
    label->setPixmap(QPixmap::fromImage(
        SymbolImage::image(symbol, side, PlatformColors::secondary(), label->devicePixelRatioF())));
    label->setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
    label->setProperty("symbol", symbol);
    return label;
}

QLabel* secondaryLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(Typography::labelSmall());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SidebarColors::labelSecondary());
    label->setPalette(palette);
    return label;
}

// The readout's frame: its given width, or more where the longest readout of the range needs it.
// The font has no fixed-width digits here, so every digit is measured as the widest one.
int readoutWidth(const QLabel& label, const QuickPropertiesSliderControl::Configuration& c) {
    // The label must already have its final font, because the measurement is taken from it.
    const QFontMetricsF metrics(label.font());
    double widestDigit = 0;
    for (char d = '0'; d <= '9'; ++d)
        widestDigit = std::max(widestDigit, metrics.horizontalAdvance(QChar::fromLatin1(d)));
    double needed = 0;
    // Both ends are measured because the lower one can be the longer: a rotation from -45 to 45
    // reads "-45deg" and "45deg", and the minus sign decides. Values in between are assumed to
    // read no longer than the ends.
    for (double v : {c.lowerBound, c.upperBound}) {
        double width = 0;
        for (QChar ch : c.readout(v))
            width += ch.isDigit() ? widestDigit : metrics.horizontalAdvance(ch);
        needed = std::max(needed, width);
    }
    // Rounded up, so that a fraction of a pixel never cuts off the last character.
    return int(std::ceil(std::max(c.readoutWidth, needed)));
}

// Whole numbers as the readouts print them: halves away from zero.
long long nearestWhole(double value) {
    return std::llround(value);
}

} // namespace

// ---- Group ----

QuickPropertiesGroup::QuickPropertiesGroup(const QString& title, double spacing, QWidget* content,
                                           QWidget* parent)
    : QWidget(parent), m_title(secondaryLabel(this)), m_content(content) {
    auto* row = rowLayout(this, spacing);
    m_title->setText(title);
    // The label keeps the width of its text, and spare room goes to the content.
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(m_title);
    // Content is optional. When given, it is usually made without a parent, and the group takes
    // ownership here; without it the group is just its label and content() returns null.
    if (content) {
        content->setParent(this);
        row->addWidget(content);
    }
}

// ---- Chip ----

QuickPropertiesChip::QuickPropertiesChip(QString symbol, const QString& tooltip, double width, double height,
                                         QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)) {
    setFixedSize(int(std::lround(width)), int(std::lround(height)));
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    // Reached by Tab but not by a click, so clicking a chip does not take the keyboard from what
    // had it.
    setFocusPolicy(Qt::TabFocus);
}

void QuickPropertiesChip::setSymbol(QString symbol) {
    if (symbol == m_symbol)
        return;
    m_symbol = std::move(symbol);
    update();
}

// A painter replaces the symbol in paintEvent() and gets the same bounds and tint. Setting an
// empty one brings the symbol back.
void QuickPropertiesChip::setLabelPainter(LabelPainter painter) {
    m_labelPainter = std::move(painter);
    update();
}

void QuickPropertiesChip::setCurrent(bool current) {
    // Every refresh of a row calls this on each of its chips, so an unchanged state returns before
    // asking for a repaint.
    if (current == m_isCurrent)
        return;
    m_isCurrent = current;
    update();
}

void QuickPropertiesChip::setNeutral(std::optional<QColor> symbolColor) {
    // Nothing sets this back: a neutral chip stays neutral, and setCurrent() still records the
    // state but no longer changes how the chip looks. Without a colour the symbol takes the
    // secondary one.
    m_isNeutral = true;
    m_neutralSymbolColor = symbolColor;
    update();
}

QColor QuickPropertiesChip::symbolColor() const {
    if (m_isNeutral)
        return m_neutralSymbolColor.value_or(PlatformColors::secondary(palette()));
    return m_isCurrent ? PlatformColors::accent(palette()) : PlatformColors::secondary(palette());
}

void QuickPropertiesChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.4);
    const QColor accent = PlatformColors::accent(palette());
    const bool current = m_isCurrent && !m_isNeutral;
    // Inset by half a pixel so the 1-wide outline falls inside the widget: a chip 24 high is
    // outlined from 0.5 to 23.5, and the pen covers 0 to 24.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 7, 7);
    p.fillPath(shape, current ? withOpacity(accent, 0.16) : SidebarColors::itemDefault(palette()));
    p.setPen(QPen(
        current ? withOpacity(accent, 0.45) : withOpacity(PlatformColors::secondary(palette()), 0.14), 1));
    p.drawPath(shape);
    const double side = SymbolImage::sideForFontSize(12);
    const QRectF symbolRect(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    if (m_labelPainter)
        m_labelPainter(p, symbolRect, symbolColor());
    else
        SymbolImage::paint(p, symbolRect, m_symbol, symbolColor());
}

// ---- Chip row ----

QuickPropertiesChipRow::QuickPropertiesChipRow(QWidget* parent) : QWidget(parent) {
    rowLayout(this, 5);
}

QuickPropertiesChip* QuickPropertiesChipRow::add(const QString& symbol, const QString& tooltip, double width,
                                                 std::function<bool()> isCurrent,
                                                 std::function<void()> onClick) {
    auto* chip = new QuickPropertiesChip(symbol, tooltip, width, 24, this);
    layout()->addWidget(chip);
    // The callback is called without a test for being empty, so every chip needs one.
    connect(chip, &QAbstractButton::clicked, this, [onClick = std::move(onClick)] { onClick(); });
    // The two lists run in parallel: entry i of m_isCurrent answers for chip i, and refresh()
    // relies on it. Append to both or to neither.
    m_chips << chip;
    m_isCurrent << std::move(isCurrent);
    // Asked at once so the chip starts in the right state; whatever the callback reads must exist
    // by now.
    chip->setCurrent(m_isCurrent.last()());
    return chip;
}

void QuickPropertiesChipRow::addWidget(QWidget* widget) {
    // The widget joins the layout but not m_chips, so refresh() and chips() pass over it.
    widget->setParent(this);
    layout()->addWidget(widget);
}

void QuickPropertiesChipRow::refresh() {
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setCurrent(m_isCurrent[i]());
}

// ---- Divider ----

QuickPropertiesDivider::QuickPropertiesDivider(int height, QWidget* parent) : QWidget(parent) {
    setFixedSize(1, height);
}

void QuickPropertiesDivider::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PlatformColors::separator(palette()));
}

// ---- Sliders ----

QString QuickPropertiesReadout::wholePart(double value, const QString& unit) {
    // Cuts the fraction off instead of rounding, so 17.9 with "pt" reads "17pt".
    return QString::number(static_cast<long long>(std::trunc(value))) + unit;
}

QString QuickPropertiesReadout::nearest(double value, const QString& unit) {
    return QString::number(nearestWhole(value)) + unit;
}

QString QuickPropertiesReadout::percent(double value) {
    // Rounding matters here, since products such as 0.29 * 100 can land just below the whole
    // number; cutting off would show 28% instead of 29%.
    return nearest(value * 100, QStringLiteral("%"));
}

QuickPropertiesSliderControl::QuickPropertiesSliderControl(Configuration configuration,
                                                           const Binding<double>& value, double sliderWidth,
                                                           double groupSpacing,
                                                           const std::function<void(bool)>& onEditingChanged,
                                                           QWidget* parent)
    : QuickPropertiesGroup(configuration.title, groupSpacing, new QWidget, parent),
      m_configuration(std::move(configuration)),
      m_value(stepped(value, m_configuration.step, m_configuration.lowerBound, m_configuration.upperBound)) {
    // The base class has used configuration.title before the configuration was moved into the
    // member, and m_value is built from m_configuration. Both depend on the order of
    // initialisation, so m_configuration must stay declared ahead of m_value.
    QWidget* body = content();
    auto* row = rowLayout(body, 6);
    m_symbol = symbolLabel(m_configuration.symbol, 10, body);
    m_slider = new QuickSlider(m_configuration.title, body);
    m_slider->setAttribute(Qt::WA_MacSmallSize);
    // A click leaves the keyboard with the canvas.
    m_slider->setFocusPolicy(Qt::TabFocus);
    m_slider->setFixedWidth(int(std::lround(sliderWidth)));
    // Positions count steps from the lower bound: 0.05 to 0.65 by 0.01 gives 0 to 60, and -45 to
    // 45 by 1 gives 0 to 90. Rounding absorbs the floating-point error of the division, which
    // could otherwise lose the last step.
    m_slider->setRange(0, int(std::lround((m_configuration.upperBound - m_configuration.lowerBound) /
                                          m_configuration.step)));
    // Ten positions, so a page moves an opacity by 0.10 and a corner radius by 10.
    m_slider->setPageStep(10);
    // Heard as the value it stands for and its readout, not as its position.
    m_slider->setSpokenRange(m_configuration.lowerBound, m_configuration.upperBound, m_configuration.step);
    m_readout = secondaryLabel(body);
    // A fixed width keeps the slider and its neighbours from shifting as the text changes length.
    m_readout->setFixedWidth(readoutWidth(*m_readout, m_configuration));
    m_readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_symbol);
    row->addWidget(m_slider);
    row->addWidget(m_readout);
    // Turns a position back into a value: with a lower bound of 0.05 and a step of 0.01, position
    // 25 writes 0.30. Moves made by refresh() are skipped, or showing a value off the step would
    // overwrite it with the rounded one.
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        if (!m_isUpdating)
            write(m_configuration.lowerBound + position * m_configuration.step);
    });
    // Press and release bracket a drag with true and false. Wheel and keyboard changes write
    // values without either call.
    if (onEditingChanged) {
        connect(m_slider, &QSlider::sliderPressed, this, [onEditingChanged] { onEditingChanged(true); });
        connect(m_slider, &QSlider::sliderReleased, this, [onEditingChanged] { onEditingChanged(false); });
    }
    refresh();
}

void QuickPropertiesSliderControl::write(double sliderValue) {
    m_value(sliderValue);
}

void QuickPropertiesSliderControl::setTitleAndSymbol(const QString& title, const QString& symbol) {
    setTitle(title);
    m_slider->setAccessibleName(title);
    // The pixmap is redrawn only for a different symbol. Its size matches the one used in the
    // constructor, because the label's size was fixed there.
    if (m_symbol->property("symbol").toString() != symbol) {
        const double side = SymbolImage::sideForFontSize(10);
        m_symbol->setPixmap(QPixmap::fromImage(
            SymbolImage::image(symbol, side, PlatformColors::secondary(), devicePixelRatioF())));
        m_symbol->setProperty("symbol", symbol);
    }
}

void QuickPropertiesSliderControl::refresh() {
    // The binding is read once, so readout, spoken value and position all describe the same value.
    // The readout is set first because its text is passed on as the spoken one.
    const double value = m_value();
    m_readout->setText(m_configuration.readout(value));
    m_slider->setSpokenValue(std::isfinite(value) ? value : m_configuration.lowerBound, m_readout->text());
    // A value off the step (set elsewhere) stands at its nearest position without being written.
    const int position = std::isfinite(value)
                             ? int(std::lround((value - m_configuration.lowerBound) / m_configuration.step))
                             : 0;
    // During a drag a thumb already in place is left alone. If the binding holds another value,
    // the thumb is moved there even while pressed.
    if (m_slider->isSliderDown() && m_slider->sliderPosition() == position)
        return;
    // setValue() emits valueChanged before it returns, so the flag needs to cover only this call.
    m_isUpdating = true;
    m_slider->setValue(position);
    m_isUpdating = false;
}

namespace QuickPropertiesSliders {

using Config = QuickPropertiesSliderControl::Configuration;

// The readout ignores the number and shows displayText(). That is called while the control is
// being built, to measure the width, and again at each refresh, so the width is fixed by the text
// of the first moment.
Config strokeWidth(std::function<QString()> displayText) {
    return {L10n::Common::stroke(),
            QStringLiteral("line.diagonal"),
            1,
            20,
            1,
            28,
            [displayText = std::move(displayText)](double) { return displayText(); }};
}

Config textFontSize() {
    return {L10n::Common::size(), QStringLiteral("textformat.size"), 12, 72, 1, 34, [](double v) {
                return QuickPropertiesReadout::wholePart(v, QStringLiteral("pt"));
            }};
}

Config cornerRadius() {
    return {L10n::Common::corners(), QStringLiteral("roundedbottom.horizontal"), 0, 60, 1, 22, [](double v) {
                return QuickPropertiesReadout::wholePart(v, {});
            }};
}

Config watermarkOpacity() {
    return {
        L10n::AnnotateUI::watermarkOpacity(), QStringLiteral("circle.lefthalf.filled"), 0.05, 0.65, 0.01, 38,
        QuickPropertiesReadout::percent};
}

Config spotlightOpacity() {
    return {
        L10n::AnnotateUI::spotlightOpacity(), QStringLiteral("circle.lefthalf.filled"), 0.1, 0.9, 0.01, 38,
        QuickPropertiesReadout::percent};
}

// The lower bound is negative, so position 0 stands for -45 and position 45 for no rotation.
Config watermarkRotation() {
    return {L10n::Common::rotation(), QStringLiteral("rotate.right"), -45, 45, 1, 44, [](double v) {
                return QuickPropertiesReadout::nearest(v, QStringLiteral("deg"));
            }};
}

} // namespace QuickPropertiesSliders

// ---- Selection count ----

QuickSelectionInfoControl::QuickSelectionInfoControl(std::function<qsizetype()> count, double groupSpacing,
                                                     QWidget* parent)
    : QuickPropertiesGroup(L10n::Annotate::selectionTool(), groupSpacing, new QWidget, parent),
      m_countOf(std::move(count)) {
    QWidget* body = content();
    body->setFixedHeight(24);
    auto* row = rowLayout(body, 5);
    row->addWidget(symbolLabel(QStringLiteral("square.stack.3d.up"), 11, body));
    m_count = secondaryLabel(body);
    row->addWidget(m_count);
    refresh();
}

void QuickSelectionInfoControl::refresh() {
    m_count->setText(QString::number(m_countOf()));
}

// ---- Tool picker ----

QuickSelectionStyleControl::QuickSelectionStyleControl(
    const std::function<AnnotationToolType()>& selectedTool, const QList<AnnotationToolType>& tools,
    std::function<bool()> isEnabled, double width, double buttonWidth, double groupSpacing,
    const std::function<void(AnnotationToolType)>& action, QWidget* parent)
    : QuickPropertiesGroup(L10n::Common::style(), groupSpacing, new QuickPropertiesChipRow, parent),
      m_picker(static_cast<QuickPropertiesChipRow*>(content())), m_isEnabled(std::move(isEnabled)) {
    // Each chip's callbacks hold copies of selectedTool and action, so the references passed in
    // need not outlive the constructor. What they capture must.
    for (AnnotationToolType tool : tools) {
        QuickPropertiesChip* chip = m_picker->add(
            icon(tool), displayName(tool), buttonWidth,
            [selectedTool, tool] { return selectedTool() == tool; }, [action, tool] { action(tool); });
        // add() makes chips 24 high; these are raised to 26.
        chip->setFixedHeight(26);
    }
    // The frame is at least the given width and as wide as its buttons need.
    m_picker->setMinimumWidth(int(std::lround(width)));
    refresh();
}

void QuickSelectionStyleControl::refresh() {
    m_picker->refresh();
    // Asked once per refresh and applied to all chips alike. A disabled chip is dimmed and sends
    // no clicks, so the action cannot run.
    const bool enabled = m_isEnabled();
    for (QuickPropertiesChip* chip : m_picker->chips())
        chip->setEnabled(enabled);
}

// ---- Watermark text ----

QuickWatermarkTextControl::QuickWatermarkTextControl(Binding<QString> text, double groupSpacing,
                                                     QWidget* parent)
    : QuickPropertiesGroup(L10n::Common::text(), groupSpacing, new QLineEdit, parent),
      m_text(std::move(text)), m_field(static_cast<QLineEdit*>(content())) {
    m_field->setFrame(false);
    m_field->setFont(Typography::labelSmall());
    m_field->setFixedHeight(24);
    m_field->setTextMargins(8, 0, 8, 0);
    m_field->setAccessibleName(L10n::Common::text());
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The colours are written into the style sheet as text, so they stay as they were at
    // construction. HexArgb keeps the opacity, which the default colour name would drop.
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { border-radius: 7px; border: 1px solid %1; background: %2; }")
            .arg(withOpacity(PlatformColors::secondary(), 0.14).name(QColor::HexArgb),
                 SidebarColors::itemDefault().name(QColor::HexArgb)));
    // textEdited reports only the user's edits, not setText(), so refresh() cannot write back and
    // needs no flag like the slider's.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& t) { m_text(t); });
    refresh();
}

void QuickWatermarkTextControl::refresh() {
    const QString value = m_text();
    // While the user types, the field usually holds the value already. Setting it again would move
    // the cursor to the end and clear the selection and undo history.
    if (m_field->text() != value)
        m_field->setText(value);
}

// ---- Choosers ----

QuickPropertiesChoiceControl::QuickPropertiesChoiceControl(double spacing, QWidget* parent)
    : QWidget(parent) {
    rowLayout(this, spacing);
}

// Returns an empty row for the caller to fill with add(). The row is made without a parent and is
// adopted by its group.
QuickPropertiesChipRow* QuickPropertiesChoiceControl::addGroup(const QString& title, double groupSpacing) {
    auto* row = new QuickPropertiesChipRow;
    auto* group = new QuickPropertiesGroup(title, groupSpacing, row, this);
    layout()->addWidget(group);
    m_groups << group;
    m_rows << row;
    return row;
}

// The holder carries the inset on both sides, so an inset of 4 makes it 9 wide around the 1-wide
// rule. It is the holder that is returned: hiding it removes the gap along with the rule.
QWidget* QuickPropertiesChoiceControl::addRule(int height, int inset) {
    auto* holder = new QWidget(this);
    auto* row = rowLayout(holder, 0);
    row->setContentsMargins(inset, 0, inset, 0);
    row->addWidget(new QuickPropertiesDivider(height, holder));
    layout()->addWidget(holder);
    return holder;
}

// Chips come in the order the groups were added, and within a group in the order of its row.
QList<QuickPropertiesChip*> QuickPropertiesChoiceControl::chips() const {
    QList<QuickPropertiesChip*> all;
    for (auto* row : m_rows)
        all << row->chips();
    return all;
}

void QuickPropertiesChoiceControl::refresh() {
    for (auto* row : m_rows)
        row->refresh();
    // Run last, so a refresher sees chips whose current state is already up to date and can
    // override what the rows set.
    for (const auto& refresher : m_refreshers)
        refresher();
}
