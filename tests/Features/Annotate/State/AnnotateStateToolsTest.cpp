/*
 * Covers where the style of a new annotation comes from: built-in values, stored defaults, the
 * remembered entry of a tool, the image size for text, or the compact capture settings. Several
 * tests write raw values into the stored defaults before they create a state, because the state
 * reads them when it is made. The others switch tools or refit text and check what happens to the
 * selection and the open edit. Stored values are never trusted as they stand: they are clamped,
 * filtered or replaced by the built-in ones.
 */
#include "AnnotateStateFixture.h"

#include "Features/Annotate/Models/AnnotateQuickPropertiesSyncPreference.h"
#include "Shared/Models/AnnotateSettings.h"

#include <QJsonDocument>

namespace {

using ToolsTest = AnnotateStateTest;

TEST_F(ToolsTest, FreshDocumentHasTheBuiltInStyle) {
    auto state = makeState();
    EXPECT_EQ(state->toolStyle().strokeWidth(), 3);
    EXPECT_EQ(state->toolStyle().strokeColor(), QColor(255, 59, 48));
    // No fill is expressed as a fully transparent colour.
    EXPECT_EQ(state->toolStyle().fillColor().alpha(), 0);
    EXPECT_EQ(state->toolStyle().blurType(), BlurType::pixelated);
    EXPECT_EQ(state->toolStyle().arrowStyle(), ArrowStyle::straight);
    EXPECT_EQ(state->toolStyle().arrowType(), ArrowType::tapered);
    EXPECT_EQ(state->toolStyle().arrowEndHead(), ArrowEndpointStyle::arrow);
    EXPECT_EQ(state->toolStyle().watermarkText(), "Zelk Rovozizoro");
}

TEST_F(ToolsTest, StoredDefaultsLoadSanitizedAndFiltered) {
    // Mixes values out of range, a key that is not taken over and an unknown enum name; it must be
    // stored before makeState.
    defaults.set(
        AnnotateToolDefaultsKeys::parameterDefaults,
        QByteArray(R"({"strokeWidth":50,"fontSize":6,"lineStyle":"dashed","arrowStyle":"curvedLeft",)"
                   R"("arrowType":"bogus"})"));
    AnnotationProperties arrow;
    arrow.strokeColor = Qt::blue;
    const auto one = AnnotateToolPropertiesCoding::encode(arrow);
    defaults.set(AnnotateToolDefaultsKeys::toolParameterDefaults,
                 QJsonDocument(QJsonObject{{"arrow", one}, {"notATool", one}}).toJson());
    auto state = makeState();
    const auto& shared = state->toolStyle().sharedAnnotationParameterDefaults();
    // Too large a width is pulled down, 50 to 20, and too small a font size up, 6 to 12, so
    // neither falls back to its default.
    EXPECT_EQ(shared.strokeWidth, 20);
    EXPECT_EQ(shared.fontSize, 12);
    // The line style is left empty although the stored text names one.
    EXPECT_FALSE(shared.lineStyle);
    EXPECT_EQ(state->toolStyle().arrowStyle(), ArrowStyle::curvedLeft);
    // The unknown name costs just this field, which falls back to tapered; the arrow style from
    // the same text is kept.
    EXPECT_EQ(state->toolStyle().arrowType(), ArrowType::tapered);
    // The entry under an unknown tool name is dropped and the arrow entry next to it survives.
    ASSERT_EQ(state->toolStyle().annotationToolProperties().size(), 1);
    EXPECT_EQ(state->toolStyle().annotationToolProperties().value(AnnotationToolType::arrow).strokeColor,
              QColor(Qt::blue));
}

TEST_F(ToolsTest, MalformedStoredDefaultsAreIgnored) {
    // A value of the wrong type discards the stored set as a whole, and the array in the next line
    // is not the object that is expected there.
    defaults.set(AnnotateToolDefaultsKeys::parameterDefaults, QByteArray("{\"strokeWidth\":\"wide\"}"));
    defaults.set(AnnotateToolDefaultsKeys::toolParameterDefaults, QByteArray("[1]"));
    defaults.set(AnnotateToolDefaultsKeys::primaryColor, QByteArray("nonsense"));
    auto state = makeState();
    EXPECT_EQ(state->toolStyle().sharedAnnotationParameterDefaults(), SharedAnnotationParameterDefaults{});
    EXPECT_TRUE(state->toolStyle().annotationToolProperties().isEmpty());
    EXPECT_EQ(state->toolStyle().strokeColor(), QColor(255, 59, 48));
}

TEST_F(ToolsTest, RememberedStyleSurvivesIntoTheNextDocument) {
    // Without sync the tool's own entry is what a new annotation takes.
    defaults.set(AnnotateSettings::quickPropertiesSyncEnabled.name(), false);
    {
        // The first state is destroyed at the closing brace, so the second one can know the style
        // only from the stored defaults.
        auto state = makeState();
        state->toolStyle().updateDefaultAnnotationProperties(
            AnnotationToolType::rectangle, {.strokeWidth = 7, .strokeColor = QColor(Qt::blue)});
    }
    auto state = makeState();
    state->activateTool(AnnotationToolType::rectangle);
    EXPECT_EQ(state->toolStyle().strokeWidth(), 7);
    EXPECT_EQ(state->toolStyle().annotationCreationProperties(AnnotationToolType::rectangle).strokeColor,
              QColor(Qt::blue));
}

TEST_F(ToolsTest, ActivatingAToolCommitsTextAndClearsSelection) {
    auto state = makeState();
    const auto id = add(*state, textAt({0, 0, 80, 20}, "t "));
    state->document().setSelectedAnnotationIds({id});
    // The edit is still open when the tool changes; activating the tool has to commit it, which
    // trims "t " to "t".
    state->textEditing().beginTextEditing(id, true);
    std::optional<AnnotationToolType> heard;
    state->onToolActivated = [&](AnnotationToolType t) { heard = t; };
    state->activateTool(AnnotationToolType::rectangle);
    EXPECT_EQ(state->document().annotation(id)->type.as<AnnotationType::Text>()->text, "t");
    EXPECT_TRUE(state->document().selectedAnnotationIds().isEmpty());
    EXPECT_EQ(heard, AnnotationToolType::rectangle);
    state->document().setSelectedAnnotationIds({id});
    // Going to the selection tool is the exception: it keeps the selection.
    state->activateTool(AnnotationToolType::selection);
    EXPECT_EQ(state->document().selectedAnnotationId(), id);
}

TEST_F(ToolsTest, RecommendedTextSize) {
    // A 1 × 1 image still gets 16, so the size has a floor that keeps text usable on tiny images.
    const std::pair<QSizeF, double> cases[] = {
        {{1000, 800}, 20}, {{400, 300}, 16}, {{3000, 2000}, 36}, {{1, 1}, 16}, {{1200, 1200}, 32}};
    for (const auto& [size, expected] : cases)
        EXPECT_EQ(AnnotateToolStyleState::recommendedTextFontSize(size), expected)
            << size.width() << "x" << size.height();
    // The recommendation for 1000 × 800 also reaches the creation properties of the text tool.
    auto state = makeState(1000, 800);
    EXPECT_EQ(state->toolStyle().annotationCreationProperties(AnnotationToolType::text).fontSize, 20);
}

TEST_F(ToolsTest, InPlaceCaptureStyleComesFromTheCompactSettings) {
    auto state = makeState();
    // The width of 9 belongs to the normal editor and must not show up once the surface is the
    // inline capture.
    state->toolStyle().updateDefaultAnnotationProperties(AnnotationToolType::rectangle, {.strokeWidth = 9});
    state->toolStyle().setToolSurface(AnnotateToolSurface::inlineCapture);
    // The function called in place builds the base properties that the compact settings are
    // applied to.
    const auto expected =
        state->toolStyle().quorDrawSettings().creationProperties(AnnotationToolType::rectangle, [] {
            AnnotationProperties p;
            p.strokeColor = QColor(255, 59, 48);
            return p;
        }());
    EXPECT_EQ(state->toolStyle().annotationCreationProperties(AnnotationToolType::rectangle), expected);
}

TEST_F(ToolsTest, TextRefitKeepsTheTopAndTheRoomOnTheRight) {
    auto state = makeState(400, 300);
    auto item = textAt({300, 200, 300, 40}, "hello");
    add(*state, item);
    const QRectF refit =
        state->textEditing().resizedTextBounds(item.id, "hello", item.properties, item.bounds);
    // The image is 400 wide and the text starts at 300, so 400 - 300 = 100 remain of the 300 it
    // had.
    EXPECT_EQ(refit.width(), 100);
    // QRectF::bottom() is y plus height, 200 + 40 = 240. With y up that is the upper edge, which
    // must stay put when the height changes.
    EXPECT_DOUBLE_EQ(refit.bottom(), 240);
    const QRectF narrow =
        state->textEditing().resizedTextBounds(item.id, "hello", item.properties, {380, 200, 300, 40});
    // Just 400 - 380 = 20 would remain here, so the minimum width of 30 wins over the room.
    EXPECT_EQ(narrow.width(), 30);
}

} // namespace
