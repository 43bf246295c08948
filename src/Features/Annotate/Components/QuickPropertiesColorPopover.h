#pragma once

#include "Shared/Components/EditorKit/CustomColorPickerPanel.h"
#include "Shared/Components/EditorKit/EditorPopover.h"
#include "Shared/Extensions/Binding.h"
#include "Shared/Services/ColorDragPayload.h"
#include "Shared/Services/ColorPaletteRole.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ColorPaletteStore;
class QGridLayout;
class QVBoxLayout;

// One swatch of the popover's grids: chosen by a click, dragged with its colour, optionally a drop
// target and optionally carrying a remove badge.
class QuickPropertiesPaletteColorButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Configuration {
        QColor color{};
        QString title{};
        std::function<bool()> isSelected{};
        std::optional<ColorPaletteRole> sourceFavoriteRole{};
        std::function<void()> overlayAction{};
        QString overlayHelp{};
        std::function<void(const ColorDragPayload&)> onDropPayload{};
        std::function<void()> onSelect{};
    };
    explicit QuickPropertiesPaletteColorButton(Configuration configuration, QWidget* parent = nullptr);
    QColor color() const { return m_configuration.color; }
    bool isSelected() const { return m_configuration.isSelected && m_configuration.isSelected(); }
    QAbstractButton* removeBadge() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Configuration m_configuration;
    QAbstractButton* m_badge = nullptr;
    class AnnotateColorDropTarget* m_drop = nullptr;
};

// The "add a favourite" target: the small slot after the favourites, or the wide row shown while
// there are none. A click opens the favourite selection popover; colours can be dropped on it.
class QuickPropertiesFavoriteDropTarget : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { slot, empty };
    QuickPropertiesFavoriteDropTarget(Kind kind, std::function<void()> onTap,
                                      std::function<void(const ColorDragPayload&)> onDropPayload,
                                      QWidget* parent = nullptr);
    bool isTargeted() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind m_kind;
    class AnnotateColorDropTarget* m_drop;
};

// The colour popover of one colour role: the role's favourites, its preset palette and the shared
// custom colours, and a custom colour draft that joins the custom colours (and the favourites).
// A draft shows its colour live; it is kept only by Apply or by choosing it, and everything else
// that ends it (Cancel, closing either popover) puts the colour that was selected before back.
class QuickPropertiesColorPopover : public QWidget {
    Q_OBJECT
public:
    enum class ColorDraftTarget { customPalette, favorite };

    QuickPropertiesColorPopover(QString title, Binding<QColor> selectedColor, QList<QColor> colors,
                                ColorPaletteRole role, ColorPaletteStore& store,
                                std::function<void()> dismiss, QWidget* parent = nullptr);
    ~QuickPropertiesColorPopover() override;

    static constexpr int maximumFavorites = 4;

    // ---- Derived values ----
    QList<QColor> favoriteColors() const;
    bool canAddFavorite() const;
    bool canAcceptFavoriteDrop(const ColorDragPayload& payload) const;
    QList<QColor> favoriteVaultColors() const;

    // ---- View state ----
    QColor draftCustomColor() const { return m_draftCustomColor; }
    std::optional<ColorDraftTarget> activeDraftTarget() const { return m_activeDraftTarget; }
    std::optional<QColor> originalSelectedColor() const { return m_originalSelectedColor; }
    bool showsFavoriteSelectionPopover() const { return m_favoritePopover != nullptr; }
    EditorPopover* favoriteSelectionPopover() const { return m_favoritePopover; }
    CustomColorPickerPanel* pickerPanel() const { return m_panel; }
    QList<QuickPropertiesPaletteColorButton*> favoriteSwatches() const;
    QList<QuickPropertiesPaletteColorButton*> paletteSwatches() const;
    QList<QuickPropertiesPaletteColorButton*> vaultSwatches() const;
    QuickPropertiesFavoriteDropTarget* favoriteDropTarget() const;
    QAbstractButton* addButton() const { return m_addButton; }
    QAbstractButton* favoriteAddButton() const { return m_favoriteAddButton; }
    QAbstractButton* draftSwatch() const { return m_draftSwatch; }

    // ---- Operations ----
    void selectColorAndDismiss(const QColor& color);
    void addVaultColorToFavorites(const QColor& color);
    void handleFavoriteDrop(const ColorDragPayload& payload);
    void handleFavoriteDrop(const ColorDragPayload& payload, const QColor& targetColor);
    void showFavoriteSelectionPopover();
    void closeFavoriteSelectionPopover();
    void beginCustomColorDraft();
    void beginFavoriteColorDraft();
    void cancelColorDraft(bool keepFavoriteSelectionPopoverOpen);
    void cancelCustomColorDraftIfNeeded(bool keepFavoriteSelectionPopoverOpen);
    void applyColorDraft();

    // The role's colour changed from anywhere: the draft follows unless the colour is clear.
    void selectedColorChanged();
    // The popover went away: the nested popover closes and a running draft is cancelled.
    void disappeared();

private:
    void beginColorDraft(ColorDraftTarget target);
    void syncDraftColor(const QColor& color);
    void setDraftTarget(std::optional<ColorDraftTarget> target);
    void favoritesChanged();
    void rebuild();
    void rebuildFavoritePopover();
    void placePanel();
    QString helpFor(const QColor& color) const;
    bool matchesSelected(const QColor& color) const;
    QAbstractButton* makeDraftSwatch(bool alwaysSelected, QWidget* parent);
    QAbstractButton* makeAddButton(std::function<void()> action, QWidget* parent);

    QString m_title;
    Binding<QColor> m_selectedColor;
    QList<QColor> m_colors;
    ColorPaletteRole m_role;
    ColorPaletteStore& m_store;
    std::function<void()> m_dismiss;

    QColor m_draftCustomColor;
    std::optional<ColorDraftTarget> m_activeDraftTarget;
    std::optional<QColor> m_originalSelectedColor;
    qsizetype m_favoriteCount = 0;

    QVBoxLayout* m_column;
    QWidget* m_favoritesSection = nullptr;
    QWidget* m_paletteSection = nullptr;
    QPointer<EditorPopover> m_favoritePopover;
    QWidget* m_vaultSection = nullptr;
    QPointer<CustomColorPickerPanel> m_panel;
    QPointer<QAbstractButton> m_addButton;
    QPointer<QAbstractButton> m_favoriteAddButton;
    QPointer<QAbstractButton> m_draftSwatch;
};
