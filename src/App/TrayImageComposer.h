#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>

class MenuBarCustomizationStore;
class MenuBarIconRenderer;

// What the tray square shows: the button image, the elapsed time under it, and the spinner of a
// capture being processed.
struct TrayImage {
    std::optional<QImage> button;
    QString title;
    std::optional<int> spinnerPhase; // while processing
    // The user's own icon is shown in its colours; the built-in ones are templates in the text colour.
    bool keepsColours = false;
};

// Draws the tray icon: the idle image of the chosen style, the stop image, and the square they are
// composed into at each size the tray may ask for.
class TrayImageComposer {
public:
    static constexpr int spinnerSpokes = 8;

    TrayImageComposer(const MenuBarCustomizationStore* store, const MenuBarIconRenderer* renderer);
    ~TrayImageComposer();

    // Drawn again only when the style or the custom icon file changes.
    std::optional<QImage> idleImage();
    // Whether that image is the user's own icon, shown in its colours.
    bool idleImageKeepsColours() const;
    // Made at most once; nothing when the symbol is unknown.
    std::optional<QImage> stopImage();

    static QImage render(const TrayImage& image, int side);
    static QIcon icon(const TrayImage& image);

private:
    struct Cache;
    const MenuBarCustomizationStore* m_store;
    const MenuBarIconRenderer* m_renderer;
    std::unique_ptr<Cache> m_cache;
};
