// The Cloud pane over a real manager and usage service in a temporary home, with an in-memory
// keyring: how the saved storage's statistics are laid out.
#include "Features/Preferences/Cloud/CloudSettingsView.h"
#include "Features/Preferences/Cloud/CloudPasswordGateModel.h"
#include "Features/Preferences/Cloud/CloudSettingsModel.h"
#include "Features/Preferences/Cloud/CloudStatCard.h"
#include "Features/Preferences/Cloud/CloudUsageFooter.h"
#include "Features/Preferences/Components/SettingRow.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Cloud/CloudKeychainStore.h"
#include "Services/Cloud/CloudManager.h"
#include "Services/Cloud/CloudPasswordService.h"
#include "Services/Cloud/CloudUsageService.h"
#include "Services/Cloud/CloudUsageWorker.h"
#include "Services/Cloud/ZelkCloudDeviceIdentity.h"
#include "support/FakeURLSession.h"
#include "support/InMemoryKeychain.h"
#include "support/MemoryDeviceTokens.h"
#include "support/TempHome.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class CloudSettingsViewTest : public ::testing::Test {
protected:
    ViewRendering::ScopedTestPalette palette;
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    InMemoryKeychain keychain;
    CloudKeychainStore store{keychain};
    CloudPasswordService password{store, defaults};
    FakeURLSession session;
    MemoryDeviceTokens tokens;
    ZelkCloudDeviceIdentity identity{QUrl("http://127.0.0.1:9/"), session, tokens};
    std::unique_ptr<CloudManager> manager;
    std::unique_ptr<CloudUsageService> usage;

    CloudConfiguration s3() const {
        CloudConfiguration c;
        c.providerType = CloudProviderType::awsS3;
        c.bucket = "shots";
        c.region = "eu-west-1";
        c.expireTime = CloudExpireTime::day7;
        return c;
    }
    void makeManager() {
        CloudManager::Dependencies deps;
        deps.defaults = &defaults;
        deps.keychain = &store;
        deps.password = &password;
        deps.session = &session;
        deps.identity = &identity;
        deps.thumbnailsDirectory = home.filePath("thumbnails");
        manager = std::make_unique<CloudManager>(std::move(deps));
    }
    // A saved S3 storage; with `cached`, the figures an earlier fetch left in the cache.
    void configure(std::optional<CloudUsageInfo> cached) {
        makeManager();
        ASSERT_TRUE(manager->saveConfiguration(s3(), "AKIAIOSFODNN7EXAMPLE", "secret"));
        manager->setStorageMode(CloudStorageMode::custom);
        if (cached)
            defaults.set(CloudUsageService::cacheKey,
                         QJsonDocument(QJsonObject{{"schemaVersion", 1},
                                                   {"configFingerprint",
                                                    CloudUsageService::makeConfigFingerprint(s3())},
                                                   {"info", cached->toJson()}})
                             .toJson(QJsonDocument::Compact));
        makeUsage();
    }
    // Custom storage with nothing saved yet: the pane opens on the credential form.
    void configureNothing() {
        makeManager();
        manager->setStorageMode(CloudStorageMode::custom);
        makeUsage();
    }
    void makeUsage() {
        usage = std::make_unique<CloudUsageService>(
            CloudUsageService::Dependencies{&defaults, manager.get(), &session, {}});
    }
    std::unique_ptr<CloudSettingsView> makeView() {
        CloudSettingsView::Dependencies deps = CloudSettingsView::standard();
        deps.manager = manager.get();
        deps.usage = usage.get();
        deps.defaults = &defaults;
        auto view = std::make_unique<CloudSettingsView>(std::move(deps));
        view->resize(640, 720);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
    static QStringList values(const QList<CloudStatCard*>& cards) {
        QStringList out;
        for (const CloudStatCard* card : cards)
            out << card->label() + "=" + card->value();
        return out;
    }
};

// Storage and Objects form the first row of two equal columns, Lifecycle and the cost the second;
// the footer says how long ago the figures arrived.
TEST_F(CloudSettingsViewTest, TheStatisticsAreTwoRowsOfTwoCardsWithTheirAge) {
    CloudUsageInfo info;
    info.totalStorageBytes = 1'500'000'000;
    info.objectCount = 1'234'567;
    info.lifecycleRuleDays = 7;
    info.fetchedAt = QDateTime::currentDateTimeUtc().addSecs(-125);
    configure(info);
    auto view = makeView();
    const QList<CloudStatCard*> cards = view->findChildren<CloudStatCard*>();
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(values(cards), QStringList({"Storage=" + info.formattedStorage(), "Objects=1234567",
                                          "Lifecycle=7d expire", "Est. Cost/mo=Free tier"}));
    const auto at = [&](int i) { return cards[i]->mapTo(view.get(), QPoint()); };
    EXPECT_EQ(at(0).y(), at(1).y());
    EXPECT_EQ(at(2).y(), at(3).y());
    EXPECT_GT(at(2).y(), at(0).y());
    EXPECT_EQ(at(0).x(), at(2).x());
    EXPECT_GT(at(1).x(), at(0).x());
    EXPECT_LE(std::abs(cards[0]->width() - cards[1]->width()), 1) << "equal columns";
    const auto* footer = view->findChild<CloudUsageFooter*>();
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->updatedLabel()->text(), "Updated 2 minutes ago");
    ViewRendering::saveArtifact(ViewRendering::grab(*view), "cloud-summary-statistics");
}

// Nothing fetched yet: the grid holds its placeholders and the footer has no time.
TEST_F(CloudSettingsViewTest, WithoutFiguresTheGridShowsItsPlaceholders) {
    configure(std::nullopt);
    auto view = makeView();
    const QString dash(QChar(0x2014));
    EXPECT_EQ(values(view->findChildren<CloudStatCard*>()),
              QStringList({"Storage=" + dash, "Objects=" + dash, "Lifecycle=None", "Est. Cost/mo=" + dash}));
    const auto* footer = view->findChild<CloudUsageFooter*>();
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->updatedLabel()->text(), "");
    ViewRendering::saveArtifact(ViewRendering::grab(*view), "cloud-summary-placeholders");
}

// Return in the password sheet verifies, whatever the answer: a wrong password leaves the sheet
// open with its error fully shown, the right one runs the action the sheet stood in front of.
TEST_F(CloudSettingsViewTest, ReturnInThePasswordGateVerifiesAndTheRightPasswordRunsTheAction) {
    configure(std::nullopt);
    std::shared_ptr<CloudSettingsModel> model;
    CloudSettingsView::Dependencies deps = CloudSettingsView::standard();
    deps.manager = manager.get();
    deps.usage = usage.get();
    deps.defaults = &defaults;
    deps.makeModel = [&model] {
        CloudSettingsModel::Dependencies d;
        d.requiresPassword = []() -> QCoro::Task<bool> { co_return true; };
        model = CloudSettingsModel::make(d);
        return model;
    };
    deps.makeGate = [] {
        CloudPasswordGateModel::Dependencies d;
        d.verify = [](QString typed) -> QCoro::Task<CloudPasswordVerificationResult> {
            co_return CloudPasswordVerificationResult{typed == "right"
                                                          ? CloudPasswordVerificationResult::Kind::verified
                                                          : CloudPasswordVerificationResult::Kind::incorrect,
                                                      {}};
        };
        d.wait = [](int) -> QCoro::Task<void> { co_return; };
        return CloudPasswordGateModel::make(d);
    };
    CloudSettingsView view(std::move(deps));
    view.resize(640, 720);
    view.show();
    ASSERT_TRUE(model);

    // The sheet runs its own loop: a timer plays the person at the keyboard.
    QStringList seen;
    int step = 0;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        auto* gate = view.findChild<QDialog*>(QStringLiteral("cloudPasswordGate"));
        if (!gate || !gate->isVisible())
            return;
        auto* field = gate->findChild<QLineEdit*>();
        QLabel* error = nullptr;
        for (QLabel* label : gate->findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains("ncorrect"))
                error = label;
        if (step == 0) {
            QTest::keyClicks(field, "wrong");
            QTest::keyClick(field, Qt::Key_Return);
            step = 1;
        } else if (step == 1 && error) {
            seen << "error shown";
            const QRect inside = gate->rect();
            EXPECT_TRUE(inside.contains(QRect(error->mapTo(gate, QPoint()), error->size())))
                << "the error line fits the sheet";
            EXPECT_GE(error->height(), error->heightForWidth(error->width()));
            QTest::keyClicks(field, "right");
            QTest::keyClick(field, Qt::Key_Return);
            step = 2;
        }
    });
    person.start(20);
    QTimer::singleShot(10000, &view, [&] {
        if (auto* gate = view.findChild<QDialog*>(QStringLiteral("cloudPasswordGate")))
            gate->reject();
    });
    model->beginProtectedAction(CloudSettingsModel::ProtectedAction::editCredentials);
    ASSERT_TRUE(waitUntil([&] { return view.isEditing(); }, 12000)) << seen.join(", ").toStdString();
    EXPECT_EQ(seen, QStringList{"error shown"});
    EXPECT_TRUE(view.isEditing());
}

// The toggle beside a secret field says what it does, to a screen reader too.
TEST_F(CloudSettingsViewTest, TheSecretToggleHasAName) {
    configureNothing();
    auto view = makeView();
    int toggles = 0;
    for (QToolButton* button : view->findChildren<QToolButton*>()) {
        if (!button->isCheckable())
            continue;
        ++toggles;
        EXPECT_EQ(button->accessibleName(), "Show Secret");
        QLineEdit* field = nullptr;
        for (QLineEdit* edit : button->parentWidget()->findChildren<QLineEdit*>())
            field = edit;
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        button->click();
        EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
    }
    EXPECT_GE(toggles, 1);
}

// The credential form is two columns: every field, a secret with its toggle too, starts and ends
// where the others do.
TEST_F(CloudSettingsViewTest, TheCredentialFieldsFormOneColumn) {
    configureNothing();
    auto view = makeView();
    QCoreApplication::processEvents();
    QSet<int> lefts, rights;
    int rows = 0;
    for (SettingRow* row : view->findChildren<SettingRow*>()) {
        QWidget* control = row->control();
        const bool isField =
            qobject_cast<QLineEdit*>(control) || (control && control->findChild<QLineEdit*>());
        if (!isField || !control->isVisible())
            continue;
        ++rows;
        const QRect box(control->mapTo(view.get(), QPoint(0, 0)), control->size());
        lefts.insert(box.left());
        rights.insert(box.right());
    }
    EXPECT_GE(rows, 4);
    EXPECT_EQ(lefts.size(), 1) << "the fields start at " << lefts.size() << " places";
    EXPECT_EQ(rights.size(), 1);
}

} // namespace
