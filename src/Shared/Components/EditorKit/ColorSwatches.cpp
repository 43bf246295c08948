/*
 * Paints colour swatches and runs the control that picks a custom colour. The painting functions
 * draw on any painter, and the sample widgets and buttons call them with sizes derived from an
 * optional side length: a given side fixes the widget, none leaves its size to the layout. The
 * custom control edits through two bindings, the selected colour and the draft. Opening its
 * popover remembers the selection and previews the draft, and then applying keeps the draft, while
 * cancelling or hiding the popover restores the remembered colour.
 */
#include "ColorSwatches.h"

#include "CustomColorPickerPanel.h"
#include "EditorPopover.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "Shared/Styles/ColorSwatchStyle.h"
#include "Shared/Styles/DesignTokens.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace ColorSwatchPainting {

namespace {

QRectF centredSquare(const QRectF& rect, double side) {
    return {rect.center().x() - side / 2, rect.center().y() - side / 2, side, side};
}

} // namespace

// Draws in the largest centred square of the rectangle: 40 by 24 gives a disc of 24 starting 8
// from the left. A clear colour gets no disc but the slash marker, and with outlinesClear a
// further thin ring.
void paintCircle(QPainter& p, const QRectF& rect, const QColor& color, bool isSelected, double markerSize,
                 bool outlinesClear) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette palette = QGuiApplication::palette();
    const QColor secondary = PlatformColors::secondary(palette);
    const bool clear = ColorPaletteStore::isClear(color);
    const double side = std::min(rect.width(), rect.height());
    const QRectF disc = centredSquare(rect, side);
    p.setPen(Qt::NoPen);
    if (!clear) {
        p.setBrush(color);
        p.drawEllipse(disc);
    }
    // The ring sits inside the disc's edge.
    const double ring = isSelected ? Size::strokeSelected : Size::strokeDefault;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(isSelected ? SidebarColors::borderSelected(palette) : withOpacity(secondary, 0.35), ring));
    // The pen straddles its path, so moving the path in by half the ring's width keeps the ring
    // from spilling over the disc.
    p.drawEllipse(disc.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    if (clear) {
        if (outlinesClear) {
            p.setPen(QPen(withOpacity(secondary, 0.35), 1));
            p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        paintClearMarker(p, rect, markerSize);
    }
    p.restore();
}

void paintClearMarker(QPainter& p, const QRectF& rect, double markerSize) {
    // "slash.circle": a ring crossed from its top-right to its bottom-left.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double markerSide = SymbolImage::sideForFontSize(markerSize) * 0.8;
    const QRectF marker = centredSquare(rect, markerSide);
    // One point up to a marker size of 9, then growing with it: size 18 gives a line of 2.
    const double line = std::max(1.0, markerSize / 9);
    p.setPen(QPen(PlatformColors::secondary(QGuiApplication::palette()), line, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(marker.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    // On the diagonal the circle lies about 0.15 of the side in from the square's corner, so an
    // inset of 0.22 ends the slash just short of the ring.
    const double inset = markerSide * 0.22;
    p.drawLine(QPointF(marker.right() - inset, marker.top() + inset),
               QPointF(marker.left() + inset, marker.bottom() - inset));
    p.restore();
}

void paintAdd(QPainter& p, const QRectF& rect, double plusSize, double ringOpacity) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette palette = QGuiApplication::palette();
    const QRectF disc =
        centredSquare(rect, std::min(rect.width(), rect.height())).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(SidebarColors::itemDefault(palette), 0.55));
    p.drawEllipse(disc);
    QPen dashed(withOpacity(PlatformColors::secondary(palette), ringOpacity), Size::strokeDefault);
    // Dash lengths count in pen widths: three on, two off.
    dashed.setDashPattern({3, 2});
    p.setPen(dashed);
    // Without this the second ellipse would be filled with the dashed pass as well, and the
    // translucent fill would darken.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc);
    const double side = SymbolImage::sideForFontSize(plusSize);
    SymbolImage::paint(p, centredSquare(rect, side), u"plus", PlatformColors::secondary(palette));
    p.restore();
}

// The backing goes down first because the disc above it is slightly see-through. For a disc 10
// wide the cross runs from 3.2 to 6.8 with a line of 1.25; up to a width of 9.6 the line stays at
// 1.2.
void paintDeleteBadge(QPainter& p, const QRectF& rect, double backingSide) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette palette = QGuiApplication::palette();
    p.setPen(Qt::NoPen);
    p.setBrush(SidebarColors::itemDefault(palette));
    p.drawEllipse(centredSquare(rect, backingSide));
    const QRectF disc = centredSquare(rect, std::min(rect.width(), rect.height()));
    p.setBrush(withOpacity(PlatformColors::secondary(palette), 0.9));
    p.drawEllipse(disc);
    p.setPen(QPen(Qt::white, std::max(1.2, disc.width() / 8), Qt::SolidLine, Qt::RoundCap));
    const QRectF cross =
        disc.adjusted(disc.width() * 0.32, disc.height() * 0.32, -disc.width() * 0.32, -disc.height() * 0.32);
    p.drawLine(cross.topLeft(), cross.bottomRight());
    p.drawLine(cross.topRight(), cross.bottomLeft());
    p.restore();
}

} // namespace ColorSwatchPainting

namespace {

// The badge that deletes; its click never reaches the swatch under it.
class DeleteBadge final : public QAbstractButton {
public:
    DeleteBadge(double crossSize, double backingSize, QWidget* parent)
        : QAbstractButton(parent), m_backing(backingSize) {
        // The widget must hold both circles whole: a cross size of 11.52 and a backing of 10.08
        // give a side of 12. The disc then fills the widget, while the backing keeps its exact
        // size.
        const int side = int(std::ceil(std::max(crossSize, backingSize)));
        setFixedSize(side, side);
        setToolTip(L10n::Common::deleteAction());
        setAccessibleName(L10n::Common::deleteAction());
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ColorSwatchPainting::paintDeleteBadge(p, rect(), m_backing);
    }

private:
    double m_backing;
};

// How far the badge overhangs the swatch's top-trailing corner.
constexpr int kBadgeOverhang = 4;

QSize squareHint(std::optional<double> size) {
    const int side = int(std::ceil(size.value_or(24)));
    return {side, side};
}

// A given size is rounded up to whole points and fixed, so 22.5 becomes 23. Without one the layout
// decides, told that the height depends on the width.
void setUpSample(QWidget& sample, std::optional<double> size) {
    if (size) {
        sample.setFixedSize(squareHint(size));
        return;
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    sample.setSizePolicy(policy);
}

// The largest centred square of a rectangle.
QRectF square(const QRectF& r) {
    const double side = std::min(r.width(), r.height());
    return {r.center().x() - side / 2, r.center().y() - side / 2, side, side};
}

} // namespace

// ---- Samples ----

ColorSample::ColorSample(std::optional<double> size, QWidget* parent) : QWidget(parent), m_size(size) {
    setUpSample(*this, size);
}

QSize ColorSample::sizeHint() const {
    return squareHint(m_size);
}

ColorSwatchCircle::ColorSwatchCircle(QColor color, bool isSelected, std::optional<double> size,
                                     QWidget* parent)
    : ColorSample(size, parent), m_color(color), m_isSelected(isSelected) {
    // Only a swatch without a size takes the shared style, which clips and outlines it; a sized
    // one draws its own ring in paintCircle().
    if (!size)
        colorSwatchStyle(this, isSelected);
}

void ColorSwatchCircle::set(QColor color, bool isSelected) {
    m_color = color;
    m_isSelected = isSelected;
    // The style holds the selection state too, so it has to be set again with each change.
    if (!size())
        colorSwatchStyle(this, isSelected);
    update();
}

void ColorSwatchCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (size()) {
        ColorSwatchPainting::paintCircle(p, rect(), m_color, m_isSelected,
                                         ColorSwatchButton::clearMarkerSize(size()));
        return;
    }
    // The swatch look clips this to a circle and draws the outline.
    const QRectF area = square(rect());
    if (!ColorPaletteStore::isClear(m_color))
        p.fillRect(area, m_color);
    else
        ColorSwatchPainting::paintClearMarker(p, area, 8);
}

void AddColorSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ColorSwatchPainting::paintAdd(p, square(rect()), ColorSwatchButton::plusSize(size()));
}

// ---- Swatch button ----

double ColorSwatchButton::deleteCrossSize(std::optional<double> size) {
    // This and the three sizes below scale with the swatch down to a floor that keeps them
    // legible: 24 gives a cross of 11.52, while 20 would give 9.6 and is raised to 10. Without a
    // size the floor itself is used.
    return size ? std::max(0.48 * *size, 10.0) : 10.0;
}
double ColorSwatchButton::deleteBackingSize(std::optional<double> size) {
    return size ? std::max(0.42 * *size, 9.0) : 9.0;
}
double ColorSwatchButton::plusSize(std::optional<double> size) {
    return size ? std::max(0.48 * *size, 9.0) : 9.0;
}
double ColorSwatchButton::clearMarkerSize(std::optional<double> size) {
    return size ? std::max(0.46 * *size, 8.0) : 8.0;
}

ColorSwatchButton::ColorSwatchButton(QColor color, bool isSelected, std::optional<double> size,
                                     std::function<void()> onDelete, std::function<void()> action,
                                     QWidget* parent)
    : QAbstractButton(parent), m_size(size), m_swatch(new ColorSwatchCircle(color, isSelected, size, this)) {
    setCursor(Qt::PointingHandCursor);
    setUpSample(*this, size);
    // Empty callbacks are not connected, since calling an empty std::function throws.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    if (onDelete) {
        m_delete = new DeleteBadge(deleteCrossSize(size), deleteBackingSize(size), this);
        connect(m_delete, &QAbstractButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });
    }
}

QSize ColorSwatchButton::sizeHint() const {
    return squareHint(m_size);
}

// In a 28 by 28 button with a badge the swatch is 24 wide and sits at (0, 4), so the badge in the
// top-right corner stands out 4 points above and beside it. Without a badge the swatch takes the
// full square.
void ColorSwatchButton::resizeEvent(QResizeEvent*) {
    // The badge overhangs the swatch; the swatch gives it room inside the button's frame.
    const int overhang = m_delete ? kBadgeOverhang : 0;
    const int side = std::min(width(), height()) - overhang;
    m_swatch->setGeometry((width() - overhang - side) / 2, overhang + (height() - overhang - side) / 2, side,
                          side);
    if (m_delete) {
        m_delete->move(width() - m_delete->width(), 0);
        // The badge overlaps the swatch and has to lie above it to be seen and clicked.
        m_delete->raise();
    }
}

// ---- Custom colour control ----

CustomColorPickerControl::CustomColorPickerControl(Binding<QColor> selectedColor, Binding<QColor> draftColor,
                                                   std::optional<double> swatchSize,
                                                   ColorPaletteStore& paletteStore, QWidget* parent)
    : QAbstractButton(parent), m_selectedColor(std::move(selectedColor)), m_draftColor(std::move(draftColor)),
      m_swatchSize(swatchSize), m_store(paletteStore),
      m_draftFace(new ColorSwatchCircle(m_draftColor(), true, swatchSize, this)),
      m_addFace(new AddColorSwatch(swatchSize, this)) {
    setToolTip(L10n::Common::custom());
    setAccessibleName(L10n::Common::custom());
    setCursor(Qt::PointingHandCursor);
    setUpSample(*this, swatchSize);
    updateLabel();
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (showsPicker())
            cancelCustomColorDraft();
        else
            beginCustomColorDraft();
    });
}

CustomColorPickerControl::~CustomColorPickerControl() {
    // Deleting the popover can hide it, and that would call back into a control already being
    // destroyed. The QPointer in onHidden is no help at this point, as it is cleared only later in
    // the base destructors, so the callback is removed first.
    if (m_popover) {
        m_popover->disconnect();
        static_cast<EditorPopover*>(m_popover.data())->onHidden = nullptr;
        delete m_popover;
    }
}

QSize CustomColorPickerControl::sizeHint() const {
    return squareHint(m_swatchSize);
}

// Null while no popover is open.
CustomColorPickerPanel* CustomColorPickerControl::panel() const {
    return m_popover ? m_popover->findChild<CustomColorPickerPanel*>() : nullptr;
}

void CustomColorPickerControl::showEvent(QShowEvent* e) {
    QAbstractButton::showEvent(e);
    // The selection may have changed while the control was hidden.
    syncDraftColor(m_selectedColor());
}

void CustomColorPickerControl::selectedColorChanged() {
    // The draft is brought up to date first, because updateLabel() paints the draft face from it.
    syncDraftColor(m_selectedColor());
    updateLabel();
}

// A clear selection leaves the draft as it was: after red and then clear, the draft is still red
// and gives the picker a colour to start from.
void CustomColorPickerControl::syncDraftColor(const QColor& color) {
    if (!ColorPaletteStore::isClear(color))
        m_draftColor(color);
}

void CustomColorPickerControl::beginCustomColorDraft() {
    // Taken before the preview below overwrites the selection. With a clear selection and a red
    // draft, clear is remembered and red becomes the selection, so that cancelling can bring clear
    // back.
    m_originalSelectedColor = m_selectedColor();
    syncDraftColor(m_selectedColor());
    m_selectedColor(m_draftColor());

    auto* popover = new EditorPopover(*this, EditorPopover::Edge::bottom);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(10, 10, 10, 10);
    popover->setFixedWidth(196);
    // The panel writes both colours; the control's own sync follows from the host's change.
    Binding<QColor> selected{m_selectedColor.get, [this](QColor c) {
                                 m_selectedColor(c);
                                 selectedColorChanged();
                             }};
    layout->addWidget(new CustomColorPickerPanel(
        selected, m_draftColor, [this] { cancelCustomColorDraft(); }, [this] { applyCustomColorDraft(); },
        popover));
    // Hiding the popover by any route other than Apply counts as cancelling. The popover may
    // outlive the control, hence the guarded pointer.
    popover->onHidden = [self = QPointer(this)] {
        if (self)
            self->cancelCustomColorDraftIfNeeded();
    };
    m_popover = popover;
    popover->present();
    updateLabel();
}

void CustomColorPickerControl::closePopover() {
    if (QWidget* popover = m_popover) {
        // Cleared before close(), because closing can run onHidden and come back here; the nested
        // call then finds no popover and only refreshes the label.
        m_popover = nullptr;
        popover->close();
    }
    updateLabel();
}

// With blue remembered and green as the draft, both bindings go back to blue. The remembered
// colour is dropped before closing, so the hide that follows finds nothing left to restore. A
// second call only closes.
void CustomColorPickerControl::cancelCustomColorDraft() {
    if (const auto original = m_originalSelectedColor) {
        m_selectedColor(*original);
        m_draftColor(*original);
        m_originalSelectedColor.reset();
    }
    closePopover();
}

void CustomColorPickerControl::cancelCustomColorDraftIfNeeded() {
    // After an apply or a cancel there is no remembered colour, and the hide must not touch the
    // selection again.
    if (m_originalSelectedColor)
        cancelCustomColorDraft();
    else
        closePopover();
}

void CustomColorPickerControl::applyCustomColorDraft() {
    const QColor draft = m_draftColor();
    // A clear draft cannot be applied: the popover stays open and the remembered colour is kept.
    if (ColorPaletteStore::isClear(draft))
        return;
    m_store.addColor(draft);
    m_selectedColor(draft);
    // Must come before closePopover(): with the colour still remembered, the hide callback would
    // cancel and undo the selection just made.
    m_originalSelectedColor.reset();
    closePopover();
}

// Shows exactly one face, the draft while the picker is up and the plus otherwise, so it has to
// run after each opening or closing.
void CustomColorPickerControl::updateLabel() {
    m_draftFace->set(m_draftColor(), true);
    m_draftFace->setVisible(showsPicker());
    m_addFace->setVisible(!showsPicker());
}

void CustomColorPickerControl::resizeEvent(QResizeEvent*) {
    // Both faces are sized, the hidden one too, so switching between them needs no new layout.
    m_draftFace->setGeometry(rect());
    m_addFace->setGeometry(rect());
}
