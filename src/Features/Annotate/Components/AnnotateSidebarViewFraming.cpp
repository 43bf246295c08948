// The background, slider, ratio and alignment sections of the sidebar.
#include "AnnotateSidebarView.h"
#include "BlurredBackgroundEffectButton.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Components/EditorKit/AddWallpaperButton.h"
#include "Shared/Components/EditorKit/AspectRatioOptionButton.h"
#include "Shared/Components/EditorKit/CompactColorSwatchGrid.h"
#include "Shared/Components/EditorKit/CompactSliderRow.h"
#include "Shared/Components/EditorKit/CustomWallpaperButton.h"
#include "Shared/Components/EditorKit/GradientPresetButton.h"
#include "Shared/Components/EditorKit/SidebarDialogs.h"
#include "Shared/Components/EditorKit/SidebarGradientSection.h"
#include "Shared/Components/EditorKit/SidebarRatioSection.h"
#include "Shared/Components/EditorKit/SidebarSectionHeader.h"
#include "Shared/Components/EditorKit/SidebarTileGrid.h"
#include "Shared/Components/EditorKit/SidebarWallpaperSection.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/HistoryPanelPosition.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "Shared/Styles/DesignTokens.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

// Installs the layout on the section, which then owns it. Margins are zero, so the blurred,
// colour, slider and alignment sections that share this helper add no inset of their own and line
// up with each other.
QVBoxLayout* framingColumn(QWidget* section) {
    auto* c = new QVBoxLayout(section);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(int(Spacing::sm));
    return c;
}

// Where a cell puts the image, in the words the other position pickers use.
QString spokenPosition(ImageAlignment alignment) {
    switch (alignment) {
    case ImageAlignment::topLeft:
        return L10n::VideoEditor::topLeft();
    case ImageAlignment::top:
        return L10n::HistoryPanelPosition::topCenter();
    case ImageAlignment::topRight:
        return L10n::VideoEditor::topRight();
    case ImageAlignment::left:
        return L10n::PreferencesQuickAccess::left();
    case ImageAlignment::center:
        return L10n::VideoEditor::center();
    case ImageAlignment::right:
        return L10n::PreferencesQuickAccess::right();
    case ImageAlignment::bottomLeft:
        return L10n::VideoEditor::bottomLeft();
    case ImageAlignment::bottom:
        return L10n::HistoryPanelPosition::bottomCenter();
    case ImageAlignment::bottomRight:
        return L10n::VideoEditor::bottomRight();
    }
    // Reached only by a value outside the named positions. The switch has no default, so a
    // compiler that warns about unhandled enumerators can point out a new alignment that lacks
    // words here.
    return {};
}

// A 20-point alignment cell: accent when selected, faint otherwise.
class AlignmentCell final : public QAbstractButton {
public:
    // The accessible name is the same for every cell; the position is told by the description
    // alone. The hover attribute makes Qt repaint the cell when the pointer enters or leaves,
    // which the hover colour in paintEvent depends on.
    AlignmentCell(ImageAlignment alignment, QWidget* parent)
        : QAbstractButton(parent), m_alignment(alignment) {
        setFixedSize(20, 20);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(L10n::AnnotateUI::alignment());
        setAccessibleDescription(spokenPosition(alignment));
        setAttribute(Qt::WA_Hover);
    }
    ImageAlignment alignment() const { return m_alignment; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Checked is tested before hover, so the selected cell keeps its accent while the pointer
        // is over it.
        const QColor fill = isChecked()    ? PlatformColors::accent()
                            : underMouse() ? SidebarColors::itemHover()
                                           : withOpacity(PlatformColors::secondary(), 0.3);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), Size::radiusXs, Size::radiusXs);
    }
    // A click on the selected cell still runs the rule.
    void nextCheckState() override { setChecked(true); }

private:
    ImageAlignment m_alignment;
};

// Returns the base type so callers don't depend on the file-local class. The parent owns the cell.
QAbstractButton* makeAlignmentCell(ImageAlignment alignment, QWidget* parent) {
    return new AlignmentCell(alignment, parent);
}

} // namespace

// Gives a new background some visible margin. Only a padding of zero or less is raised: 0 becomes
// 24, while 10 stays 10. It uses m_state without a check, so callers must test it first.
void AnnotateSidebarView::bumpPaddingForBackground() {
    if (m_state->canvasEffects().canvasEffectsSnapshot().padding <= 0)
        m_state->canvasEffects().setPadding(24);
}

// ---- Gradients ----

QWidget* AnnotateSidebarView::buildGradientSection() {
    // Starts without a parent and goes to the caller to be placed. gradientButtons and
    // refreshGradients use the pointer unchecked, so this must run before either.
    m_gradientSection = new SidebarGradientSection;
    connect(m_gradientSection, &SidebarGradientSection::chosen, this, &AnnotateSidebarView::selectGradient);
    return m_gradientSection;
}

QList<GradientPresetButton*> AnnotateSidebarView::gradientButtons() const {
    return m_gradientSection->buttons();
}

// Writes to the document only and leaves the tiles alone; their selection comes back through
// refreshGradients once the snapshot holds the new style.
void AnnotateSidebarView::selectGradient(GradientPreset preset) {
    if (!m_state)
        return;
    bumpPaddingForBackground();
    m_state->canvasEffects().setBackgroundStyle(BackgroundStyle::Gradient{preset});
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Background gradient chosen"));
}

void AnnotateSidebarView::refreshGradients() {
    const auto* gradient = m_snapshot.backgroundStyle.as<BackgroundStyle::Gradient>();
    // A style other than a gradient passes nullopt, which leaves no gradient marked. The pointer
    // looks into m_snapshot, so the preset is copied out at once.
    m_gradientSection->setSelected(gradient ? std::optional(gradient->preset) : std::nullopt);
}

// ---- Wallpapers ----

QWidget* AnnotateSidebarView::buildWallpaperSection() {
    // The callbacks stand in the order choose, remove, add. They capture this, so the section must
    // not outlive the sidebar.
    m_wallpaperSection = new SidebarWallpaperSection(
        m_wallpapers,
        {[this](const QUrl& url) { selectWallpaper(url); },
         [this](const SystemWallpaperManager::WallpaperItem& item) { removeCustomWallpaper(item); },
         [this] { addWallpaper(); }});
    return m_wallpaperSection;
}

QList<DefaultWallpaperButton*> AnnotateSidebarView::wallpaperButtons() const {
    return m_wallpaperSection->wallpaperButtons();
}

AddWallpaperButton* AnnotateSidebarView::addWallpaperButton() const {
    return m_wallpaperSection->addButton();
}

QWidget* AnnotateSidebarView::wallpaperLoadingRow() const {
    return m_wallpaperSection->loadingRow();
}

void AnnotateSidebarView::refreshWallpaperSelection() {
    const auto* wallpaper = m_snapshot.backgroundStyle.as<BackgroundStyle::Wallpaper>();
    // Only a Wallpaper style marks a tile; with a gradient, a colour or a Blurred picture, nullopt
    // is passed.
    m_wallpaperSection->setSelectedURL(wallpaper ? std::optional(wallpaper->url) : std::nullopt);
}

// Serves both a tile click and addWallpaper, once a picked file has been imported. The document is
// checked here because the second path can arrive after it has gone.
void AnnotateSidebarView::selectWallpaper(const QUrl& url) {
    if (!m_state)
        return;
    bumpPaddingForBackground();
    m_state->canvasEffects().setBackgroundStyle(BackgroundStyle::Wallpaper{url});
}

void AnnotateSidebarView::removeCustomWallpaper(const SystemWallpaperManager::WallpaperItem& item) {
    // Copied before the removal, because item is a reference and the entry behind it may not
    // survive the call.
    const QUrl url = item.fullImageURL;
    // The wallpaper list belongs to the manager, not to the document, so the removal goes ahead
    // even when no document is left.
    m_wallpapers.removeCustomWallpaper(item);
    if (!m_state)
        return;
    const auto effects =
        m_state->canvasEffects().canvasEffectsSnapshot(); // a copy: the style below points into it
    const auto* wallpaper = effects.backgroundStyle.as<BackgroundStyle::Wallpaper>();
    // Only a document that shows the removed picture as its wallpaper is reset. If it shows
    // another one, the tile goes and the canvas stays as it is.
    if (wallpaper && wallpaper->url == url)
        m_state->canvasEffects().resetCanvasEffectsToNone();
}

// The dialog's answer comes through a callback, so nothing after the call may rely on a file
// having been chosen.
void AnnotateSidebarView::addWallpaper() {
    m_dialogs.chooseImageFile(window(),
                              EditorDoor::answer(this, this, [this](const std::optional<QUrl>& url) {
                                  // No URL means no file was picked; neither the wallpaper list
                                  // nor the document changes.
                                  if (!url)
                                      return;
                                  // An import that yields no item leaves the background alone. The
                                  // item's own URL is selected, not the picked path, so
                                  // removeCustomWallpaper can later match the document's wallpaper
                                  // against the same item.
                                  if (const auto item = m_wallpapers.addCustomWallpaper(*url))
                                      selectWallpaper(item->fullImageURL);
                              }));
}

// ---- Blurred ----

QWidget* AnnotateSidebarView::buildBlurredSection() {
    auto* section = new QWidget;
    auto* c = framingColumn(section);
    c->addWidget(new SidebarSectionHeader(L10n::AnnotateUI::blurredBackground(), section));
    m_blurredGrid = new SidebarTileGrid(6, GridConfig::gap, 0, section);
    // Makes one tile for each effect in the enum, so a new enumerator listed in all gets its tile
    // here. The lambda captures the effect by value because the loop variable changes.
    for (BlurredBackgroundEffect effect : EnumCases<BlurredBackgroundEffect>::all) {
        auto* tile = new BlurredBackgroundEffectButton(effect);
        connect(tile, &QAbstractButton::clicked, this, [this, effect] { selectBlurredEffect(effect); });
        m_blurredGrid->addTile(tile);
    }
    c->addWidget(m_blurredGrid);
    return section;
}

QList<BlurredBackgroundEffectButton*> AnnotateSidebarView::blurredButtons() const {
    QList<BlurredBackgroundEffectButton*> out;
    // The cast is unchecked: it holds because buildBlurredSection puts only
    // BlurredBackgroundEffectButton tiles into this grid. A tile of another type would break it.
    for (QWidget* t : m_blurredGrid->tiles())
        out << static_cast<BlurredBackgroundEffectButton*>(t);
    return out;
}

// Reads the live document, not m_snapshot. The stored effect alone isn't enough: while the blur is
// inactive, no effect counts as selected.
bool AnnotateSidebarView::isBlurredEffectSelected(BlurredBackgroundEffect effect) const {
    return m_state && m_state->canvasEffects().isBlurredBackgroundEffectActive() &&
           m_state->canvasEffects().canvasEffectsSnapshot().blurredBackgroundEffect == effect;
}

// Works as a toggle. Take a Blurred picture with padding 0: clicking an effect that isn't selected
// sets padding to 24, turns the style into a Wallpaper with the same URL, stores the effect and
// switches the blur on. Clicking it again while it is selected switches the blur off and keeps the
// 24.
void AnnotateSidebarView::selectBlurredEffect(BlurredBackgroundEffect effect) {
    if (!m_state)
        return;
    // Must be a copy: unblur takes a pointer into it and reads the URL while replacing the
    // document's own style.
    const BackgroundStyle style = m_state->canvasEffects().canvasEffectsSnapshot().backgroundStyle;
    if (!style.supportsBlurredBackgroundEffect())
        return;
    // Touching an effect turns a blurred picture into a wallpaper with the blur switch.
    const auto unblur = [&] {
        if (const auto* blurred = style.as<BackgroundStyle::Blurred>())
            m_state->canvasEffects().setBackgroundStyle(BackgroundStyle::Wallpaper{blurred->url});
    };
    if (isBlurredEffectSelected(effect)) {
        unblur();
        m_state->canvasEffects().setBlurredBackgroundEnabled(false);
        return;
    }
    bumpPaddingForBackground();
    unblur();
    // The effect is stored before the switch goes on; the other way round, the blur would briefly
    // be on with the previous effect.
    m_state->canvasEffects().setBlurredBackgroundEffect(effect);
    m_state->canvasEffects().setBlurredBackgroundEnabled(true);
}

// Asks for the image only from the cache. Without an image URL or a cached picture, the tiles get
// a null preview. It must run again when the picture arrives, since nothing here waits for it.
void AnnotateSidebarView::refreshBlurred() {
    if (!m_state)
        return;
    const BackgroundStyle style = m_state->canvasEffects().canvasEffectsSnapshot().backgroundStyle;
    QImage preview;
    if (const auto url = style.blurredEffectImageURL())
        if (const SharedImage image = m_state->canvasEffects().cachedBackgroundImage(*url))
            preview = *image;
    const bool enabled = style.supportsBlurredBackgroundEffect();
    for (BlurredBackgroundEffectButton* b : blurredButtons()) {
        b->set(style, preview, isBlurredEffectSelected(b->effect()));
        // Disabled under the same condition that makes selectBlurredEffect return early, so the
        // tiles offer no click that would be ignored.
        b->setEnabled(enabled);
    }
}

// ---- Colours ----

QWidget* AnnotateSidebarView::buildColorSection() {
    auto* section = new QWidget;
    auto* c = framingColumn(section);
    c->addWidget(new SidebarSectionHeader(L10n::Common::colors(), section));
    // The getter reports a colour only for a solid background, so any other style shows as no
    // selection. The setter ignores nullopt, so clearing the grid's value doesn't clear the
    // canvas. Padding isn't raised here, unlike for gradients and wallpapers.
    Binding<std::optional<QColor>> binding{
        [this]() -> std::optional<QColor> {
            if (!m_state)
                return std::nullopt;
            const BackgroundStyle style = m_state->canvasEffects().canvasEffectsSnapshot().backgroundStyle;
            if (const auto* solid = style.as<BackgroundStyle::SolidColor>())
                return solid->color;
            return std::nullopt;
        },
        [this](std::optional<QColor> colour) {
            if (colour && m_state)
                m_state->canvasEffects().setBackgroundStyle(BackgroundStyle::SolidColor{*colour});
        }};
    m_colorGrid = new CompactColorSwatchGrid(std::move(binding), m_paletteStore, section);
    c->addWidget(m_colorGrid);
    return section;
}

// ---- Sliders, ratio, alignment ----

QWidget* AnnotateSidebarView::buildSlidersSection() {
    auto* section = new QWidget;
    auto* c = framingColumn(section);
    using Field = double AnnotationCanvasEffects::*;
    // The setters live on the state's parts: called through std::invoke, which converts the state
    // (a part's member pointer cast to the state's own type fails the sanitizer's type check).
    using Write = std::function<void(AnnotateCanvasEffectsState&, double)>;
    using Preview = std::function<void(AnnotateCanvasEffectsState&, std::optional<double>)>;
    // A row reads its effect, writes it through the document's setter and previews while dragged.
    const auto row = [this, section](const QString& label, double maximum, Field field, const Write& write,
                                     const Preview& preview, const std::function<void()>& afterWrite = {}) {
        // The lambdas capture write, preview and afterWrite by copy, because the arguments are
        // temporaries that end with the call to row. The member pointer lets one reader serve all
        // three effects.
        return new CompactSliderRow(
            label, 0, maximum,
            [this, field] { return m_state ? m_state->canvasEffects().canvasEffectsSnapshot().*field : 0.0; },
            [this, write, afterWrite](double v) {
                if (!m_state)
                    return;
                // The write comes first because afterWrite looks at the document as it stands
                // afterwards. The check above also covers afterWrite, which uses m_state without
                // testing it.
                write(m_state->canvasEffects(), v);
                if (afterWrite)
                    afterWrite();
            },
            [this, preview](bool dragging, double v) {
                // While dragging, the value is only previewed; when dragging is false, nullopt
                // goes out to end the preview.
                if (m_state)
                    preview(m_state->canvasEffects(), dragging ? std::optional(v) : std::nullopt);
            },
            section);
    };
    m_paddingRow = row(
        L10n::Common::padding(), 300, &AnnotationCanvasEffects::padding,
        &AnnotateCanvasEffectsState::setPadding, &AnnotateCanvasEffectsState::setPreviewPadding, [this] {
            // Padding on a bare canvas needs something to show: white.
            const AnnotationCanvasEffects e = m_state->canvasEffects().canvasEffectsSnapshot();
            // Moving the slider to 10 on a bare canvas adds white. An existing background is kept,
            // and going back to 0 doesn't take the white away.
            if (e.padding > 0 && e.backgroundStyle.isNone())
                m_state->canvasEffects().setBackgroundStyle(BackgroundStyle::SolidColor{QColor(Qt::white)});
        });
    m_shadowRow = row(L10n::Common::shadow(), 1, &AnnotationCanvasEffects::shadowIntensity,
                      &AnnotateCanvasEffectsState::setShadowIntensity,
                      &AnnotateCanvasEffectsState::setPreviewShadowIntensity);
    m_cornersRow = row(L10n::Common::corners(), 60, &AnnotationCanvasEffects::cornerRadius,
                       &AnnotateCanvasEffectsState::setCanvasCornerRadius,
                       &AnnotateCanvasEffectsState::setPreviewCornerRadius);
    c->addWidget(m_paddingRow);
    c->addWidget(m_shadowRow);
    c->addWidget(m_cornersRow);
    return section;
}

// Choosing an orientation and choosing a ratio are separate writes, each leaving the other setting
// to the document. refreshFraming later hands both back to the section together.
QWidget* AnnotateSidebarView::buildRatioSection() {
    m_ratioSection = new SidebarRatioSection;
    connect(m_ratioSection, &SidebarRatioSection::orientationChosen, this, [this](AspectRatioOrientation o) {
        if (m_state)
            m_state->canvasEffects().setAspectRatioOrientation(o);
    });
    connect(m_ratioSection, &SidebarRatioSection::ratioChosen, this, [this](AspectRatioOption option) {
        if (m_state)
            m_state->canvasEffects().setAspectRatio(option);
    });
    return m_ratioSection;
}

int AnnotateSidebarView::requiredColumnWidth() const {
    const int tile = AspectRatioOptionButton::widestLabelWidth();
    const int columns = 3;
    const QMargins margins = m_column->contentsMargins();
    // Three tiles, the two gaps between them, the side margins and the scroll bar, which is
    // counted even when hidden. With tiles of 60, gaps of 8, margins of 12 and a bar of 14, that
    // is 180 + 16 + 24 + 14 = 234.
    return columns * tile + (columns - 1) * int(GridConfig::gap) + margins.left() + margins.right() +
           verticalScrollBar()->sizeHint().width();
}

QList<QAbstractButton*> AnnotateSidebarView::ratioButtons() const {
    // Copied one by one because a QList of derived pointers doesn't convert to a QList of base
    // pointers.
    QList<QAbstractButton*> out;
    for (AspectRatioOptionButton* b : m_ratioSection->ratioButtons())
        out << b;
    return out;
}

QList<QAbstractButton*> AnnotateSidebarView::orientationButtons() const {
    return m_ratioSection->orientationButtons();
}

QList<QAbstractButton*> AnnotateSidebarView::alignmentCells() const {
    return m_alignmentCells;
}

QWidget* AnnotateSidebarView::buildAlignmentSection() {
    auto* section = new QWidget;
    auto* c = framingColumn(section);
    c->addWidget(new SidebarSectionHeader(L10n::AnnotateUI::alignment(), section));
    auto* grid = new QWidget(section);
    // Fills the grid with its palette's Window colour, which is set at the end of this method.
    grid->setAutoFillBackground(true);
    auto* rows = new QVBoxLayout(grid);
    rows->setContentsMargins(int(Spacing::xs), int(Spacing::xs), int(Spacing::xs), int(Spacing::xs));
    rows->setSpacing(2);
    auto* group = new QButtonGroup(grid);
    group->setExclusive(true);
    for (int r = 0; r < 3; ++r) {
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        for (int col = 0; col < 3; ++col) {
            // Reads the enum list row by row, so it must run from top left to bottom right: row 1,
            // column 2 gives index 5, the right-hand cell of the middle row.
            const ImageAlignment a = EnumCases<ImageAlignment>::all[size_t(r) * 3 + size_t(col)];
            auto* cell = makeAlignmentCell(a, grid);
            group->addButton(cell);
            m_alignmentCells << cell;
            // Listens to clicked, not toggled, so the setChecked calls in refreshFraming don't
            // write the alignment back to the document.
            connect(cell, &QAbstractButton::clicked, this, [this, a] { chooseAlignment(a); });
            row->addWidget(cell);
        }
        rows->addLayout(row);
    }
    auto* holder = new QHBoxLayout;
    holder->addWidget(grid);
    // Takes up the spare width, so the grid stays compact at the leading edge instead of spreading
    // over the column.
    holder->addStretch(1);
    c->addLayout(holder);
    QPalette p = grid->palette();
    p.setColor(QPalette::Window, SidebarColors::itemDefault());
    grid->setPalette(p);
    return section;
}

void AnnotateSidebarView::chooseAlignment(ImageAlignment alignment) {
    if (!m_state)
        return;
    m_state->canvasEffects().setImageAlignment(alignment);
    // Taken after the alignment is written but before padding and background change, so the tests
    // and log lines below still see the old values.
    const AnnotationCanvasEffects before = m_state->canvasEffects().canvasEffectsSnapshot();
    const auto category = DiagnosticLogCategory::annotate;
    logDebug(category,
             QStringLiteral("Alignment chosen: %1, padding %2").arg(toRaw(alignment)).arg(before.padding));
    // Off-centre placement needs room to show: at least 24 points, and a background.
    if (before.padding < 24 && alignment != ImageAlignment::center) {
        m_state->canvasEffects().setPadding(24);
        // Repeated here because this write goes straight to the document and so doesn't pass
        // through the padding row's own white rule.
        if (before.backgroundStyle.isNone())
            m_state->canvasEffects().setBackgroundStyle(BackgroundStyle::SolidColor{QColor(Qt::white)});
        logDebug(category,
                 QStringLiteral("Alignment raised padding to 24%1")
                     .arg(before.backgroundStyle.isNone() ? QStringLiteral(" on white") : QString()));
    }
}

// The rows are given no values, as their readers look at the live document. Ratio and alignment
// come from m_snapshot, which must be up to date before this runs.
void AnnotateSidebarView::refreshFraming() {
    m_paddingRow->refresh();
    m_shadowRow->refresh();
    m_cornersRow->refresh();
    const auto& s = m_snapshot;
    m_ratioSection->set(s.aspectRatio, s.aspectRatioOrientation);
    // The order of cells doesn't matter. Unchecking the group's current cell is ignored by Qt
    // until another is checked, and checking the new one clears the old. The cast relies on the
    // list holding only cells from makeAlignmentCell.
    for (QAbstractButton* cell : m_alignmentCells)
        cell->setChecked(static_cast<AlignmentCell*>(cell)->alignment() == s.imageAlignment);
}
