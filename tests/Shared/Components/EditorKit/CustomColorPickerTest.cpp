#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Components/EditorKit/ColorSwatches.h"
#include "Shared/Components/EditorKit/CustomColorPickerPanel.h"
#include "Shared/Extensions/Binding.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "Shared/Styles/ColorSwatchStyle.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <cmath>

TEST(HSBAColor, ClampsAndConverts) {
    const HSBAColor c(1.2, -0.5, 0.5, 2);
    EXPECT_EQ(c, HSBAColor(1, 0, 0.5, 1));
    EXPECT_EQ(HSBAColor(QColor()), HSBAColor(0, 1, 1, 1)) << "a colour without sRGB form opens on red";
    EXPECT_EQ(HSBAColor(QColor(128, 128, 128)).hue, 0) << "a grey's hue";
    EXPECT_TRUE(std::isnan(clamped(std::nan(""))));
    const QColor back = HSBAColor(QColor(0, 255, 0)).color();
    EXPECT_TRUE(ColorPaletteStore::colorsMatch(back, QColor(0, 255, 0)));
}

TEST(AnnotateCustomColorPickerPanel, FieldsMapPressesAndClamp) {
    QColor selected = Qt::red, draft = Qt::red;
    int cancels = 0, applies = 0;
    CustomColorPickerPanel panel(
        bindingTo(selected), bindingTo(draft), [&] { ++cancels; }, [&] { ++applies; });
    panel.resize(176, 200);
    panel.show();
    QWidget* field = panel.spectrumField();
    // Heard by what they pick, never by an identifier.
    QStringList names;
    for (const QWidget* w : panel.findChildren<QWidget*>())
        if (w == field || qobject_cast<const ColorTrackSlider*>(w))
            names << w->accessibleName();
    EXPECT_EQ(names, (QStringList{"Saturation and Brightness", "Hue", "Opacity"}));
    // Every stop of Tab is named, the panel's own (its keys are Escape and Return) first.
    for (QWidget* w : QList<QWidget*>{&panel} + panel.findChildren<QWidget*>()) {
        if (w->focusPolicy() & Qt::TabFocus) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
        }
    }
    EXPECT_EQ(panel.accessibleName(), QStringLiteral("Custom"));
    // QTest reads (0, 0) as the widget's centre; the corner needs an event of its own.
    QMouseEvent corner(QEvent::MouseButtonPress, QPointF(0, 0), field->mapToGlobal(QPointF(0, 0)),
                       Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(field, &corner);
    EXPECT_EQ(panel.hsba().saturation, 0);
    EXPECT_EQ(panel.hsba().brightness, 1);
    EXPECT_TRUE(ColorPaletteStore::colorsMatch(selected, Qt::white));
    EXPECT_EQ(selected, draft);
    QTest::mouseMove(field, QPoint(field->width() + 50, field->height()));
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(field->width() + 50, field->height()));
    // A move without the button held changes nothing; pressing past the edge pins the values.
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(field->width() + 50, field->height()));
    EXPECT_EQ(panel.hsba().saturation, 1);
    EXPECT_EQ(panel.hsba().brightness, 0);

    QWidget* hue = panel.hueSlider();
    QTest::mousePress(hue, Qt::LeftButton, {}, QPoint(hue->width(), 7));
    EXPECT_EQ(panel.hsba().hue, 1);
    EXPECT_EQ(ColorTrackSlider::thumbLeading(1, hue->width()), hue->width() - 14);
    // A 10-point track: x 5 is 0.5, and the thumb travels one point.
    EXPECT_EQ(ColorTrackSlider::valueAt(5, 10), 0.5);
    EXPECT_EQ(ColorTrackSlider::thumbLeading(0.5, 10), 0.5);
    EXPECT_EQ(ColorTrackSlider::valueAt(5, 0.5), 1) << "no division by a tiny width";

    // Opacity 0 is clear: Apply is off until it is raised.
    QWidget* alpha = panel.alphaSlider();
    QTest::mousePress(alpha, Qt::LeftButton, {}, QPoint(0, 7));
    EXPECT_EQ(panel.hsba().alpha, 0);
    EXPECT_FALSE(panel.applyButton()->isEnabled());
    QTest::keyClick(&panel, Qt::Key_Return);
    EXPECT_EQ(applies, 0);
    QTest::mousePress(alpha, Qt::LeftButton, {}, QPoint(alpha->width() / 2, 7));
    EXPECT_TRUE(panel.applyButton()->isEnabled());
    QTest::keyClick(&panel, Qt::Key_Return);
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(cancels, 1);
}

// The colour store on a defaults file of its own.
class CustomColorControlTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    ColorPaletteStore store{defaults};
};

TEST_F(CustomColorControlTest, TheDraftFollowsLiveAndOnlyApplyKeepsIt) {
    QColor selected = Qt::red, draft = Qt::red;
    CustomColorPickerControl control(bindingTo(selected), bindingTo(draft), 24, store);
    control.show();
    QTest::mouseClick(&control, Qt::LeftButton);
    ASSERT_TRUE(control.showsPicker());
    auto* panel = control.panel();
    panel->hueSlider()->resize(180, 14);
    QTest::mousePress(panel->hueSlider(), Qt::LeftButton, {}, QPoint(60, 7));
    EXPECT_TRUE(ColorPaletteStore::colorsMatch(selected, QColor(0, 255, 0)));
    control.popover()->close(); // a click outside
    EXPECT_FALSE(control.showsPicker());
    EXPECT_EQ(selected, QColor(Qt::red));
    EXPECT_EQ(draft, QColor(Qt::red));
    EXPECT_TRUE(store.customColors().isEmpty());

    QTest::mouseClick(&control, Qt::LeftButton);
    control.panel()->hueSlider()->resize(180, 14);
    QTest::mousePress(control.panel()->hueSlider(), Qt::LeftButton, {}, QPoint(60, 7));
    control.applyCustomColorDraft();
    EXPECT_FALSE(control.showsPicker());
    EXPECT_TRUE(ColorPaletteStore::colorsMatch(selected, QColor(0, 255, 0)));
    ASSERT_EQ(store.customColors().size(), 1);
    control.beginCustomColorDraft();
    control.applyCustomColorDraft();
    EXPECT_EQ(store.customColors().size(), 1) << "the same colour twice is stored once";

    // A clear selection starts on the previous draft; the control's own click cancels back to clear.
    selected = Qt::transparent;
    control.selectedColorChanged();
    QTest::mouseClick(&control, Qt::LeftButton);
    EXPECT_TRUE(ColorPaletteStore::colorsMatch(selected, QColor(0, 255, 0)));
    QTest::mouseClick(&control, Qt::LeftButton);
    EXPECT_FALSE(control.showsPicker());
    EXPECT_TRUE(ColorPaletteStore::isClear(selected));
}

TEST(AnnotateColorSwatchButton, TheBadgeDeletesAndScalesWithTheSwatch) {
    int deletes = 0, actions = 0;
    ColorSwatchButton with(
        Qt::blue, false, 20, [&] { ++deletes; }, [&] { ++actions; });
    with.show();
    ASSERT_TRUE(with.deleteButton());
    QTest::mouseClick(with.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(actions, 0);
    ColorSwatchButton without(Qt::blue, false, 20, {}, [&] { ++actions; });
    EXPECT_FALSE(without.deleteButton());
    EXPECT_EQ(ColorSwatchButton::deleteCrossSize(20), 10);
    EXPECT_EQ(ColorSwatchButton::deleteBackingSize(20), 9);
    EXPECT_DOUBLE_EQ(ColorSwatchButton::deleteCrossSize(30), 14.4);
    EXPECT_DOUBLE_EQ(ColorSwatchButton::deleteBackingSize(30), 12.6);
    // Without a size the swatch fills its square cell, the badge overhanging its corner.
    ColorSwatchButton flexible(Qt::blue, true, std::nullopt, [&] { ++deletes; }, {});
    flexible.resize(40, 40);
    flexible.show();
    EXPECT_TRUE(flexible.hasHeightForWidth());
    EXPECT_EQ(flexible.swatch()->geometry(), QRect(0, 4, 36, 36));
    EXPECT_TRUE(qobject_cast<ColorSwatchStyle*>(flexible.swatch()->graphicsEffect()));
    EXPECT_EQ(flexible.deleteButton()->geometry().topRight(), QPoint(39, 0));
    EXPECT_TRUE(ColorPaletteStore::isClear(QColor::fromRgbF(1, 0, 0, 0.0005f)));
    EXPECT_FALSE(ColorPaletteStore::isClear(QColor::fromRgbF(1, 0, 0, 0.002f)));
}
