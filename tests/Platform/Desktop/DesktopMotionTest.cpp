#include "Platform/Desktop/DesktopMotion.h"

#include <gtest/gtest.h>

namespace {

// What the fake settings hold for the one key, and what was asked of them.
std::optional<GSettingsText> g_animations;
QString g_asked;

std::optional<GSettingsText> fakeRead(const char* schema, const char* key) {
    g_asked = QString::fromUtf8(schema) + u' ' + QString::fromUtf8(key);
    return g_animations;
}

// Only animations switched off reduce motion; a missing schema or an odd value leaves it on.
TEST(DesktopMotion, ReducedOnlyWhenGnomeAnimationsAreOff) {
    const struct {
        std::optional<GSettingsText> stored;
        bool reduces;
    } cases[] = {
        {std::nullopt, false},
        {GSettingsText{{"true"}, {}}, false},
        {GSettingsText{{"false"}, {}}, true},
        {GSettingsText{{}, {}}, false},
        {GSettingsText{{"false", "true"}, {}}, false},
    };
    for (const auto& c : cases) {
        g_animations = c.stored;
        g_asked.clear();
        EXPECT_EQ(DesktopMotion::reducesMotion(fakeRead), c.reduces)
            << (c.stored ? c.stored->values.join(u',').toStdString() : "no schema");
        EXPECT_EQ(g_asked, "org.gnome.desktop.interface enable-animations");
    }
    EXPECT_FALSE(DesktopMotion::reducesMotion(nullptr)) << "no module";
}

} // namespace
