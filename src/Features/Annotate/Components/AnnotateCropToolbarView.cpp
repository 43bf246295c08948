/*
 * Provides the crop toolbar: a button per aspect ratio, an orientation switch, and controls for
 * the grid, edge snapping and auto-crop. Ratio, orientation and grid clicks go straight to the
 * crop state, while snapping and auto-crop go through callbacks to the document. The state's
 * `changed` signal runs `refresh`, which sets the look of the buttons from the state, so the
 * toolbar keeps no choice of its own.
 */
#include "AnnotateCropToolbarView.h"

#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/EditorKit/BottomBarButton.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/ToolbarDivider.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>

// The symbol is looked up on the first call and kept for the life of the program, with a dashed
// square used when the magnet is not known.
const QString& CropToolbarSymbols::snapToEdges() {
    static const QString symbol =
        SymbolImage::isKnown(u"magnet") ? QStringLiteral("magnet") : QStringLiteral("square.dashed");
    return symbol;
}

// ---- CropRatioButton ----

CropRatioButton::CropRatioButton(CropAspectRatio ratio, QWidget* parent)
    : QAbstractButton(parent), m_ratio(ratio) {
    // Reachable with Tab, but a click does not take the keyboard focus away from where it was.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(displayName(ratio));
    setText(label());
}

// The label and its weight both depend on the choice, so the preferred width can change.
// `updateGeometry` makes the layout ask for it again, and the button's text is kept equal to what
// is painted.
void CropRatioButton::setChoice(bool isSelected, bool isPortrait) {
    m_isSelected = isSelected;
    m_isPortrait = isPortrait;
    setText(label());
    updateGeometry();
    update();
}

// Only the selected ratio shows the orientation in its name; the others keep their plain name
// whichever way the crop is turned.
QString CropRatioButton::label() const {
    return m_isSelected ? effectiveDisplayName(m_ratio, m_isPortrait) : displayName(m_ratio);
}

QFont CropRatioButton::labelFont() const {
    return Typography::systemFont(11, m_isSelected ? QFont::DemiBold : QFont::Normal);
}

// Measures with the same font that is painted, so the bolder selected label fits. The margins are
// 8 on each side and 4 above and below: a label 30 wide asks for 46.
QSize CropRatioButton::sizeHint() const {
    const QFontMetrics metrics(labelFont());
    return {metrics.horizontalAdvance(label()) + 16, metrics.height() + 8};
}

void CropRatioButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = PlatformColors::accent(palette());
    const QColor primary = PlatformColors::primary(palette());
    // Selection wins over hovering, so a selected button looks the same under the pointer.
    const QColor fill = m_isSelected   ? withOpacity(accent, 0.2)
                        : m_isHovering ? withOpacity(primary, 0.1)
                                       : QColor(Qt::transparent);
    if (fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    p.setFont(labelFont());
    p.setPen(m_isSelected ? accent : primary);
    p.drawText(rect(), Qt::AlignCenter, label());
}

void CropRatioButton::enterEvent(QEnterEvent* event) {
    // Read by `paintEvent` to choose the fill, hence the repaint here and on leaving.
    m_isHovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CropRatioButton::leaveEvent(QEvent* event) {
    m_isHovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- CropToolbarView ----

CropToolbarView::CropToolbarView(AnnotateState& state, QWidget* parent)
    : CropToolbarView(state.crop(),
                      {.setEdgeSnappingEnabled =
                           [document = QPointer<AnnotateState>(&state)](bool on) {
                               if (document)
                                   document->setCropEdgeSnappingEnabled(on);
                           },
                       .autoCropToContent =
                           [document = QPointer<AnnotateState>(&state)] {
                               if (document)
                                   document->autoCropToContent();
                           }},
                      parent) {}

// The callbacks let the toolbar run on a crop state alone; both are called without a check, so
// both must be set.
CropToolbarView::CropToolbarView(AnnotateCropState& crop, DocumentRoads roads, QWidget* parent)
    : QWidget(parent), m_crop(&crop), m_roads(std::move(roads)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    auto* picker = new QHBoxLayout;
    picker->setSpacing(4);
    AnnotateCropState* c = &crop;
    for (CropAspectRatio ratio : EnumCases<CropAspectRatio>::all) {
        auto* button = new CropRatioButton(ratio, this);
        connect(button, &QAbstractButton::clicked, this, [c, ratio] { c->applyCropAspectRatio(ratio); });
        // Keyed by ratio so that `refresh` can compare each button with the current one.
        m_ratios.insert(ratio, button);
        picker->addWidget(button);
    }
    m_orientationDivider = new ToolbarDivider(this);
    picker->addWidget(m_orientationDivider);
    m_orientation = iconButton(L10n::AnnotateUI::toggleCropOrientation());
    connect(m_orientation, &QAbstractButton::clicked, this, [c] { c->toggleCropOrientation(); });
    picker->addWidget(m_orientation);
    row->addLayout(picker);
    row->addWidget(new ToolbarDivider(this));

    m_grid = iconButton(L10n::AnnotateUI::toggleRuleOfThirdsGrid());
    // Flips the value the state holds at the moment of the click, so a change made elsewhere is
    // respected.
    connect(m_grid, &QAbstractButton::clicked, this, [c] { c->setShowCropGrid(!c->showCropGrid()); });
    row->addWidget(m_grid);
    m_snap = iconButton(L10n::AnnotateUI::cropSnapToEdges() + QStringLiteral(" \u2014 ") +
                        L10n::AnnotateUI::cropSnapToEdgesHint());
    m_snap->setIcon(CropToolbarSymbols::snapToEdges());
    // The setter keeps the choice for later editors and announces nothing.
    connect(m_snap, &QAbstractButton::clicked, this, [this, c] {
        m_roads.setEdgeSnappingEnabled(!c->isCropEdgeSnappingEnabled());
        refresh();
    });
    row->addWidget(m_snap);
    m_autoCrop = iconButton(L10n::AnnotateUI::autoCropToContent());
    m_autoCrop->setIcon(QStringLiteral("arrow.up.left.and.arrow.down.right"));
    // Every press starts its own auto-crop; the document drops a result the user has moved past.
    connect(m_autoCrop, &QAbstractButton::clicked, this, [this] { m_roads.autoCropToContent(); });
    row->addWidget(m_autoCrop);

    // The first `refresh` follows once every button exists, because it touches nearly all of them.
    connect(&crop, &AnnotateCropState::changed, this, &CropToolbarView::refresh);
    refresh();
}

// Creates the button without a symbol; the caller or `refresh` sets one. The caller also has to
// add it to a layout.
BottomBarButton* CropToolbarView::iconButton(const QString& help) {
    auto* button = new BottomBarButton(QString(), help, this);
    return button;
}

void CropToolbarView::refresh() {
    if (!m_crop)
        return;
    const AnnotateCropState& c = *m_crop;
    // Every button is updated, not just the new choice, so the one chosen before loses its
    // highlight.
    for (auto it = m_ratios.cbegin(); it != m_ratios.cend(); ++it)
        it.value()->setChoice(c.cropAspectRatio() == it.key(), c.isCropPortraitOrientation());
    const bool orientable = hasOrientation(c.cropAspectRatio());
    // The divider goes with the switch, so a ratio without orientation leaves no stray line at the
    // end of the picker.
    m_orientationDivider->setVisible(orientable);
    m_orientation->setVisible(orientable);

    const QColor accent = PlatformColors::accent(palette());
    // On means accent symbol and a faint accent fill; off passes no colour and a transparent fill.
    const auto toggle = [&](BottomBarButton* button, bool on) {
        button->setSymbolColor(on ? std::optional(accent) : std::nullopt);
        button->setRestingFill(on ? withOpacity(accent, 0.2) : QColor(Qt::transparent));
    };
    m_orientation->setIcon(c.isCropPortraitOrientation() ? QStringLiteral("rectangle.portrait")
                                                         : QStringLiteral("rectangle"));
    // Orientation has no off state, so the button is lit whenever it is visible and its icon tells
    // portrait from landscape.
    toggle(m_orientation, true);
    m_grid->setIcon(c.showCropGrid() ? QStringLiteral("grid") : QStringLiteral("grid.circle"));
    toggle(m_grid, c.showCropGrid());
    toggle(m_snap, c.isCropEdgeSnappingEnabled());
}
