/*
 * Tests the state behind annotations drawn during a recording: tool choice by code and by key,
 * removal by count and by age, deletion, and the factory that turns a gesture into an annotation.
 * The Annotations fixture feeds the state a clock that moves only when a test advances it, and the
 * tests call removeExpired themselves, so fading and expiry are exact and need no waiting. New
 * annotations enter through appendAnnotation, which is also where a count limit takes effect.
 */
#include "Features/Recording/Models/RecordingAnnotationState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Services/Annotation/AnnotateShortcutManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each member is built from the ones above it, so their order matters. The clock callback captures
// `this`, so the fixture must not be copied or moved.
struct Annotations {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    AnnotateShortcutManager shortcuts{defaults};
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    RecordingAnnotationState state{nullptr, [this] { return now; }, &shortcuts};

    // Dereferences the factory's result unchecked, so `tool` must be one the factory accepts for
    // these points; text, for example, yields nothing.
    QUuid add(AnnotationToolType tool) {
        const auto item = RecordingAnnotationFactory::createAnnotation(tool, {0, 0}, {10, 10},
                                                                       {{0, 0}, {10, 10}}, Qt::red, 3);
        state.appendAnnotation(*item, tool);
        return item->id;
    }
    // Converts to whole milliseconds, so 2.75 s moves the clock by 2750 ms.
    void advance(double seconds) { now = now.addMSecs(qint64(seconds * 1000)); }
    // Ids come in the order of the state's list, oldest first, which the removal tests rely on.
    std::vector<QUuid> ids() const {
        std::vector<QUuid> out;
        for (const auto& e : state.annotations())
            out.push_back(e.id);
        return out;
    }
};

KeyEvent key(const QString& characters) {
    KeyEvent e;
    e.charactersIgnoringModifiers = characters;
    return e;
}

} // namespace

TEST(RecordingAnnotationState, StartsEmptyAndThePenOffReturnsToSelection) {
    Annotations a;
    EXPECT_TRUE(a.state.annotations().empty());
    EXPECT_EQ(a.state.selectedTool(), AnnotationToolType::selection);
    EXPECT_EQ(a.state.strokeWidth(), 3.0);
    EXPECT_FALSE(a.state.isAnnotationEnabled());
    EXPECT_FALSE(a.state.isCleanupTimerRunning());
    // A tool for which no mode was chosen reads as persist.
    EXPECT_EQ(a.state.clearMode(AnnotationToolType::arrow), AnnotationClearMode::persist());
    a.state.setAnnotationEnabled(true);
    a.state.setSelectedTool(AnnotationToolType::pencil);
    a.state.setAnnotationEnabled(false);
    EXPECT_EQ(a.state.selectedTool(), AnnotationToolType::selection);
    // Turning the pen on again does not bring the pencil back; the reset to selection on turning
    // off is lasting.
    a.state.setAnnotationEnabled(true);
    EXPECT_EQ(a.state.selectedTool(), AnnotationToolType::selection);
    a.state.startCleanupTimer();
    EXPECT_TRUE(a.state.isCleanupTimerRunning());
    a.state.stopCleanupTimer();
    EXPECT_FALSE(a.state.isCleanupTimerRunning());
}

// A key has to pass four gates: pen on, shortcut mode on, a tool offered on screen, and a shortcut
// that is not switched off. The test opens them one at a time, and a refused key leaves the
// current tool alone.
TEST(RecordingAnnotationState, ToolKeysCountOnlyInShortcutModeAndOnlyForTheOfferedTools) {
    Annotations a;
    EXPECT_FALSE(a.state.selectTool(key("r"))); // pen off
    a.state.setAnnotationEnabled(true);
    EXPECT_FALSE(a.state.selectTool(key("r"))); // shortcut mode off
    a.state.setShortcutModeActive(true);
    // The capital letter selects the tool too, so case does not matter.
    EXPECT_TRUE(a.state.selectTool(key("R")));
    EXPECT_EQ(a.state.selectedTool(), AnnotationToolType::rectangle);
    EXPECT_TRUE(a.state.selectTool(key("o")));
    EXPECT_EQ(a.state.selectedTool(), AnnotationToolType::oval);
    EXPECT_FALSE(a.state.selectTool(key("t"))); // the text tool is not offered on screen
    EXPECT_FALSE(a.state.selectTool(key("")));
    a.shortcuts.setShortcutEnabled(false, AnnotationToolType::arrow);
    EXPECT_FALSE(a.state.selectTool(key("a")));
    EXPECT_EQ(a.state.selectedTool(), AnnotationToolType::oval);
}

TEST(RecordingAnnotationState, CountLimitRemovesTheOldestOfTheSameToolOnly) {
    Annotations a;
    const QUuid arrow = a.add(AnnotationToolType::arrow);
    std::vector<QUuid> rects;
    for (int i = 0; i < 5; ++i)
        rects.push_back(a.add(AnnotationToolType::rectangle));
    a.state.setClearMode(AnnotationToolType::rectangle, AnnotationClearMode::countBased(3));
    EXPECT_EQ(a.state.annotations().size(), 6u); // choosing the mode removes nothing
    // The limit acts on this append: five rectangles plus this one make six, so the oldest three
    // go and rects[3], rects[4] and this one stay. The arrow is older than all of them but belongs
    // to another tool.
    const QUuid newest = a.add(AnnotationToolType::rectangle);
    EXPECT_EQ(a.ids(), (std::vector<QUuid>{arrow, rects[3], rects[4], newest}));
}

TEST(RecordingAnnotationState, TimedAnnotationsFadeInTheirLastHalfSecondThenGo) {
    Annotations a;
    a.state.setClearMode(AnnotationToolType::line, AnnotationClearMode::timeBased(3));
    const QUuid line = a.add(AnnotationToolType::line);
    const QUuid kept = a.add(AnnotationToolType::oval);
    // Of the 3 s lifetime 0.25 s is left, and the fade covers the last 0.5 s, so the opacity is
    // 0.25 / 0.5 = 0.5.
    a.advance(2.75);
    a.state.removeExpired();
    ASSERT_EQ(a.state.annotations().size(), 2u);
    EXPECT_DOUBLE_EQ(a.state.annotations().front().opacity, 0.5);
    // Back to persist: the faded entry keeps its opacity.
    a.state.setClearMode(AnnotationToolType::line, AnnotationClearMode::persist());
    a.advance(10);
    a.state.removeExpired();
    EXPECT_DOUBLE_EQ(a.state.annotations().front().opacity, 0.5);
    // Older than a new lifetime: gone at the next tick without fading.
    a.state.setClearMode(AnnotationToolType::line, AnnotationClearMode::timeBased(5));
    // Age counts from when the line was added, not from the change of mode: 2.75 + 10 = 12.75 s is
    // past the new 5 s.
    a.state.removeExpired();
    EXPECT_EQ(a.ids(), (std::vector<QUuid>{kept}));
    Q_UNUSED(line);
}

TEST(RecordingAnnotationState, DeleteClearAndTheFactory) {
    Annotations a;
    a.state.deleteSelected(); // nothing selected: nothing happens
    const QUuid first = a.add(AnnotationToolType::rectangle);
    const QUuid second = a.add(AnnotationToolType::oval);
    a.state.setSelectedAnnotationId(first);
    a.state.deleteSelected();
    EXPECT_EQ(a.ids(), (std::vector<QUuid>{second}));
    // Deleting also drops the selection, so no id of a removed annotation is left behind.
    EXPECT_FALSE(a.state.selectedAnnotationId());
    a.state.setStrokeWidth(6);
    a.state.clearAll();
    EXPECT_TRUE(a.state.annotations().empty());
    // Clearing removes annotations but keeps the drawing settings.
    EXPECT_EQ(a.state.strokeWidth(), 6);

    using F = AnnotationToolType;
    EXPECT_FALSE(
        RecordingAnnotationFactory::createAnnotation(F::pencil, {1, 1}, {1, 1}, {{1, 1}}, Qt::red, 3));
    EXPECT_FALSE(
        RecordingAnnotationFactory::createAnnotation(F::highlighter, {1, 1}, {1, 1}, {}, Qt::red, 3));
    EXPECT_FALSE(RecordingAnnotationFactory::createAnnotation(F::text, {1, 1}, {5, 5}, {}, Qt::red, 3));
    const auto dot =
        RecordingAnnotationFactory::createAnnotation(F::rectangle, {4, 4}, {4, 4}, {}, Qt::red, 3);
    // Unlike a pencil stroke of a single point, a shape without extent is still made, with empty
    // bounds at its start.
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->bounds, QRectF(4, 4, 0, 0));
    const auto stroke = RecordingAnnotationFactory::createAnnotation(
        F::pencil, {10, 20}, {0, 5}, {{10, 20}, {30, 0}, {0, 5}}, Qt::blue, 4);
    ASSERT_TRUE(stroke);
    // From (10, 20) to (0, 5) gives left 0, top 5, width 10 and height 15. The middle point at
    // (30, 0) lies outside, so bounds must not be read as the extent of the whole stroke.
    EXPECT_EQ(stroke->bounds, QRectF(0, 5, 10, 15)); // start and end only
    EXPECT_EQ(stroke->properties.strokeColor, QColor(Qt::blue));
    EXPECT_EQ(stroke->properties.strokeWidth, 4);
    EXPECT_EQ(stroke->properties.fontName, QStringLiteral("SF Pro"));
    const auto arrow =
        RecordingAnnotationFactory::createAnnotation(F::arrow, {0, 0}, {40, 0}, {}, Qt::red, 3);
    // `as` gives a null pointer for any other annotation type, so it is asserted before the
    // geometry is read.
    ASSERT_TRUE(arrow && arrow->type.as<AnnotationType::Arrow>());
    EXPECT_EQ(arrow->type.as<AnnotationType::Arrow>()->geometry.arrowType(), ArrowType::tapered);

    EXPECT_EQ(AnnotationClearMode::timeBased(10).displayName(), QStringLiteral("10s"));
    EXPECT_EQ(AnnotationClearMode::countBased(5).displayName(), QStringLiteral("Last 5"));
    EXPECT_EQ(AnnotationClearMode::persist().displayName(), QStringLiteral("Persist"));
    EXPECT_EQ(RecordingAnnotationState::clearModePresets().size(), 7u);
}
