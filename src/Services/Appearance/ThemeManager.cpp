#include "ThemeManager.h"

#include "Platform/Appearance/SystemAppearance.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace {
ThemeManager* g_shared = nullptr;
}

ThemeManager::ThemeManager(UserDefaults& defaults, SystemAppearance& system, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_system(system) {
    connect(&m_system, &SystemAppearance::colorSchemeChanged, this, [this] { updateSystemAppearance(); });
    updateSystemAppearance();
}

ThemeManager& ThemeManager::shared() {
    Q_ASSERT(g_shared);
    return *g_shared;
}

void ThemeManager::setShared(ThemeManager* manager) {
    g_shared = manager;
}

AppearanceMode ThemeManager::preferredAppearance() const {
    const auto raw = m_defaults.optionalString(appearanceModeKey);
    return raw ? fromRaw<AppearanceMode>(*raw).value_or(AppearanceMode::system) : AppearanceMode::system;
}

void ThemeManager::setPreferredAppearance(AppearanceMode mode) {
    const AppearanceMode before = preferredAppearance();
    m_defaults.set(appearanceModeKey, toRaw(mode));
    updateSystemAppearance();
    if (before != mode)
        Q_EMIT preferredAppearanceChanged(mode);
}

std::optional<ColorScheme> ThemeManager::windowAppearance() const {
    switch (preferredAppearance()) {
    case AppearanceMode::system:
        return std::nullopt;
    case AppearanceMode::light:
        return ColorScheme::light;
    case AppearanceMode::dark:
        return ColorScheme::dark;
    }
    return std::nullopt;
}

void ThemeManager::updateSystemAppearance() {
    const ColorScheme resolved = windowAppearance().value_or(m_system.colorScheme());
    if (resolved == m_systemAppearance)
        return;
    m_systemAppearance = resolved;
    Q_EMIT systemAppearanceChanged(resolved);
}

namespace WindowSurfacePalette {

QColor lightBase() {
    return QColor::fromRgbF(0.95f, 0.95f, 0.95f, 1.0f);
}
QColor darkBase() {
    return QColor::fromRgbF(0.12f, 0.12f, 0.12f, 1.0f);
}

QColor backgroundColor(AppearanceMode mode, const QPalette& palette) {
    switch (mode) {
    case AppearanceMode::system:
        return palette.color(QPalette::Window);
    case AppearanceMode::light:
        return lightBase();
    case AppearanceMode::dark:
        return darkBase();
    }
    return lightBase();
}

QColor backgroundColor(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? darkBase() : lightBase();
}

} // namespace WindowSurfacePalette

double TrafficLightConfiguration::trafficLightsInset(const WindowSpacingConfiguration& spacing) {
    const TrafficLightConfiguration c;
    return spacing.trafficLightsGap + c.horizontalOffset + 42 + 2 * c.buttonSpacing;
}

void layoutTrafficLights(QWidget* close, QWidget* minimize, QWidget* zoom,
                         const TrafficLightConfiguration& c) {
    if (!close || !minimize || !zoom)
        return;
    const double y = c.toolbarTopPadding - c.toolbarGap + (c.toolbarItemHeight - close->height()) / 2.0;
    const int top = static_cast<int>(std::lround(y));
    close->move(static_cast<int>(c.horizontalOffset), top);
    minimize->move(close->geometry().right() + 1 + static_cast<int>(c.buttonSpacing), top);
    zoom->move(minimize->geometry().right() + 1 + static_cast<int>(c.buttonSpacing), top);
}

void applyCornerRadius(QWidget* window, double radius) {
    if (!window)
        return;
    window->setProperty("cornerRadius", radius);
    if (window->testAttribute(Qt::WA_TranslucentBackground))
        return; // the window paints its own rounded background
    QPainterPath path;
    path.addRoundedRect(QRectF(window->rect()), radius, radius);
    window->setMask(QRegion(path.toFillPolygon().toPolygon()));
}
