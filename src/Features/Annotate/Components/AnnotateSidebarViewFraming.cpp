// The background, slider, ratio and alignment sections of the sidebar.
#include "AddWallpaperButton.h"
#include "AnnotateSidebarDialogs.h"
#include "AnnotateSidebarView.h"
#include "AspectRatioOptionButton.h"
#include "BlurredBackgroundEffectButton.h"
#include "CompactColorSwatchGrid.h"
#include "CompactSliderRow.h"
#include "CustomWallpaperButton.h"
#include "GradientPresetButton.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/DesignTokens.h"
#include "SidebarSectionHeader.h"
#include "SidebarTileGrid.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QVBoxLayout* framingColumn(QWidget* section) {
    auto* c = new QVBoxLayout(section);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(int(Spacing::sm));
    return c;
}

// A 20-point alignment cell: accent when selected, faint otherwise.
class AlignmentCell final : public QAbstractButton {
public:
    AlignmentCell(ImageAlignment alignment, QWidget* parent)
        : QAbstractButton(parent), m_alignment(alignment) {
        setFixedSize(20, 20);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(L10n::AnnotateUI::alignment());
        setAccessibleDescription(toRaw(alignment));
        setAttribute(Qt::WA_Hover);
    }
    ImageAlignment alignment() const { return m_alignment; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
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

QAbstractButton* makeAlignmentCell(ImageAlignment alignment, QWidget* parent) {
    return new AlignmentCell(alignment, parent);
}

} // namespace

void AnnotateSidebarView::bumpPaddingForBackground() {
    if (m_state->canvasEffectsSnapshot().padding <= 0)
        m_state->setPadding(24);
}

// ---- Gradients ----

QWidget* AnnotateSidebarView::buildGradientSection() {
    auto* section = new QWidget;
    auto* c = framingColumn(section);
    c->addWidget(new SidebarSectionHeader(L10n::Common::gradients(), section));
    m_gradientGrid = new SidebarTileGrid(6, GridConfig::gap, 0, section);
    for (GradientPreset preset : EnumCases<GradientPreset>::all) {
        auto* tile = new GradientPresetButton(preset, false);
        connect(tile, &QAbstractButton::clicked, this, [this, preset] { selectGradient(preset); });
        m_gradientGrid->addTile(tile);
    }
    c->addWidget(m_gradientGrid);
    return section;
}

QList<GradientPresetButton*> AnnotateSidebarView::gradientButtons() const {
    QList<GradientPresetButton*> out;
    for (QWidget* t : m_gradientGrid->tiles())
        out << static_cast<GradientPresetButton*>(t);
    return out;
}

void AnnotateSidebarView::selectGradient(GradientPreset preset) {
    if (!m_state)
        return;
    bumpPaddingForBackground();
    m_state->setBackgroundStyle(BackgroundStyle::Gradient{preset});
}

void AnnotateSidebarView::refreshGradients() {
    const auto* gradient = m_snapshot.backgroundStyle.as<BackgroundStyle::Gradient>();
    for (GradientPresetButton* b : gradientButtons())
        b->setSelected(gradient && gradient->preset == b->preset());
}

// ---- Wallpapers ----

QWidget* AnnotateSidebarView::buildWallpaperSection() {
    auto* section = new QWidget;
    auto* c = framingColumn(section);
    c->addWidget(new SidebarSectionHeader(L10n::Common::wallpapers(), section));
    m_wallpaperGrid = new SidebarTileGrid(6, GridConfig::gap, 0, section);
    m_addWallpaper = new AddWallpaperButton;
    connect(m_addWallpaper, &QAbstractButton::clicked, this, &AnnotateSidebarView::addWallpaper);
    m_wallpaperGrid->addTile(m_addWallpaper);
    c->addWidget(m_wallpaperGrid);
    m_wallpaperLoading = new QWidget(section);
    auto* row = new QHBoxLayout(m_wallpaperLoading);
    row->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar(m_wallpaperLoading);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(24, 6);
    auto* text = new QLabel(L10n::AnnotateUI::loadingWallpapers(), m_wallpaperLoading);
    text->setFont(Typography::labelSmall());
    QPalette p = text->palette();
    p.setColor(QPalette::WindowText, SidebarColors::labelSecondary());
    text->setPalette(p);
    row->addWidget(spinner);
    row->addWidget(text, 1);
    m_wallpaperLoading->setVisible(m_wallpapers.isLoading());
    c->addWidget(m_wallpaperLoading);
    rebuildWallpapers();
    return section;
}

void AnnotateSidebarView::rebuildWallpapers() {
    m_wallpaperGrid->removeTiles([this](QWidget* tile) { return tile != m_addWallpaper; });
    qsizetype at = 0;
    for (const auto& item : m_wallpapers.defaultWallpapers()) {
        auto* tile = new DefaultWallpaperButton(item, false, m_wallpapers);
        connect(tile, &QAbstractButton::clicked, this,
                [this, url = item.fullImageURL] { selectWallpaper(url); });
        m_wallpaperGrid->addTile(tile, at++);
    }
    for (const auto& item : m_wallpapers.customWallpapers()) {
        auto* tile = new CustomWallpaperButton(
            item.fullImageURL, false, [this, item] { removeCustomWallpaper(item); }, m_wallpapers);
        connect(tile, &QAbstractButton::clicked, this,
                [this, url = item.fullImageURL] { selectWallpaper(url); });
        m_wallpaperGrid->addTile(tile, at++);
    }
    refreshWallpaperSelection();
}

QList<DefaultWallpaperButton*> AnnotateSidebarView::wallpaperButtons() const {
    QList<DefaultWallpaperButton*> out;
    for (QWidget* t : m_wallpaperGrid->tiles())
        if (auto* b = qobject_cast<DefaultWallpaperButton*>(t))
            out << b;
    return out;
}

void AnnotateSidebarView::refreshWallpaperSelection() {
    const auto* wallpaper = m_snapshot.backgroundStyle.as<BackgroundStyle::Wallpaper>();
    for (DefaultWallpaperButton* b : wallpaperButtons())
        b->setSelected(wallpaper && wallpaper->url == b->item().fullImageURL);
}

void AnnotateSidebarView::selectWallpaper(const QUrl& url) {
    if (!m_state)
        return;
    bumpPaddingForBackground();
    m_state->setBackgroundStyle(BackgroundStyle::Wallpaper{url});
}

void AnnotateSidebarView::removeCustomWallpaper(const SystemWallpaperManager::WallpaperItem& item) {
    const QUrl url = item.fullImageURL;
    m_wallpapers.removeCustomWallpaper(item);
    if (!m_state)
        return;
    const auto effects = m_state->canvasEffectsSnapshot(); // a copy: the style below points into it
    const auto* wallpaper = effects.backgroundStyle.as<BackgroundStyle::Wallpaper>();
    if (wallpaper && wallpaper->url == url)
        m_state->resetCanvasEffectsToNone();
}

void AnnotateSidebarView::addWallpaper() {
    const auto url = m_dialogs.chooseImageFile(window());
    if (!url)
        return;
    if (const auto item = m_wallpapers.addCustomWallpaper(*url))
        selectWallpaper(item->fullImageURL);
}

// ---- Blurred ----

QWidget* AnnotateSidebarView::buildBlurredSection() {
    auto* section = new QWidget;
    auto* c = framingColumn(section);
    c->addWidget(new SidebarSectionHeader(L10n::AnnotateUI::blurredBackground(), section));
    m_blurredGrid = new SidebarTileGrid(6, GridConfig::gap, 0, section);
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
    for (QWidget* t : m_blurredGrid->tiles())
        out << static_cast<BlurredBackgroundEffectButton*>(t);
    return out;
}

bool AnnotateSidebarView::isBlurredEffectSelected(BlurredBackgroundEffect effect) const {
    return m_state && m_state->isBlurredBackgroundEffectActive() &&
           m_state->canvasEffectsSnapshot().blurredBackgroundEffect == effect;
}

void AnnotateSidebarView::selectBlurredEffect(BlurredBackgroundEffect effect) {
    if (!m_state)
        return;
    const BackgroundStyle style = m_state->canvasEffectsSnapshot().backgroundStyle;
    if (!style.supportsBlurredBackgroundEffect())
        return;
    // Touching an effect turns a blurred picture into a wallpaper with the blur switch.
    const auto unblur = [&] {
        if (const auto* blurred = style.as<BackgroundStyle::Blurred>())
            m_state->setBackgroundStyle(BackgroundStyle::Wallpaper{blurred->url});
    };
    if (isBlurredEffectSelected(effect)) {
        unblur();
        m_state->setBlurredBackgroundEnabled(false);
        return;
    }
    bumpPaddingForBackground();
    unblur();
    m_state->setBlurredBackgroundEffect(effect);
    m_state->setBlurredBackgroundEnabled(true);
}

void AnnotateSidebarView::refreshBlurred() {
    if (!m_state)
        return;
    const BackgroundStyle style = m_state->canvasEffectsSnapshot().backgroundStyle;
    QImage preview;
    if (const auto url = style.blurredEffectImageURL())
        if (const SharedImage image = m_state->cachedBackgroundImage(*url))
            preview = *image;
    const bool enabled = style.supportsBlurredBackgroundEffect();
    for (BlurredBackgroundEffectButton* b : blurredButtons()) {
        b->set(style, preview, isBlurredEffectSelected(b->effect()));
        b->setEnabled(enabled);
    }
}

// ---- Colours ----

QWidget* AnnotateSidebarView::buildColorSection() {
    auto* section = new QWidget;
    auto* c = framingColumn(section);
    c->addWidget(new SidebarSectionHeader(L10n::Common::colors(), section));
    Binding<std::optional<QColor>> binding{
        [this]() -> std::optional<QColor> {
            if (!m_state)
                return std::nullopt;
            const BackgroundStyle style = m_state->canvasEffectsSnapshot().backgroundStyle;
            if (const auto* solid = style.as<BackgroundStyle::SolidColor>())
                return solid->color;
            return std::nullopt;
        },
        [this](std::optional<QColor> colour) {
            if (colour && m_state)
                m_state->setBackgroundStyle(BackgroundStyle::SolidColor{*colour});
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
    using Write = void (AnnotateState::*)(double);
    using Preview = void (AnnotateState::*)(std::optional<double>);
    // A row reads its effect, writes it through the document's setter and previews while dragged.
    const auto row = [this, section](const QString& label, double maximum, Field field, Write write,
                                     Preview preview, std::function<void()> afterWrite = {}) {
        return new CompactSliderRow(
            label, 0, maximum,
            [this, field] { return m_state ? m_state->canvasEffectsSnapshot().*field : 0.0; },
            [this, write, afterWrite](double v) {
                if (!m_state)
                    return;
                (m_state->*write)(v);
                if (afterWrite)
                    afterWrite();
            },
            [this, preview](bool dragging, double v) {
                if (m_state)
                    (m_state->*preview)(dragging ? std::optional(v) : std::nullopt);
            },
            section);
    };
    m_paddingRow = row(L10n::Common::padding(), 300, &AnnotationCanvasEffects::padding,
                       &AnnotateState::setPadding, &AnnotateState::setPreviewPadding, [this] {
                           // Padding on a bare canvas needs something to show: white.
                           const AnnotationCanvasEffects e = m_state->canvasEffectsSnapshot();
                           if (e.padding > 0 && e.backgroundStyle.isNone())
                               m_state->setBackgroundStyle(BackgroundStyle::SolidColor{QColor(Qt::white)});
                       });
    m_shadowRow = row(L10n::Common::shadow(), 1, &AnnotationCanvasEffects::shadowIntensity,
                      &AnnotateState::setShadowIntensity, &AnnotateState::setPreviewShadowIntensity);
    m_cornersRow = row(L10n::Common::corners(), 60, &AnnotationCanvasEffects::cornerRadius,
                       &AnnotateState::setCanvasCornerRadius, &AnnotateState::setPreviewCornerRadius);
    c->addWidget(m_paddingRow);
    c->addWidget(m_shadowRow);
    c->addWidget(m_cornersRow);
    return section;
}

QWidget* AnnotateSidebarView::buildRatioSection() {
    auto* section = new QWidget;
    auto* c = framingColumn(section);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(int(Spacing::sm));
    header->addWidget(new SidebarSectionHeader(L10n::AnnotateUI::backgroundRatio(), section));
    header->addStretch(1);
    m_orientationGroup = new QButtonGroup(section);
    m_orientationGroup->setExclusive(true);
    for (AspectRatioOrientation o : EnumCases<AspectRatioOrientation>::all) {
        auto* b = new QToolButton(section);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFixedSize(22, 16);
        b->setIcon(QIcon(QPixmap::fromImage(
            SymbolImage::image(systemImageName(o), 12, SidebarColors::labelPrimary(), devicePixelRatioF()))));
        b->setToolTip(L10n::AnnotateUI::toggleAspectRatioOrientation());
        b->setAccessibleName(L10n::AnnotateUI::toggleAspectRatioOrientation());
        b->setAccessibleDescription(toRaw(o));
        m_orientationGroup->addButton(b);
        connect(b, &QToolButton::clicked, this, [this, o] {
            if (m_state)
                m_state->setAspectRatioOrientation(o);
        });
        header->addWidget(b);
    }
    c->addLayout(header);
    m_ratioGrid = new SidebarTileGrid(3, GridConfig::gap, 30, section);
    for (AspectRatioOption option : EnumCases<AspectRatioOption>::all) {
        auto* b = new AspectRatioOptionButton(option, false, AspectRatioOrientation::horizontal);
        connect(b, &QAbstractButton::clicked, this, [this, option] {
            if (m_state)
                m_state->setAspectRatio(option);
        });
        m_ratioGrid->addTile(b);
    }
    c->addWidget(m_ratioGrid);
    return section;
}

int AnnotateSidebarView::requiredColumnWidth() const {
    const int tile = AspectRatioOptionButton::widestLabelWidth();
    const int columns = 3;
    const QMargins margins = m_column->contentsMargins();
    return columns * tile + (columns - 1) * int(GridConfig::gap) + margins.left() + margins.right() +
           verticalScrollBar()->sizeHint().width();
}

QList<QAbstractButton*> AnnotateSidebarView::ratioButtons() const {
    QList<QAbstractButton*> out;
    for (QWidget* t : m_ratioGrid->tiles())
        out << static_cast<QAbstractButton*>(t);
    return out;
}

QList<QAbstractButton*> AnnotateSidebarView::orientationButtons() const {
    return m_orientationGroup->buttons();
}

QList<QAbstractButton*> AnnotateSidebarView::alignmentCells() const {
    return m_alignmentCells;
}

QWidget* AnnotateSidebarView::buildAlignmentSection() {
    auto* section = new QWidget;
    auto* c = framingColumn(section);
    c->addWidget(new SidebarSectionHeader(L10n::AnnotateUI::alignment(), section));
    auto* grid = new QWidget(section);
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
            const ImageAlignment a = EnumCases<ImageAlignment>::all[size_t(r * 3 + col)];
            auto* cell = makeAlignmentCell(a, grid);
            group->addButton(cell);
            m_alignmentCells << cell;
            connect(cell, &QAbstractButton::clicked, this, [this, a] { chooseAlignment(a); });
            row->addWidget(cell);
        }
        rows->addLayout(row);
    }
    auto* holder = new QHBoxLayout;
    holder->addWidget(grid);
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
    m_state->setImageAlignment(alignment);
    const AnnotationCanvasEffects before = m_state->canvasEffectsSnapshot();
    const auto category = DiagnosticLogCategory::annotate;
    logDebug(category,
             QStringLiteral("Alignment chosen: %1, padding %2").arg(toRaw(alignment)).arg(before.padding));
    // Off-centre placement needs room to show: at least 24 points, and a background.
    if (before.padding < 24 && alignment != ImageAlignment::center) {
        m_state->setPadding(24);
        if (before.backgroundStyle.isNone())
            m_state->setBackgroundStyle(BackgroundStyle::SolidColor{QColor(Qt::white)});
        logDebug(category,
                 QStringLiteral("Alignment raised padding to 24%1")
                     .arg(before.backgroundStyle.isNone() ? QStringLiteral(" on white") : QString()));
    }
}

void AnnotateSidebarView::refreshFraming() {
    m_paddingRow->refresh();
    m_shadowRow->refresh();
    m_cornersRow->refresh();
    const auto& s = m_snapshot;
    for (QAbstractButton* b : orientationButtons())
        b->setChecked(b->accessibleDescription() == toRaw(s.aspectRatioOrientation));
    for (QWidget* tile : m_ratioGrid->tiles()) {
        auto* b = static_cast<AspectRatioOptionButton*>(tile);
        b->set(b->option() == s.aspectRatio, s.aspectRatioOrientation);
    }
    for (QAbstractButton* cell : m_alignmentCells)
        cell->setChecked(cell->accessibleDescription() == toRaw(s.imageAlignment));
}
