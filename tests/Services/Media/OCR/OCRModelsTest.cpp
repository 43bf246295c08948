/*
 * Covers custom OCR models from stored settings to the engine that finally reads the image.
 * CustomOCRModelStore keeps the model list in UserDefaults and the API keys in the keychain,
 * OCRModelResolver turns the stored selection into a provider, and OCRService runs it. The fixture
 * wires all of them to the same defaults, keychain and fake network, so a change made through one
 * object shows up in the others. Several tests write raw JSON or selection strings into the
 * defaults first, to see how loading copes with them.
 */
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Media/OCR/CustomOCRModelStore.h"
#include "Services/Media/OCR/OCRModelResolver.h"
#include "Services/Media/OCR/OCRService.h"
#include "Services/Media/OCR/RemoteOCRProvider.h"
#include "Services/Security/OCRKeychainStore.h"
#include "support/FakeTextRecognizer.h"
#include "support/FakeURLSession.h"
#include "support/InMemoryKeychain.h"
#include "support/RecordingLogger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One id in both spellings: the tests store either form and compare the text that is written back.
// upperID is derived from lowerID and has to stay below it, as these are initialised in order.
const QString lowerID = QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427");
const QString upperID = lowerID.toUpper();
const QUuid modelID = QUuid::fromString(lowerID);

CustomOCRModel makeModel(QUuid id = modelID, QString name = QStringLiteral("Local")) {
    // A fixed time in the past, so that a later change of updatedAt is certain to be newer.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    return CustomOCRModel{id,
                          std::move(name),
                          QStringLiteral("http://127.0.0.1:1234"),
                          QStringLiteral("qwen-vl"),
                          std::nullopt,
                          false,
                          t,
                          t};
}

// The members depend on those above them: defaults needs the folder, keys the keychain, and
// service holds pointers to four of them. Construction follows this order and destruction reverses
// it, so service must stay last.
class OCRModelsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    RecordingLogger logger;
    InMemoryKeychain keychain;
    OCRKeychainStore keys{keychain};
    FakeTextRecognizer recognizer;
    FakeURLSession session;
    OCRService service{{&recognizer, &defaults, &keys, &session}};

    // Writes the list behind the store's back, so entries can be malformed in ways add() would not
    // produce. A store that already exists sees them only after a reload.
    void storeList(const QJsonArray& array) {
        defaults.set(CustomOCRModelStore::settingsKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
    }
    QJsonArray storedList() const {
        return QJsonDocument::fromJson(defaults.data(CustomOCRModelStore::settingsKey)).array();
    }
    // Makes a new resolver for each call, so anything that carries over between two resolutions
    // must come from the stored defaults.
    OCRModelResolver resolver(const OCRModelAvailabilityChecking* availability = nullptr) {
        return OCRModelResolver(defaults, service, keys, session, availability);
    }
};

} // namespace

TEST_F(OCRModelsTest, SelectionParsing) {
    struct Case {
        QString stored;
        std::optional<QUuid> id;
    };
    // The prefix must match exactly and the id must be bare: braces, a trailing space or "Custom:"
    // give no custom model. Only the id's own letters may be in either case.
    const Case cases[] = {
        {QStringLiteral("builtin"), std::nullopt},
        {QStringLiteral("custom:") + lowerID, modelID},
        {QStringLiteral("custom:") + upperID, modelID},
        {QStringLiteral("custom:"), std::nullopt},
        {QStringLiteral("custom:{") + lowerID + u'}', std::nullopt},
        {QStringLiteral("custom:") + lowerID + u' ', std::nullopt},
        {QStringLiteral("Custom:") + lowerID, std::nullopt},
        {QStringLiteral("builtin "), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OCRModelSelection::fromPersistedValue(c.stored).customModelID, c.id)
            << c.stored.toStdString();
    // Whatever case was read, the id is written in upper case.
    EXPECT_EQ(OCRModelSelection::custom(modelID).persistedValue(), QStringLiteral("custom:") + upperID);
    EXPECT_EQ(OCRModelSelection::builtIn().persistedValue(), QStringLiteral("builtin"));
    EXPECT_EQ(OCRModelSelection::fromJson(QJsonValue(QStringLiteral("builtin"))).value(),
              OCRModelSelection::builtIn());
    // A JSON value that is not a string is an error, unlike an unknown string, which is read as
    // built-in.
    EXPECT_FALSE(OCRModelSelection::fromJson(QJsonValue(3)));
}

TEST_F(OCRModelsTest, StoredModelsLoadTolerantlyAndPersistCompletely) {
    // A lacks the optional fields, B lacks a required one and C has them all. B stands in the
    // middle to show that loading goes on after it.
    storeList({QJsonObject{{"id", lowerID},
                           {"name", "A"},
                           {"baseURL", "https://a"},
                           {"modelIdentifier", "m"},
                           {"unknown", 1}},
               QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                           {"name", "B"},
                           {"baseURL", "x"}},
               QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                           {"name", "C"},
                           {"baseURL", "https://c"},
                           {"modelIdentifier", "n"},
                           {"prompt", "Read it"},
                           {"hasAPIKey", true},
                           {"createdAt", 0.5},
                           {"updatedAt", 1.0}}});
    CustomOCRModelStore store(defaults, keys);
    // The entry without "modelIdentifier" is skipped and reported; the others stay.
    ASSERT_EQ(store.models().size(), 2);
    EXPECT_TRUE(logger.contains(QStringLiteral("Skipped unreadable custom OCR models")));
    const auto& a = store.models()[0];
    EXPECT_FALSE(a.prompt);
    EXPECT_FALSE(a.hasAPIKey);
    // A missing creation time is replaced by the time of loading; five seconds leave room for a
    // slow run.
    EXPECT_LE(std::abs(a.createdAt.secsTo(QDateTime::currentDateTimeUtc())), 5);
    const auto& c = store.models()[1];
    // Stored times count seconds from the start of 2001 in UTC, not from 1970: 0.5 is half a
    // second after midnight on that day.
    EXPECT_EQ(c.createdAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 500), Qt::UTC));

    // Nothing is changed in the model; the call is there to make the store write its whole list.
    store.update(store.models()[0]);
    const QJsonArray written = storedList();
    // The readable models come first and the unreadable entry moves to the end, so B, once second,
    // is now third.
    ASSERT_EQ(written.size(), 3); // the unreadable entry is kept as it was
    const QJsonObject first = written[0].toObject();
    EXPECT_EQ(first.value("id").toString(), upperID);
    EXPECT_FALSE(first.contains("prompt"));
    EXPECT_TRUE(first.value("createdAt").isDouble());
    EXPECT_EQ(written[1].toObject().value("prompt").toString(), QStringLiteral("Read it"));
    EXPECT_EQ(written[2].toObject().value("name").toString(), QStringLiteral("B"));

    // If the value is not JSON at all there is no entry to save, so the reload drops the stored
    // value too.
    defaults.set(CustomOCRModelStore::settingsKey, QByteArray("not json"));
    store.reloadFromDefaults();
    EXPECT_TRUE(store.models().isEmpty());
    EXPECT_FALSE(defaults.hasStoredValue(CustomOCRModelStore::settingsKey));
}

TEST_F(OCRModelsTest, StoreChangesKeysAndSelection) {
    CustomOCRModelStore store(defaults, keys);
    const QUuid other = QUuid::createUuid();
    store.add(makeModel());
    store.add(makeModel(other, QStringLiteral("Other")));
    // Adding the same id again is allowed; lookups by id then return the first record, here
    // "Local".
    store.add(makeModel(modelID, QStringLiteral("Twin")));
    EXPECT_EQ(store.model(modelID)->name, QStringLiteral("Local"));

    auto changed = makeModel(other, QStringLiteral("Renamed"));
    // The record is found by its id, and the store sets updatedAt itself: the old time in the
    // argument is not kept.
    store.update(changed);
    EXPECT_EQ(store.models()[1].name, QStringLiteral("Renamed"));
    EXPECT_GT(store.models()[1].updatedAt, changed.updatedAt);

    // The key goes to the keychain, while the model only records that there is one. Both sides are
    // checked, as they have to change together.
    ASSERT_TRUE(store.setAPIKey(QStringLiteral("sk-1"), modelID));
    EXPECT_TRUE(store.model(modelID)->hasAPIKey);
    EXPECT_EQ(keys.readKey(modelID).value(), QStringLiteral("sk-1"));
    // An empty key deletes the entry. readKey() then succeeds with an empty optional, which is not
    // the same as a failed read.
    ASSERT_TRUE(store.setAPIKey(QString(), modelID));
    EXPECT_FALSE(store.model(modelID)->hasAPIKey);
    EXPECT_FALSE(keys.readKey(modelID).value());

    // While the keychain is locked the key cannot be saved, so the model must stay exactly as it
    // was and not claim a key.
    keychain.state = InMemoryKeychain::State::locked;
    const auto before = *store.model(other);
    EXPECT_FALSE(store.setAPIKey(QStringLiteral("sk-2"), other));
    EXPECT_EQ(*store.model(other), before);
    keychain.state = InMemoryKeychain::State::unlocked;

    // The selection names the model about to be removed, so removal must also reset it; otherwise
    // it would point to nothing.
    defaults.set(OCRModelSelection::setting.name(), QStringLiteral("custom:") + upperID);
    store.remove(modelID);
    EXPECT_EQ(store.models().size(), 1); // both records with that id
    EXPECT_EQ(defaults.string(OCRModelSelection::setting.name()), QStringLiteral("builtin"));
    EXPECT_EQ(
        logger.entries(QStringLiteral("Active custom OCR model removed; selection reset to built-in")).size(),
        1u);

    // The same situation with the id in lower case: here the stored text is left as it is when the
    // model goes.
    defaults.set(OCRModelSelection::setting.name(),
                 QStringLiteral("custom:") + other.toString(QUuid::WithoutBraces));
    store.remove(other);
    EXPECT_EQ(defaults.string(OCRModelSelection::setting.name()),
              QStringLiteral("custom:") + other.toString(QUuid::WithoutBraces));
}

TEST_F(OCRModelsTest, ResolutionTable) {
    // Nothing stored: built-in, nothing written.
    auto r = resolver().resolveStoredSelection();
    EXPECT_TRUE(r.selection.isBuiltIn());
    EXPECT_EQ(r.provider->engine(), OCREngine::vision);
    EXPECT_FALSE(defaults.hasStoredValue(OCRModelSelection::setting.name()));

    // Strings that cannot be parsed are replaced by "builtin" without a log entry, as the empty
    // log after the loop shows.
    for (const QString& malformed :
         {QStringLiteral("builtin "), QStringLiteral("Builtin"), QStringLiteral("custom:zz")}) {
        defaults.set(OCRModelSelection::setting.name(), malformed);
        EXPECT_TRUE(resolver().resolveStoredSelection().selection.isBuiltIn());
        EXPECT_EQ(defaults.string(OCRModelSelection::setting.name()), QStringLiteral("builtin"));
    }
    EXPECT_TRUE(logger.entries().empty());

    // A missing model: fall back, rewrite, one warning; then silence.
    defaults.set(OCRModelSelection::setting.name(), QStringLiteral("custom:") + upperID);
    // The string is well formed but no such model is stored. This is reported, with the lost
    // selection and the reason.
    r = resolver().resolveStoredSelection();
    EXPECT_TRUE(r.selection.isBuiltIn());
    const auto warnings =
        logger.entries(QStringLiteral("OCR model selection unavailable; falling back to built-in"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].context->value(QStringLiteral("selection")), QStringLiteral("custom:") + upperID);
    EXPECT_EQ(warnings[0].context->value(QStringLiteral("reason")), QStringLiteral("custom model missing"));
    (void)resolver().resolveStoredSelection();
    // The first call has already rewritten the selection to "builtin", so the second finds nothing
    // wrong and the count stays at one.
    EXPECT_EQ(
        logger.entries(QStringLiteral("OCR model selection unavailable; falling back to built-in")).size(),
        1u);

    // A lower-case stored id that matches: the remote provider, the value left as stored.
    CustomOCRModelStore store(defaults, keys);
    store.add(makeModel());
    defaults.set(OCRModelSelection::setting.name(), QStringLiteral("custom:") + lowerID);
    r = resolver().resolveStoredSelection();
    EXPECT_EQ(r.selection, OCRModelSelection::custom(modelID));
    EXPECT_EQ(r.provider->engine(), OCREngine::remote);
    // A valid selection is not rewritten, even though its spelling differs from the one
    // persistedValue() would produce.
    EXPECT_EQ(defaults.string(OCRModelSelection::setting.name()), QStringLiteral("custom:") + lowerID);

    // Another entry that lacks "modelIdentifier" no longer hides the good one.
    QJsonArray list = storedList();
    // The bad entry is appended to the stored JSON itself, which the next resolver reads afresh.
    list.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"name", "bad"}});
    storeList(list);
    EXPECT_EQ(resolver().resolveStoredSelection().provider->engine(), OCREngine::remote);

    // A checker that says yes for a model that is not stored: built-in provider, selection kept.
    struct Always : OCRModelAvailabilityChecking {
        bool customModelExists(const QUuid&) const override { return true; }
    } always;
    const QUuid ghost = QUuid::createUuid();
    // resolve() takes the selection as an argument. The result keeps naming the custom model while
    // the built-in engine does the work.
    r = resolver(&always).resolve(OCRModelSelection::custom(ghost));
    EXPECT_EQ(r.selection, OCRModelSelection::custom(ghost));
    EXPECT_EQ(r.provider->engine(), OCREngine::vision);
}

TEST_F(OCRModelsTest, EntryPointsReachTheSelectedEngineAndKeepItsErrors) {
    // The recognizer finds one line of blanks. That counts as success with empty text, not as an
    // error.
    recognizer.setHandler([](const auto&) {
        return FakeTextRecognizer::Result{{FakeTextRecognizer::line(QStringLiteral("   "), 0.9f)}};
    });
    QImage image(50, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    auto text =
        QCoro::waitFor(service.recognizeText(image, QStringLiteral("en"), OCRContentType::interfaceText));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isEmpty());

    auto missing =
        QCoro::waitFor(service.recognizeText(QImage(), std::nullopt, OCRContentType::interfaceText));
    ASSERT_FALSE(missing);
    // The error is a variant, and std::get throws if it holds another type, so this checks the
    // kind of error as well as its value.
    EXPECT_EQ(std::get<OCRError>(missing.error()), OCRError::imageConversionFailed());

    CustomOCRModelStore store(defaults, keys);
    store.add(makeModel());
    // From here on the remote model is selected, and the fake session answers each request with
    // status 500.
    defaults.set(OCRModelSelection::setting.name(), OCRModelSelection::custom(modelID).persistedValue());
    session.setHandler([](const auto&) { return FakeURLSession::http(500, "overloaded"); });
    // The count is taken just before the remote attempt, because the first part of the test has
    // already used the recognizer.
    const auto calls = recognizer.calls().size();
    auto remote =
        QCoro::waitFor(service.recognize(OCRRequest(image, std::nullopt, OCRContentType::interfaceText)));
    ASSERT_FALSE(remote);
    EXPECT_EQ(std::get<RemoteOCRError>(remote.error()),
              RemoteOCRError::httpStatus(500, QStringLiteral("overloaded")));
    EXPECT_EQ(recognizer.calls().size(), calls); // the on-device engine is not tried
}
