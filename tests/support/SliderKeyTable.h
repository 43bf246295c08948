#pragma once

#include "Shared/Components/EditorKit/CompactSliderRow.h"
#include "Shared/Components/EditorKit/SidebarSlider.h"

#include <QLineEdit>

#include <QAccessible>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>
#include <vector>

// A side column's slider as a person drives it from the keyboard: every arrow key (plain, with
// Shift, on the keypad) moves the value one unit it shows, Page Up and Down ten, each press one
// undo step; the text beside it and what a screen reader hears follow; at a bound nothing moves.
struct SliderKeyCase {
    const char* name;
    SidebarSlider* slider;
    double start;   // where the arrows start, ten units inside both bounds
    double unit;    // the unit shown, in the value's own terms
    double minimum; // the value's bounds
    double maximum;
    std::function<void(double)> set;            // puts the document's value there
    std::function<double()> stored;             // the document's value
    std::function<QString()> shown;             // the text beside the slider
    std::function<QString(double)> textOf;      // the text shown for a value
    double heardFactor;                         // the number heard is value × this
    std::function<int()> undoSteps;             // the document's undo steps so far; none where it keeps none
    std::function<void()> settle = {};          // hands over a write the slider defers
    std::function<QString(double)> saidOf = {}; // what a screen reader hears for a value, where
                                                // it is not the text shown
};

inline void expectKeysStepOneShownUnit(const SliderKeyCase& c) {
    SCOPED_TRACE(c.name);
    struct Press {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int units;
    };
    const Press arrows[] = {
        {"Right", Qt::Key_Right, Qt::NoModifier, 1},
        {"Left", Qt::Key_Left, Qt::NoModifier, -1},
        {"Up", Qt::Key_Up, Qt::NoModifier, 1},
        {"Down", Qt::Key_Down, Qt::NoModifier, -1},
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, 1},
        {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, -1},
        {"keypad Right", Qt::Key_Right, Qt::KeypadModifier, 1},
        {"keypad Left", Qt::Key_Left, Qt::KeypadModifier, -1},
        {"Shift+keypad Down", Qt::Key_Down, Qt::ShiftModifier | Qt::KeypadModifier, -1},
    };
    const Press pages[] = {
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, 10},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, -10},
        {"Shift+Page Up", Qt::Key_PageUp, Qt::ShiftModifier, 10},
    };
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(c.slider);
    ASSERT_TRUE(heard && heard->valueInterface());
    EXPECT_NEAR(heard->valueInterface()->minimumValue().toDouble(), c.minimum * c.heardFactor, 1e-6);
    EXPECT_NEAR(heard->valueInterface()->maximumValue().toDouble(), c.maximum * c.heardFactor, 1e-6);
    EXPECT_NEAR(heard->valueInterface()->minimumStepSize().toDouble(), c.unit * c.heardFactor, 1e-6);
    const auto press = [&](const Press& p) {
        QTest::keyClick(c.slider, p.key, p.modifiers);
        if (c.settle)
            c.settle();
    };
    const auto expectAt = [&](double value) {
        EXPECT_NEAR(c.stored(), value, 1e-6);
        EXPECT_EQ(c.shown(), c.textOf(value));
        EXPECT_EQ(heard->text(QAccessible::Description), c.saidOf ? c.saidOf(value) : c.textOf(value));
        EXPECT_NEAR(heard->valueInterface()->currentValue().toDouble(), value * c.heardFactor, 1e-6);
    };
    const auto moves = [&](const Press& p, double from, double to) {
        SCOPED_TRACE(p.what);
        c.set(from);
        const int before = c.undoSteps ? c.undoSteps() : 0;
        press(p);
        expectAt(to);
        if (c.undoSteps) {
            EXPECT_EQ(c.undoSteps(), before + (to == from ? 0 : 1));
        }
    };
    for (const Press& p : arrows)
        moves(p, c.start, c.start + p.units * c.unit);
    // From the bound behind them, so that ten units fit in the shortest range.
    for (const Press& p : pages) {
        const double from = p.units > 0 ? c.minimum : c.maximum;
        moves(p, from, from + p.units * c.unit);
    }
    // Toward a bound the step ends on it; at it a press is no step at all.
    moves(pages[0], c.maximum - 3 * c.unit, c.maximum);
    moves(pages[1], c.minimum + 3 * c.unit, c.minimum);
    for (const Press& p : arrows)
        moves(p, p.units > 0 ? c.maximum : c.minimum, p.units > 0 ? c.maximum : c.minimum);
    for (const Press& p : pages)
        moves(p, p.units > 0 ? c.maximum : c.minimum, p.units > 0 ? c.maximum : c.minimum);
}

// The case of a side column's slider row over 0…maximum, its value typed into its field as a
// person types it (a fraction as a number of percent, heard with its sign); `afterSet` runs after
// each typed value.
inline SliderKeyCase sliderRowCase(const char* name, CompactSliderRow* row, double start, double unit,
                                   double maximum, std::function<double()> stored,
                                   std::function<int()> undoSteps = {}, std::function<void()> afterSet = {}) {
    const bool percent = maximum <= 1;
    const auto textOf = [percent](double v) { return QString::number(std::lround(percent ? v * 100 : v)); };
    return SliderKeyCase{name,
                         row->slider(),
                         start,
                         unit,
                         0,
                         maximum,
                         [row, textOf, afterSet](double v) {
                             row->field()->setText(textOf(v));
                             row->applyTextValue();
                             if (afterSet)
                                 afterSet();
                         },
                         std::move(stored),
                         [row] { return row->field()->text(); },
                         textOf,
                         percent ? 100.0 : 1.0,
                         std::move(undoSteps),
                         {},
                         [percent, textOf](double v) { return percent ? textOf(v) + u'%' : textOf(v); }};
}
