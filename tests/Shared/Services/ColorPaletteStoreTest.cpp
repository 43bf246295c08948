/*
 * Changes custom and favourite colours through the store's public calls, then checks the signals,
 * the colours in memory and what was written. Persistence is checked by reading the stored JSON or
 * by building a second store over reopened defaults. The drag tests at the end need no store: they
 * cover the text form of a dragged colour and its delivery, which happens only when the event loop
 * runs.
 */
#include "Shared/Services/ColorPaletteStore.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "support/StoreTest.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QSignalSpy>

#include <memory>

namespace {

using Role = ColorPaletteRole;

// Red, green and blue run from 0 to 255, but alpha from 0 to 1.
QColor rgb(int r, int g, int b, double alpha = 1) {
    return QColor::fromRgbF(r / 255.0, g / 255.0, b / 255.0, alpha);
}

// What the application does with the store's reports.
void logReport(const QString& message, const QString& key) {
    logWarning(DiagnosticLogCategory::annotate, message, LogContext{{QStringLiteral("key"), key}});
}

} // namespace

using ColorPaletteStoreTest = StoreTest;

TEST_F(ColorPaletteStoreTest, CustomColorsAddDedupeCapAndPersist) {
    ColorPaletteStore store(*defaults);
    QSignalSpy changed(&store, &ColorPaletteStore::customColorsChanged);
    store.addColor(rgb(255, 0, 0));
    store.addColor(QColor::fromRgbF(0.9995f, 0.0004f, 0, 1)); // matches red within 0.001
    store.addColor(rgb(0, 0, 255, 0.0005));                   // clear
    store.addColor(QColor());                                 // no components
    // Of the four calls only the first counts. The near duplicate, the clear colour and the
    // invalid one are dropped without a signal.
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(store.customColors().size(), 1);

    // With the red already there this makes 25 colours for 24 places. New ones go to the end and
    // the oldest falls out, so red is gone and the first of the loop is now in front.
    for (int i = 1; i <= 24; ++i)
        store.addColor(rgb(i, 100, 0));
    ASSERT_EQ(store.storedColors().size(), 24);
    EXPECT_TRUE(ColorPaletteStore::colorsMatch(store.customColors().front(), rgb(1, 100, 0)));
    EXPECT_TRUE(ColorPaletteStore::colorsMatch(store.customColors().back(), rgb(24, 100, 0)));

    ColorPaletteStore again(*reopened());
    EXPECT_EQ(again.storedColors(), store.storedColors());

    // Removing a colour that is not there still rewrites and notifies.
    changed.clear();
    store.removeColor(rgb(9, 9, 9));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.storedColors().size(), 24);
}

TEST_F(ColorPaletteStoreTest, FavouriteRowsAddMoveSwapAndRemove) {
    ColorPaletteStore store(*defaults);
    const QColor a = rgb(10, 0, 0), b = rgb(20, 0, 0), c = rgb(30, 0, 0), d = rgb(40, 0, 0),
                 e = rgb(50, 0, 0);
    // The fifth colour and the repeated first one are both turned away. A full row refuses
    // newcomers, unlike the custom list, which gives up its oldest.
    for (const QColor& color : {a, b, c, d, e, a})
        store.addFavorite(color, Role::annotationStroke);
    store.addFavorite(rgb(0, 0, 0, 0), Role::annotationFill); // clear colours are allowed here
    // Reduces a row to its red components, which differ for a to e, so that order can be compared
    // as plain numbers.
    const auto row = [&](Role role) {
        QList<QColor> colors = store.favoriteColors(role);
        QList<int> reds;
        for (const QColor& color : colors)
            reds.append(qRound(color.redF() * 255));
        return reds;
    };
    EXPECT_EQ(row(Role::annotationStroke), (QList<int>{10, 20, 30, 40})); // full at four
    EXPECT_EQ(store.favoriteColors(Role::annotationFill).size(), 1);

    QSignalSpy changed(&store, &ColorPaletteStore::favoriteColorsChanged);
    // The role tells the store which row the drag began in; nullopt stands for a colour from
    // outside the rows.
    const auto from = [](const QColor& color, std::optional<Role> role) {
        return *ColorDragPayload::make(color, role);
    };
    // A drop within the same row and without a target colour moves the dragged one to the end: 20
    // leaves the second place and the others close up.
    store.acceptFavoriteDrop(from(b, Role::annotationStroke), Role::annotationStroke);
    EXPECT_EQ(row(Role::annotationStroke), (QList<int>{10, 30, 40, 20}));
    store.acceptFavoriteDrop(from(b, Role::annotationStroke), Role::annotationStroke); // already last
    // Still one signal: a drop that leaves the order as it was does not notify.
    EXPECT_EQ(changed.count(), 1);
    // With a target colour in the same row the two change places: 10 and 40 swap, while 30 and 20
    // stay put.
    store.acceptFavoriteDrop(from(a, Role::annotationStroke), Role::annotationStroke, d);
    EXPECT_EQ(row(Role::annotationStroke), (QList<int>{40, 30, 10, 20}));
    // From elsewhere: copied, never swapped.
    store.acceptFavoriteDrop(from(e, std::nullopt), Role::textBackground, a);
    // Coming from another row also makes a copy, so 30 stays among the stroke colours. The drop
    // before it named a target that the empty row did not hold, and was simply added.
    store.acceptFavoriteDrop(from(c, Role::annotationStroke), Role::textBackground);
    EXPECT_EQ(row(Role::textBackground), (QList<int>{50, 30}));
    EXPECT_EQ(row(Role::annotationStroke), (QList<int>{40, 30, 10, 20}));

    // Removing a custom colour empties rows; an empty row leaves the stored object.
    store.addColor(e);
    store.removeFavorite(c, Role::textBackground);
    // The row held 50 and 30, and the line above took out 30. Deleting 50 as a custom colour
    // removes it from the favourites as well, which empties the row.
    store.removeColor(e);
    EXPECT_TRUE(store.favoriteColors(Role::textBackground).isEmpty());
    const QJsonObject stored = storedJson(*defaults, ColorPaletteStore::favoriteColorsKey).object();
    // QJsonObject gives its keys in sorted order, so this does not depend on which row was written
    // first.
    EXPECT_EQ(stored.keys(), (QStringList{"annotationFill", "annotationStroke"}));
    EXPECT_EQ(stored.value("annotationStroke").toArray().size(), 4);

    ColorPaletteStore again(*reopened());
    EXPECT_EQ(again.storedFavoriteColors(Role::annotationStroke),
              store.storedFavoriteColors(Role::annotationStroke));
    EXPECT_TRUE(again.isFavorite(d, Role::annotationStroke));
    EXPECT_FALSE(again.isFavorite(d, Role::annotationFill));
}

TEST_F(ColorPaletteStoreTest, UnreadableEntriesAreSkippedAndKept) {
    QJsonArray custom;
    for (int i = 0; i < 30; ++i)
        custom.append(QJsonObject{{"red", i / 100.0}, {"green", 0}, {"blue", 0}, {"alpha", 1}});
    const QJsonObject future{{"red", 1}, {"green", 1}, {"blue", 1}, {"space", "p3"}}; // no alpha
    // Put second on purpose, so that skipping it shifts the readable colours behind it.
    custom.insert(1, future);
    defaults->set(ColorPaletteStore::customColorsKey, QJsonDocument(custom).toJson());
    const QJsonObject favorites{
        {"annotationStroke", QJsonArray{QJsonObject{{"red", 1}, {"green", 0}, {"blue", 0}, {"alpha", 1}}, 7}},
        {"sidebarAccent", QJsonArray{QJsonObject{{"red", 0}, {"green", 1}, {"blue", 0}, {"alpha", 1}}}}};
    defaults->set(ColorPaletteStore::favoriteColorsKey, QJsonDocument(favorites).toJson());

    ColorPaletteStore store(*defaults);
    // Of the 31 entries one is unreadable, and the first 24 of the rest are loaded, red 0.00 to
    // 0.23. Index 1 is therefore 0.01, though the skipped entry stood there.
    EXPECT_EQ(store.storedColors().size(), 24);
    EXPECT_EQ(store.storedColors()[1].red, 0.01);
    EXPECT_EQ(store.favoriteColors(Role::annotationStroke).size(), 1);

    store.addFavorite(rgb(0, 0, 255), Role::annotationStroke);
    store.removeColor(rgb(0, 0, 0)); // rewrites the custom list
    const QJsonArray savedCustom = storedJson(*defaults, ColorPaletteStore::customColorsKey).array();
    // Removing black, the entry with red 0.00, leaves 23 colours, and the unreadable entry makes
    // 24. Such entries are written after the readable ones, so it has moved from index 1 to the
    // end.
    EXPECT_EQ(savedCustom.size(), 24);
    EXPECT_EQ(savedCustom.last().toObject(), future);
    const QJsonObject savedFavorites = storedJson(*defaults, ColorPaletteStore::favoriteColorsKey).object();
    // No call above touched this row, and rewriting the object must hand it back unchanged.
    EXPECT_EQ(savedFavorites.value("sidebarAccent"), favorites.value("sidebarAccent"));
    const QJsonArray stroke = savedFavorites.value("annotationStroke").toArray();
    // Red, the added blue, and then the 7 that is no colour.
    ASSERT_EQ(stroke.size(), 3);
    EXPECT_EQ(stroke.last(), QJsonValue(7));

    // Data that is no array at all is set aside whole.
    defaults->set(ColorPaletteStore::customColorsKey, QByteArray("{oops"));
    ColorPaletteStore fresh(*defaults);
    EXPECT_TRUE(fresh.customColors().isEmpty());
    // The raw bytes move to a key ending in ".unreadable" and the original key is cleared, so a
    // later save cannot overwrite them.
    EXPECT_FALSE(defaults->hasStoredValue(ColorPaletteStore::customColorsKey));
    EXPECT_EQ(defaults->data(ColorPaletteStore::customColorsKey + ".unreadable"), QByteArray("{oops"));
}

TEST_F(ColorPaletteStoreTest, FailedWriteLeavesTheColoursAsTheyWere) {
    ColorPaletteStore store(*defaults, logReport);
    store.addColor(rgb(1, 2, 3));
    store.addFavorite(rgb(1, 2, 3), Role::canvasBackground);
    // The two colours above must be saved before writes start to fail, because they are the state
    // that has to survive.
    breakWrites();
    QSignalSpy failed(&store, &ColorPaletteStore::saveFailed);
    QSignalSpy changed(&store, &ColorPaletteStore::customColorsChanged);
    store.addColor(rgb(4, 5, 6));
    store.addFavorite(rgb(4, 5, 6), Role::canvasBackground);
    store.removeColor(rgb(1, 2, 3));
    // A lower bound, one report for each call: the removed colour is in both lists, so its call
    // may report more than once.
    EXPECT_GE(failed.count(), 3);
    // Listeners hear of a change only when it was saved; here memory and storage both keep the
    // single colour they had.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store.customColors().size(), 1);
    EXPECT_EQ(store.favoriteColors(Role::canvasBackground).size(), 1);
    EXPECT_TRUE(logger.contains("Failed to save annotate custom colors"));
    EXPECT_TRUE(logger.contains("Failed to save annotate favorite colors"));
    const auto stored = storedJson(*defaults, ColorPaletteStore::customColorsKey).array();
    EXPECT_EQ(stored.size(), 1);
}

TEST(AnnotateColorDragPayload, PlainTextRoundTripAndRejections) {
    const auto payload =
        ColorDragPayload::make(QColor::fromRgbF(0.25f, 0.5f, 1, 0.75f), Role::annotationFill);
    ASSERT_TRUE(payload);
    const QString text = payload->encodedPlainText();
    EXPECT_TRUE(text.startsWith("com.zurivedizoduvu.annotate-color|"));
    EXPECT_EQ(ColorDragPayload::parsePlainText(text), payload);

    const auto encode = [](const QByteArray& json) {
        return QStringLiteral("com.zurivedizoduvu.annotate-color|") + QString::fromLatin1(json.toBase64());
    };
    // Neither a component out of range nor an unknown field is a reason to refuse the text.
    EXPECT_TRUE(
        ColorDragPayload::parsePlainText(encode(R"({"red":2,"green":0,"blue":0,"alpha":1,"extra":true})")));
    // Each string breaks at least one rule: no separator, nothing after it, a prefix in the wrong
    // case, characters outside base64, a space within it, no alpha, or a role that does not exist.
    for (const QString& bad : {QStringLiteral("com.zurivedizoduvu.annotate-color"),
                               QStringLiteral("com.zurivedizoduvu.annotate-color|"),
                               QStringLiteral("COM.zurivedizoduvu.annotate-color|e30="),
                               QStringLiteral("com.zurivedizoduvu.annotate-color|!!!!"),
                               QStringLiteral("com.zurivedizoduvu.annotate-color|e30 ="),
                               encode(R"({"red":1,"green":0,"blue":0})"),
                               encode(R"({"red":1,"green":0,"blue":0,"alpha":1,"sourceFavoriteRole":"x"})")})
        EXPECT_FALSE(ColorDragPayload::parsePlainText(bad)) << bad.toStdString();
    // Components are clamped when the colour is made.
    const auto wide = ColorDragPayload::parsePlainText(encode(R"({"red":2,"green":-1,"blue":0,"alpha":1})"));
    EXPECT_EQ(wide->color(), QColor::fromRgbF(1, 0, 0, 1));
}

TEST(AnnotateColorDragPayload, LoadReadsOnlyTheFirstPlainTextItem) {
    QMimeData image, broken, good;
    image.setImageData(QImage(1, 1, QImage::Format_RGB32));
    // Bytes that are not valid UTF-8: the item offers plain text, but none that can be read.
    broken.setData("text/plain", QByteArray("\xff\xfe", 2));
    good.setText(ColorDragPayload::make(Qt::red, std::nullopt)->encodedPlainText());
    // Without a plain text item load returns false and must not run the callback.
    EXPECT_FALSE(ColorDragPayload::load({&image}, [](auto) { FAIL(); }));

    // The outer optional tells whether the callback ran, the inner one whether it brought a
    // payload.
    std::optional<std::optional<ColorDragPayload>> delivered;
    EXPECT_TRUE(ColorDragPayload::load({&image, &broken, &good}, [&](auto p) { delivered = p; }));
    EXPECT_FALSE(delivered); // later, on the main loop
    QCoreApplication::processEvents();
    ASSERT_TRUE(delivered);
    // The unreadable item was the first with plain text, so it decides the result and the good one
    // after it is not tried.
    EXPECT_FALSE(*delivered);

    EXPECT_TRUE(ColorDragPayload::load({&good}, [&](auto p) { delivered = p; }));
    QCoreApplication::processEvents();
    // The variable still held the empty payload of the first load, so a value here can only come
    // from the second.
    EXPECT_TRUE(*delivered);
    // An invalid colour still yields a mime object, just one with no formats in it.
    EXPECT_TRUE(ColorDragPayload::itemProvider(QColor(), std::nullopt)->formats().isEmpty());
}
