#pragma once

#include "Platform/Appearance/ColorScheme.h"
#include "Shared/Styles/AppearanceMode.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <optional>

class SystemAppearance;
class UserDefaults;

// The user's appearance choice and the colour scheme in effect.
class ThemeManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(ColorScheme systemAppearance READ systemAppearance NOTIFY systemAppearanceChanged)
public:
    ThemeManager(UserDefaults& defaults, SystemAppearance& system, QObject* parent = nullptr);
    // Created by the application at start-up with the desktop's reader.
    static ThemeManager& shared();
    static void setShared(ThemeManager* manager);

    static inline const QString appearanceModeKey = QStringLiteral("appearanceMode");

    AppearanceMode preferredAppearance() const;
    void setPreferredAppearance(AppearanceMode mode);
    ColorScheme systemAppearance() const { return m_systemAppearance; }
    // The scheme a window is forced into; none follows the system.
    std::optional<ColorScheme> windowAppearance() const;

Q_SIGNALS:
    void systemAppearanceChanged(ColorScheme scheme);
    // Also when only the preference changed, so open windows follow a forced scheme at once.
    void preferredAppearanceChanged(AppearanceMode mode);

private:
    void updateSystemAppearance();

    UserDefaults& m_defaults;
    SystemAppearance& m_system;
    ColorScheme m_systemAppearance = ColorScheme::light;
};

// Window background colours that go with the appearance.
namespace WindowSurfacePalette {
QColor lightBase(); // white 0.95
QColor darkBase();  // white 0.12
QColor backgroundColor(AppearanceMode mode, const QPalette& palette = QPalette());
QColor backgroundColor(ColorScheme scheme);
} // namespace WindowSurfacePalette

// Measurements of our own editor window chrome, in points.
struct WindowSpacingConfiguration {
    double toolbarHeight = 44, toolbarHPadding = 16, toolbarVPadding = 8, toolbarItemSpacing = 8,
           contentHPadding = 16, contentTopPadding = 12, contentBottomPadding = 12, bottomBarHeight = 44,
           bottomBarHPadding = 16, bottomBarVPadding = 10, bottomBarItemSpacing = 12, trafficLightsGap = 12,
           cornerRadius = 24;
    static WindowSpacingConfiguration defaults() { return {}; }
};

struct TrafficLightConfiguration {
    double toolbarGap = 4, toolbarTopPadding = 0, toolbarItemHeight = 28, horizontalOffset = 12,
           buttonSpacing = 8;
    static TrafficLightConfiguration defaults() { return {}; }
    // Leading room a toolbar leaves for the three window buttons.
    static double trafficLightsInset(const WindowSpacingConfiguration& spacing = {});
};

class QWidget;

constexpr double defaultCornerRadius = 24;

// Places the close, minimise and zoom buttons of a frameless window of ours in its toolbar row.
void layoutTrafficLights(QWidget* close, QWidget* minimize, QWidget* zoom,
                         const TrafficLightConfiguration& config);
// Rounds a frameless window: translucent corners with a compositing manager, a shaped window without.
void applyCornerRadius(QWidget* window, double radius);
