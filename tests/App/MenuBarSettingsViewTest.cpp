#include "App/MenuBarSettingsView.h"
#include "App/MenuBarCustomizationStore.h"
#include "App/MenuBarIconRenderer.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Styles/DesignTokens.h"
#include "support/TempHome.h"

#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using Style = MenuBarIconStyle;

class MenuBarPaneTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    MenuBarCustomizationStore store{defaults};
    MenuBarIconRenderer renderer{home.filePath("support")};
    std::optional<QString> chosen;
    int dialogs = 0;
    int errors = 0;

    MenuBarSettingsView::Dependencies deps() {
        return {&store, &renderer,
                [this](QWidget*) {
                    ++dialogs;
                    return chosen;
                },
                [this](QWidget*) { ++errors; }};
    }
    QString png(const QString& name, const QColor& color, const char* format = "PNG") {
        QImage image(18, 18, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = home.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    QString customPath() const { return home.filePath("support/MenuBarIcon/custom.png"); }
};

TEST_F(MenuBarPaneTest, TileTitlesNameTheStyles) {
    const std::pair<Style, const char*> titles[] = {
        {Style::default_, "Default"},
        {Style::cameraViewfinder, "Cameraviewfinder"},
        {Style::cameraFill, "Camerafill"},
        {Style::scissors, "Scissors"},
        {Style::photoOnRectangle, "Photoonrectangle"},
        {Style::custom, "Custom"},
    };
    MenuBarSettingsView pane(deps());
    for (const auto& [style, title] : titles) {
        EXPECT_EQ(MenuBarSettingsView::iconTitle(style), title);
        EXPECT_EQ(pane.tile(style)->accessibleName(), title);
    }
}

TEST_F(MenuBarPaneTest, CustomTileImportsRefusesAndRemoves) {
    MenuBarSettingsView pane(deps());
    EXPECT_TRUE(pane.tile(Style::custom)->showsAddAction());
    EXPECT_FALSE(pane.importButton()->isVisibleTo(&pane));

    // Cancelled: nothing changes.
    pane.tile(Style::custom)->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(store.iconStyle(), Style::default_);
    EXPECT_FALSE(pane.tile(Style::custom)->isSelected());

    chosen = png("magenta.png", Qt::magenta);
    pane.tile(Style::custom)->click();
    EXPECT_EQ(store.iconStyle(), Style::custom);
    EXPECT_EQ(defaults.string(MenuBarCustomizationStore::iconStyleKey), "custom");
    ASSERT_TRUE(QFile::exists(customPath()));
    EXPECT_FALSE(pane.tile(Style::custom)->showsAddAction());
    EXPECT_TRUE(pane.importButton()->isVisibleTo(&pane));
    const QByteArray stored = readTestFile(customPath());

    // A JPEG under a PNG name is refused and the icon before it stays.
    chosen = png("photo.png", Qt::green, "JPG");
    pane.importButton()->click();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(readTestFile(customPath()), stored);
    EXPECT_EQ(store.iconStyle(), Style::custom);

    // With an icon, the custom tile selects at once.
    pane.tile(Style::scissors)->click();
    EXPECT_EQ(store.iconStyle(), Style::scissors);
    EXPECT_FALSE(pane.importButton()->isVisibleTo(&pane));
    pane.tile(Style::custom)->click();
    EXPECT_EQ(store.iconStyle(), Style::custom);
    EXPECT_EQ(dialogs, 3);

    pane.removeButton()->click();
    EXPECT_EQ(store.iconStyle(), Style::default_);
    EXPECT_FALSE(QFile::exists(customPath()));
    EXPECT_TRUE(pane.tile(Style::custom)->showsAddAction());
}

TEST_F(MenuBarPaneTest, TilesDrawTheDashedAddTileAndTheSelectionRing) {
    MenuBarSettingsView pane(deps());
    const QColor accent = PlatformColors::accent();
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
               60;
    };
    const QImage selected = pane.tile(Style::default_)->grab().toImage();
    ASSERT_TRUE(selected.save(home.filePath("tile-selected.png")));
    EXPECT_TRUE(near(selected.pixelColor(23, 2), accent)); // the ring along the top edge
    const QImage plain = pane.tile(Style::scissors)->grab().toImage();
    EXPECT_FALSE(near(plain.pixelColor(23, 2), accent));

    // The dashed edge: along the top, stroke and gap alternate.
    const QImage add = pane.tile(Style::custom)->grab().toImage();
    ASSERT_TRUE(add.save(home.filePath("tile-add.png")));
    const QColor background = add.pixelColor(0, 0);
    const auto stroked = [&](int x) { return !near(add.pixelColor(x, 2), background); };
    int changes = 0;
    for (int x = 12; x < 34; ++x)
        changes += stroked(x) != stroked(x + 1);
    EXPECT_GE(changes, 4);
}

} // namespace
