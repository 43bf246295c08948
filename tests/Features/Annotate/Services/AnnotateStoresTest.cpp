/*
 * Exercises the canvas preset store against settings supplied by the test fixture, checking both
 * what the calls return and which keys stay stored. Presets go in through the store or as raw JSON
 * under its keys, and come back through the load calls. The order of steps matters, since saving a
 * list and loading a default id can both remove the stored default.
 */
#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"
#include "support/StoreTest.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using CanvasPresetStoreTest = StoreTest;

namespace {
// A larger updatedSeconds makes a preset newer, and newer ones load first. The id is random, so a
// test must keep the returned value to refer to the preset again.
AnnotateCanvasPreset preset(const char* name, int updatedSeconds) {
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return {QUuid::createUuid(), QString::fromLatin1(name), {}, reference, reference.addSecs(updatedSeconds)};
}
QStringList names(const QList<AnnotateCanvasPreset>& presets) {
    QStringList list;
    for (const auto& p : presets)
        list.append(p.name);
    return list;
}
} // namespace

TEST_F(CanvasPresetStoreTest, LoadsNewestFirstAndPrunesTheDefault) {
    AnnotateCanvasPresetStore store(*defaults);
    EXPECT_TRUE(store.loadPresets().isEmpty());
    // Loading from an empty store must not write anything under the key.
    EXPECT_FALSE(defaults->hasStoredValue(AnnotateCanvasPresetStore::presetsKey));

    // B and C tie at 30 seconds, so the expected order B, C, A also shows that equal times keep
    // their saved order.
    const auto a = preset("A", 10), b = preset("B", 30), c = preset("C", 30);
    ASSERT_TRUE(store.savePresets({a, b, c}));
    // A second store on reopened settings reads the list, so it can't come from state held in the
    // first store object.
    EXPECT_EQ(names(AnnotateCanvasPresetStore(*reopened()).loadPresets()), (QStringList{"B", "C", "A"}));

    ASSERT_TRUE(store.saveDefaultPresetId(b.id));
    EXPECT_EQ(defaults->string(AnnotateCanvasPresetStore::defaultPresetIdKey),
              b.id.toString(QUuid::WithoutBraces).toUpper());
    // This list still has b, so the default stays; the next save leaves b out and takes the
    // default with it.
    store.savePresets({a, b});
    EXPECT_EQ(store.loadDefaultPresetId({a, b}), b.id);
    store.savePresets({a});
    EXPECT_FALSE(defaults->hasStoredValue(AnnotateCanvasPresetStore::defaultPresetIdKey));

    store.saveDefaultPresetId(c.id); // written even though no stored preset has it
    EXPECT_TRUE(defaults->hasStoredValue(AnnotateCanvasPresetStore::defaultPresetIdKey));
    // c is not in the list passed in, so loading returns nothing and removes the key as well.
    EXPECT_EQ(store.loadDefaultPresetId({a}), std::nullopt);
    EXPECT_FALSE(defaults->hasStoredValue(AnnotateCanvasPresetStore::defaultPresetIdKey));

    defaults->set(AnnotateCanvasPresetStore::defaultPresetIdKey, QStringLiteral("not-a-uuid"));
    EXPECT_EQ(store.loadDefaultPresetId({a}), std::nullopt);
    EXPECT_FALSE(defaults->hasStoredValue(AnnotateCanvasPresetStore::defaultPresetIdKey));
    // Ids are written in upper case, but a lower case one must still be read.
    defaults->set(AnnotateCanvasPresetStore::defaultPresetIdKey,
                  a.id.toString(QUuid::WithoutBraces).toLower());
    EXPECT_EQ(store.loadDefaultPresetId({a}), a.id);
    store.saveDefaultPresetId(std::nullopt);
    EXPECT_FALSE(defaults->hasStoredValue(AnnotateCanvasPresetStore::defaultPresetIdKey));
    store.saveDefaultPresetId(a.id);
    store.savePresets({});
    EXPECT_FALSE(defaults->hasStoredValue(AnnotateCanvasPresetStore::defaultPresetIdKey));
}

TEST_F(CanvasPresetStoreTest, OneUnreadablePresetIsSkippedAndKept) {
    AnnotateCanvasPresetStore store(*defaults);
    const auto a = preset("A", 10), b = preset("B", 20);
    QJsonArray array = AnnotateCanvasPreset::listToJson({a, b});
    const QJsonObject future{{"id", "x"}, {"name", "From a newer version"}};
    // Sits between two readable entries, so loading has to carry on past it to reach B.
    array.insert(1, future);
    defaults->set(AnnotateCanvasPresetStore::presetsKey, QJsonDocument(array).toJson());

    EXPECT_EQ(names(store.loadPresets()), (QStringList{"B", "A"}));
    EXPECT_TRUE(logger.contains("Skipped unreadable annotate canvas presets"));
    const auto c = preset("C", 40);
    ASSERT_TRUE(store.savePresets({c, b, a}));
    const QJsonArray saved = storedJson(*defaults, AnnotateCanvasPresetStore::presetsKey).array();
    // The three saved presets plus the unreadable entry, which moves from index 1 to the end.
    ASSERT_EQ(saved.size(), 4);
    EXPECT_EQ(saved.last().toObject(), future);
    EXPECT_EQ(names(store.loadPresets()), (QStringList{"C", "B", "A"}));

    // When the whole value can't be parsed the key is dropped, unlike a single bad entry, which is
    // kept.
    defaults->set(AnnotateCanvasPresetStore::presetsKey, QByteArray("[1,"));
    EXPECT_TRUE(store.loadPresets().isEmpty());
    EXPECT_FALSE(defaults->hasStoredValue(AnnotateCanvasPresetStore::presetsKey));
    EXPECT_TRUE(store.loadPresets().isEmpty());
}

TEST_F(CanvasPresetStoreTest, FailedSaveKeepsThePresetsAndTheDefault) {
    AnnotateCanvasPresetStore store(*defaults);
    const auto a = preset("A", 10), b = preset("B", 20);
    ASSERT_TRUE(store.savePresets({a, b}));
    ASSERT_TRUE(store.saveDefaultPresetId(b.id));
    // Must come after both saves, which have to succeed first.
    breakWrites();
    EXPECT_FALSE(store.savePresets({a}));
    EXPECT_TRUE(logger.contains("Failed to save annotate canvas presets"));
    EXPECT_EQ(names(store.loadPresets()), (QStringList{"B", "A"}));
    // A save that worked would have dropped b and its default; the failed one must leave both.
    EXPECT_EQ(store.loadDefaultPresetId({a, b}), b.id);
    EXPECT_FALSE(store.saveDefaultPresetId(std::nullopt));
    EXPECT_EQ(store.loadDefaultPresetId({a, b}), b.id);
}
