#include "Features/Annotate/Models/AnnotateClipboardImageBehavior.h"
#include "Features/Annotate/Models/AnnotateQuickPropertiesSyncPreference.h"
#include "Features/Annotate/Models/AnnotateToolPreference.h"
#include "Features/Annotate/Models/CombineSaveAsEditPreference.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Models/AnnotateSettings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

using Tool = AnnotationToolType;
using Behavior = AnnotateClipboardImageBehavior;
namespace Tools = AnnotateToolPreference;

class EditorPreferencesTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("d.json")};
};

TEST_F(EditorPreferencesTest, ClipboardBehaviourReadsOnlyExactRawValues) {
    EXPECT_EQ(AnnotateClipboardImageBehaviors::stored(defaults), Behavior::ask);
    const std::pair<QVariant, Behavior> cases[] = {
        {QStringLiteral("loadAutomatically"), Behavior::loadAutomatically},
        {QStringLiteral("doNothing"), Behavior::doNothing},
        {QStringLiteral("Ask"), Behavior::ask},
        {QStringLiteral("DoNothing"), Behavior::ask},
        {QStringLiteral("never"), Behavior::ask},
        {qlonglong(1), Behavior::ask},
    };
    for (const auto& [stored, expected] : cases) {
        defaults.set(AnnotateSettings::clipboardImageOpenBehavior.name(), stored);
        EXPECT_EQ(AnnotateClipboardImageBehaviors::stored(defaults), expected)
            << stored.toString().toStdString();
    }
    AnnotateClipboardImageBehaviors::persist(Behavior::doNothing, defaults);
    EXPECT_EQ(defaults.object(AnnotateSettings::clipboardImageOpenBehavior.name()),
              QVariant(QStringLiteral("doNothing")));
    EXPECT_EQ(displayName(Behavior::loadAutomatically), QStringLiteral("Load automatically"));
}

TEST_F(EditorPreferencesTest, OnlyInPlaceAnnotationToolsAreStartTools) {
    EXPECT_EQ(Tools::defaultTool(defaults), Tool::selection);
    for (const char* notAStartTool :
         {"crop", "mockup", "counter", "filledRectangle", "spotlight", "Arrow", ""}) {
        defaults.set(AnnotateSettings::defaultTool.name(), QString::fromLatin1(notAStartTool));
        EXPECT_EQ(Tools::defaultTool(defaults), Tool::selection) << notAStartTool;
    }
    defaults.set(AnnotateSettings::defaultTool.name(), QStringLiteral("arrow"));
    EXPECT_EQ(Tools::defaultTool(defaults), Tool::arrow);

    // Without remembering, the last tool is neither used nor written.
    defaults.set(Tools::lastUsedToolKey, QStringLiteral("pencil"));
    EXPECT_EQ(Tools::initialTool(defaults), Tool::arrow);
    Tools::remember(Tool::text, defaults);
    EXPECT_EQ(defaults.object(Tools::lastUsedToolKey), QVariant(QStringLiteral("pencil")));

    defaults.set(AnnotateSettings::rememberLastTool.name(), true);
    EXPECT_EQ(Tools::initialTool(defaults), Tool::pencil);
    Tools::remember(Tool::counter, defaults);
    EXPECT_EQ(defaults.object(Tools::lastUsedToolKey), QVariant(QStringLiteral("pencil")))
        << "a tool outside the in-place set is not remembered";
    Tools::remember(Tool::highlighter, defaults);
    EXPECT_EQ(Tools::initialTool(defaults), Tool::highlighter);
    defaults.set(Tools::lastUsedToolKey, QStringLiteral("counter"));
    EXPECT_EQ(Tools::initialTool(defaults), Tool::arrow) << "an unusable last tool falls back to the default";
}

// Boolean keys count only when they hold a Boolean exactly (or the numbers 0 and 1).
TEST_F(EditorPreferencesTest, BooleanKeysFallBackUnlessExactlyBoolean) {
    struct Case {
        QVariant stored;
        std::optional<bool> exact;
    };
    const Case cases[] = {
        {QVariant(), {}},           {true, true},       {false, false}, {qlonglong(0), false},
        {qlonglong(1), true},       {qlonglong(2), {}}, {0.5, {}},      {QStringLiteral("false"), {}},
        {QStringLiteral("YES"), {}}};
    for (const Case& c : cases) {
        for (const QString& key :
             {AnnotateSettings::rememberLastTool.name(), AnnotateSettings::combineSaveAsEdit.name(),
              AnnotateSettings::quickPropertiesSyncEnabled.name()}) {
            if (c.stored.isValid())
                defaults.set(key, c.stored);
            else
                defaults.remove(key);
        }
        const std::string label = c.stored.toString().toStdString();
        EXPECT_EQ(Tools::remembersLastTool(defaults), c.exact.value_or(false)) << label;
        EXPECT_EQ(CombineSaveAsEditPreference::isEnabled(defaults), c.exact.value_or(true)) << label;
        EXPECT_EQ(AnnotateQuickPropertiesSyncPreference::isEnabled(defaults), c.exact.value_or(true))
            << label;
    }
}

} // namespace
