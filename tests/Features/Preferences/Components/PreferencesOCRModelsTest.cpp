#include "Features/Preferences/Components/PreferencesCustomOCRModelSheet.h"
#include "Features/Preferences/Components/PreferencesOCRModelListView.h"
#include "Features/Preferences/Components/PreferencesOCRModelListViewModel.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "Services/Media/OCR/CustomOCRModelStore.h"
#include "Services/Media/OCR/RemoteOCRError.h"
#include "Services/Networking/URLSession.h"
#include "Services/Security/OCRKeychainStore.h"
#include "support/InMemoryKeychain.h"
#include "support/LocalHTTPServer.h"
#include "support/PeerSkip.h"
#include "support/TempHome.h"
#include "support/TestKeyring.h"
#include "support/WaitUntil.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QByteArray completion = R"({"choices":[{"message":{"content":"ok"}}]})";

CustomOCRModel model(const QString& name, const QString& baseURL, bool hasKey = false) {
    CustomOCRModel m;
    m.id = QUuid::createUuid();
    m.name = name;
    m.baseURL = baseURL;
    m.modelIdentifier = QStringLiteral("gpt-4o-mini");
    m.hasAPIKey = hasKey;
    m.createdAt = m.updatedAt = QDateTime::currentDateTimeUtc();
    return m;
}

class OCRModelsTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    InMemoryKeychain memory;
    OCRKeychainStore keys{memory};
    CustomOCRModelStore store{defaults, keys};
    URLSession session;
    LocalHTTPServer server{
        [](const LocalHTTPServer::Request&) { return LocalHTTPServer::json(200, completion); }};
    QString base() const { return server.baseURL().toString() + "v1"; }

    std::unique_ptr<PreferencesOCRModelListViewModel> viewModel() {
        return std::make_unique<PreferencesOCRModelListViewModel>(defaults, store, keys, session);
    }
};

TEST_F(OCRModelsTest, StoredSelectionIsNormalisedOnlyWhenUnreadable) {
    EXPECT_TRUE(PreferencesOCRModelListViewModel::storedSelection(defaults).isBuiltIn());
    EXPECT_FALSE(defaults.hasStoredValue(OCRModelSelection::setting.name()));
    for (const char* junk : {"BuiltIn", "custom:not-a-uuid", "tesseract"}) {
        defaults.set(OCRModelSelection::setting.name(), QString::fromLatin1(junk));
        EXPECT_TRUE(PreferencesOCRModelListViewModel::storedSelection(defaults).isBuiltIn()) << junk;
        EXPECT_EQ(defaults.string(OCRModelSelection::setting.name()), "builtin") << junk;
    }
    // A model that no longer exists stays chosen (recognition falls back) and marks no row.
    const QUuid gone = QUuid::createUuid();
    const QString goneValue = OCRModelSelection::custom(gone).persistedValue();
    defaults.set(OCRModelSelection::setting.name(), goneValue);
    PreferencesOCRModelListView view(viewModel(), {});
    EXPECT_EQ(view.viewModel().selection, OCRModelSelection::custom(gone));
    EXPECT_FALSE(view.rowIsMarked(std::nullopt));
    EXPECT_EQ(defaults.string(OCRModelSelection::setting.name()), goneValue);
    // Choosing it again changes nothing.
    view.tapRow(gone);
    EXPECT_EQ(defaults.string(OCRModelSelection::setting.name()), goneValue);
}

TEST_F(OCRModelsTest, RowsSelectAndRemovalWaitsForTheQuestion) {
    const CustomOCRModel first = model("Local", base() + "?token=secret");
    const CustomOCRModel second = model("Other", "https://ocr.example.com/v1");
    store.add(first);
    store.add(second);
    bool answer = false;
    QStringList asked;
    PreferencesOCRModelListView::Dialogs dialogs;
    dialogs.confirmRemoval = [&](QWidget*, const QString& name, std::function<void(bool)> answered) {
        asked << name;
        answered(answer);
    };
    PreferencesOCRModelListView view(viewModel(), dialogs);
    const QList<QStringList> rows = view.rowTexts();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{"Built-in OCR", "Tesseract on-device recognition"}));
    // The list never shows a token of the address.
    EXPECT_EQ(rows[1], (QStringList{"Local", base()}));
    EXPECT_TRUE(view.rowIsMarked(std::nullopt));

    view.tapRow(first.id);
    EXPECT_TRUE(view.rowIsMarked(first.id));
    EXPECT_EQ(defaults.string(OCRModelSelection::setting.name()),
              OCRModelSelection::custom(first.id).persistedValue());

    view.requestRemoval(first);
    EXPECT_EQ(asked, QStringList{"Local"});
    EXPECT_EQ(store.models().size(), 2);
    answer = true;
    view.requestRemoval(second);
    EXPECT_TRUE(view.rowIsMarked(first.id));
    view.requestRemoval(first);
    EXPECT_TRUE(store.models().isEmpty());
    EXPECT_TRUE(view.rowIsMarked(std::nullopt));
    EXPECT_EQ(defaults.string(OCRModelSelection::setting.name()), "builtin");
    EXPECT_EQ(view.rowTexts().size(), 1);
}

// One test at a time; the row shows it; the result is shown once and the elapsed time loses its
// fraction. A refusal shows the server's text.
TEST_F(OCRModelsTest, ConnectionTestsRunOneAtATimeAndReportTheirOutcome) {
    const CustomOCRModel local = model("Local", base());
    const CustomOCRModel other = model("Other", base());
    store.add(local);
    store.add(other);
    QList<QPair<QString, QString>> shown;
    PreferencesOCRModelListView::Dialogs dialogs;
    dialogs.showTestResult = [&](QWidget*, const QString& title, const QString& message) {
        shown.append({title, message});
    };
    ASSERT_TRUE(keys.saveKey("sk-local", local.id));
    PreferencesOCRModelListView view(viewModel(), dialogs);
    view.requestTest(local);
    EXPECT_TRUE(view.rowIsTesting(local.id));
    view.requestTest(other);
    EXPECT_FALSE(view.rowIsTesting(other.id));
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }, 10000));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].first, "Connection Successful");
    EXPECT_TRUE(QRegularExpression("^Connected \\(\\d+ ms\\)$").match(shown[0].second).hasMatch())
        << shown[0].second.toStdString();
    EXPECT_FALSE(view.rowIsTesting(local.id));
    EXPECT_FALSE(view.viewModel().connectionTestResult);
    ASSERT_EQ(server.requests().size(), 1);
    // The list's test sends the key the keyring holds for the model.
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer sk-local");

    server.setHandler(
        [](const LocalHTTPServer::Request&) { return LocalHTTPServer::json(401, R"({"error":"bad key"})"); });
    view.requestTest(other);
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 2; }, 10000));
    EXPECT_EQ(shown[1].first, "Connection Failed");
    EXPECT_EQ(shown[1].second, RemoteOCRError::of(RemoteOCRError::Kind::unauthorized).localizedDescription());

    EXPECT_EQ(ocrConnectionTestMessage(0.0129), "Connected (12 ms)");

    // A token in the address never reaches the message.
    const CustomOCRModel closed = model("Closed", "http://127.0.0.1:1/v1?token=s3cret");
    store.add(closed);
    view.requestTest(closed);
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 3; }, 10000));
    EXPECT_EQ(shown[2].first, "Connection Failed");
    EXPECT_FALSE(shown[2].second.contains("s3cret")) << shown[2].second.toStdString();
}

// A test whose list went away before the answer touches nothing.
TEST_F(OCRModelsTest, LateTestResultsReachNoClosedView) {
    const CustomOCRModel local = model("Local", base());
    store.add(local);
    int shown = 0;
    PreferencesOCRModelListView::Dialogs dialogs;
    dialogs.showTestResult = [&](QWidget*, const QString&, const QString&) { ++shown; };
    auto view = std::make_unique<PreferencesOCRModelListView>(viewModel(), dialogs);
    view->requestTest(local);
    view.reset();
    waitUntil([&] { return server.requests().size() == 1; }, 10000);
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(shown, 0);
}

TEST_F(OCRModelsTest, ASheetClosedDuringItsTestShowsNothingLater) {
    auto sheet = std::make_unique<PreferencesCustomOCRModelSheet>(store, keys, session, std::nullopt);
    sheet->nameField()->setText("Local");
    sheet->baseURLField()->setText(base());
    sheet->modelIdentifierField()->setText("m");
    sheet->testConnection();
    EXPECT_TRUE(sheet->isTesting());
    EXPECT_FALSE(sheet->testButton()->isEnabled());
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    sheet.reset();
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 1; }, 10000));
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(store.models().isEmpty());
}

TEST(CustomOCRModelSheet, BaseAddressesThatMayCarryAKey) {
    const std::pair<const char*, bool> cases[] = {
        {"https://api.example.com/v1", true},
        {"HTTPS://API.EXAMPLE.COM/", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.3.4.5:11434/v1", true},
        {"http://localhost:1234", true},
        {"http://[::1]:8080/v1", true},
        {"  https://api.example.com/v1?x=1  ", true},
        {"http://example.com", false},
        {"http://10.0.0.2:8080", false},
        {"https://user:pass@api.example.com/v1", false},
        {"https://user@api.example.com/v1", false},
        {"ftp://files.example.com", false},
        {"api.example.com/v1", false},
        {"https://", false},
        {"https:///v1", false},
        {"", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(PreferencesCustomOCRModelSheet::isValidBaseURL(QString::fromLatin1(text)), valid) << text;
}

TEST_F(OCRModelsTest, SheetValidatesTrimsAndSavesWithoutAKey) {
    PreferencesCustomOCRModelSheet sheet(store, keys, session, std::nullopt);
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    sheet.nameField()->setText("   ");
    sheet.baseURLField()->setText(base());
    sheet.modelIdentifierField()->setText("llava");
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    EXPECT_FALSE(sheet.testButton()->isEnabled());
    sheet.nameField()->setText("  Local  ");
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    sheet.promptField()->setPlainText("  \n ");
    // Return saves.
    sheet.show();
    QTest::keyClick(sheet.modelIdentifierField(), Qt::Key_Return);
    ASSERT_EQ(store.models().size(), 1);
    const CustomOCRModel saved = store.models().first();
    EXPECT_EQ(saved.name, "Local");
    EXPECT_FALSE(saved.prompt);
    EXPECT_FALSE(saved.hasAPIKey);
    EXPECT_EQ(memory.saveCount, 0);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);

    // Escape closes without saving.
    PreferencesCustomOCRModelSheet other(store, keys, session, std::nullopt);
    other.nameField()->setText("Second");
    other.baseURLField()->setText(base());
    other.modelIdentifierField()->setText("m");
    other.show();
    QTest::keyClick(other.nameField(), Qt::Key_Escape);
    EXPECT_EQ(other.result(), QDialog::Rejected);
    EXPECT_EQ(store.models().size(), 1);
}

// An edit whose server changed never sends the stored key there; on the saved server it does.
TEST_F(OCRModelsTest, EditTestsSendTheStoredKeyOnlyToTheSavedServer) {
    CustomOCRModel saved = model("Local", base(), true);
    store.add(saved);
    ASSERT_TRUE(keys.saveKey("sk-stored", saved.id));
    LocalHTTPServer elsewhere{
        [](const LocalHTTPServer::Request&) { return LocalHTTPServer::json(200, completion); }};
    PreferencesCustomOCRModelSheet sheet(store, keys, session, saved);
    EXPECT_TRUE(sheet.apiKeyField()->text().isEmpty());
    EXPECT_EQ(sheet.apiKeyField()->echoMode(), QLineEdit::Password);
    const auto runTest = [&] {
        QSignalSpy finished(&sheet, &PreferencesCustomOCRModelSheet::testFinished);
        sheet.testConnection();
        EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }, 10000));
    };
    runTest();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer sk-stored");
    EXPECT_TRUE(sheet.testMessageLabel()->text().startsWith("Connected ("));

    // The same host on another port is another server.
    sheet.baseURLField()->setText(elsewhere.baseURL().toString() + "v1");
    runTest();
    ASSERT_EQ(elsewhere.requests().size(), 1);
    EXPECT_TRUE(elsewhere.requests()[0].header("authorization").isEmpty());
    sheet.apiKeyField()->setText("sk-typed");
    runTest();
    EXPECT_EQ(elsewhere.requests()[1].header("authorization"), "Bearer sk-typed");
    EXPECT_EQ(keys.readKey(saved.id).value(), "sk-stored");
}

TEST_F(OCRModelsTest, AKeyRefusedByTheKeyringLeavesNothingHalfSaved) {
    CustomOCRModel saved = model("Local", base(), false);
    store.add(saved);
    memory.state = InMemoryKeychain::State::locked;
    // A new model: not kept, and the error shows.
    PreferencesCustomOCRModelSheet adding(store, keys, session, std::nullopt);
    adding.nameField()->setText("New");
    adding.baseURLField()->setText(base());
    adding.modelIdentifierField()->setText("m");
    adding.apiKeyField()->setText("sk-new");
    adding.save();
    EXPECT_EQ(store.models().size(), 1);
    EXPECT_FALSE(adding.saveErrorLabel()->isHidden());
    EXPECT_FALSE(adding.saveErrorLabel()->text().isEmpty());
    EXPECT_NE(adding.result(), QDialog::Accepted);
    // An edit: neither the model nor its key changes.
    PreferencesCustomOCRModelSheet editing(store, keys, session, saved);
    editing.nameField()->setText("Renamed");
    editing.apiKeyField()->setText("sk-new");
    editing.save();
    EXPECT_EQ(store.models().first().name, "Local");
    EXPECT_FALSE(editing.saveErrorLabel()->isHidden());
    // An edit of a model removed meanwhile says so instead of closing as if saved.
    memory.state = InMemoryKeychain::State::unlocked;
    store.remove(saved.id);
    editing.save();
    EXPECT_TRUE(store.models().isEmpty());
    EXPECT_EQ(editing.saveErrorLabel()->text(),
              "This model was removed from the list. Cancel and add it again.");
    EXPECT_EQ(memory.saveCount, 0);
}

// The sheet against the private keyring of scripts/test.
class OCRModelKeyringTest : public OCRModelsTest {
protected:
    SecretServiceKeychain secrets;
    OCRKeychainStore keyring{secrets};
    CustomOCRModelStore keyringStore{defaults, keyring};
    void SetUp() override {
        if (!haveTestKeyring())
            ZR_SKIP_WITHOUT_PEER("needs the test keyring of scripts/test");
    }
    void TearDown() override {
        if (haveTestKeyring())
            unlockDefaultCollection();
        for (const CustomOCRModel& m : keyringStore.models())
            keyring.deleteKey(m.id);
    }
    PreferencesCustomOCRModelSheet* fill(PreferencesCustomOCRModelSheet* sheet, const QString& key) {
        sheet->nameField()->setText("Keyring");
        sheet->baseURLField()->setText(base());
        sheet->modelIdentifierField()->setText("m");
        sheet->apiKeyField()->setText(key);
        return sheet;
    }
};

TEST_F(OCRModelKeyringTest, SavedKeysAreInTheKeyringAndALockedOneRefusesANewModel) {
    PreferencesCustomOCRModelSheet sheet(keyringStore, keyring, session, std::nullopt);
    fill(&sheet, "sk-keyring")->save();
    ASSERT_EQ(keyringStore.models().size(), 1);
    const CustomOCRModel saved = keyringStore.models().first();
    EXPECT_TRUE(saved.hasAPIKey);
    EXPECT_EQ(keyring.readKey(saved.id).value(), "sk-keyring");
    EXPECT_FALSE(defaults.data(CustomOCRModelStore::settingsKey).contains("sk-keyring"));

    lockDefaultCollection();
    PreferencesCustomOCRModelSheet locked(keyringStore, keyring, session, std::nullopt);
    fill(&locked, "sk-locked")->save();
    EXPECT_EQ(keyringStore.models().size(), 1);
    EXPECT_EQ(locked.saveErrorLabel()->text(),
              OCRKeychainError{OCRKeychainError::Kind::keychainLocked}.localizedDescription());
}

} // namespace
