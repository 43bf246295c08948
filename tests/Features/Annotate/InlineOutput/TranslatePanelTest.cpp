/*
 * Follows a screenshot's text from recognition through language detection and translation to the
 * phase that the panel displays. The rig supplies recognition, the detected language and a fake
 * engine with a chosen set of language pairs; the model splits the text into lines, sends them as
 * segments and puts the answers back in place. The chosen target language travels through the
 * stored defaults, so it has to be stored before the model is created. Tests that need a slow
 * translation make the engine hold its calls and release them by index. The last test uses a real
 * Apertium engine and is skipped where the pair is not installed.
 */
#include "InlineOutputFixture.h"

#include "Features/Annotate/InlineOutput/CaptureOutputButton.h"
#include "Features/Annotate/InlineOutput/CaptureOutputStatusView.h"
#include "Features/Annotate/InlineOutput/SelectableTextView.h"
#include "Features/Annotate/InlineOutput/TranslatePanel.h"
#include "Features/Annotate/InlineOutput/TranslatePanelModel.h"
#include "Features/Annotate/InlineOutput/TranslatePanelView.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Translation/ApertiumTranslationEngine.h"
#include "support/FakeTranslationEngine.h"
#include "support/PeerSkip.h"
#include "support/RecordingLogger.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

using TranslateKind = TranslatePanelModel::Phase::Kind;
using Language = ScreenshotTranslationLanguage;

// The model gets the defaults and the engine from this rig and its callbacks capture this, so the
// rig has to outlive every model it makes, including one kept alive by a running call.
struct TranslateRig {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("d.json")};
    FakeTranslationEngine engine;
    OCRProviderResult recognized = textResult(QStringLiteral("Good morning"));
    // The language every text is taken to be in.
    std::optional<QString> detected = QStringLiteral("en");

    std::shared_ptr<TranslatePanelModel> model(Language target = Language::spanish) {
        // The model is not handed the target directly; it picks it up from the defaults, so
        // storing must come before construction.
        ScreenshotTranslationLanguages::store(target, defaults);
        CaptureOutputRecognition r;
        r.recognizeText = [this](OCRRequest) { return readyText(recognized); };
        r.preferredLanguage = [] { return QStringLiteral("en"); };
        return std::make_shared<TranslatePanelModel>(defaults, engine, r,
                                                     [this](const QString&) { return detected; });
    }
};

} // namespace

TEST(TranslatePanelModel, PhasesFromRecognitionAndTheInstalledPairs) {
    struct Case {
        const char* name;
        OCRProviderResult recognized;
        std::optional<QString> detected;
        QSet<QString> pairs;
        Language target;
        TranslatePanelModel::Phase expected;
        bool logsOCR;
    };
    // Recognition without text and white space alone are ordinary outcomes that log nothing, while
    // a real recognition failure is logged. Text already in the target language counts as
    // translated with no pairs installed, so that check comes before the engine is needed.
    const Case cases[] = {
        {"no text",
         std::unexpected(OCRProviderError(OCRError::noTextFound())),
         "en",
         {"en>es"},
         Language::spanish,
         {TranslateKind::noTranslatableContent, {}},
         false},
        {"white space",
         textResult(" \n "),
         "en",
         {"en>es"},
         Language::spanish,
         {TranslateKind::noTranslatableContent, {}},
         false},
        {"recognition fails",
         std::unexpected(OCRProviderError(OCRError::recognitionFailed("x"))),
         "en",
         {"en>es"},
         Language::spanish,
         {TranslateKind::failed, {}},
         true},
        {"already in the target",
         textResult("Good morning"),
         "en",
         {},
         Language::english,
         {TranslateKind::translated, "Good morning"},
         false},
        {"pair installed",
         textResult("Good morning"),
         "en",
         {"en>es"},
         Language::spanish,
         {TranslateKind::translated, "[es] Good morning"},
         false},
        {"pair missing",
         textResult("Good morning"),
         "en",
         {"en>es"},
         Language::japanese,
         {TranslateKind::unavailable, {}},
         false},
        {"no engine at all",
         textResult("Good morning"),
         "en",
         {},
         Language::spanish,
         {TranslateKind::unavailable, {}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLogger log;
        TranslateRig rig;
        rig.recognized = c.recognized;
        rig.detected = c.detected;
        rig.engine.pairs = c.pairs;
        auto model = rig.model(c.target);
        // Waiting for recognize is enough to reach the final phase here, because the fake engine
        // is not set to hold its calls.
        QCoro::waitFor(model->recognize(QImage(4, 4, QImage::Format_ARGB32)));
        EXPECT_EQ(model->phase(), c.expected);
        EXPECT_EQ(log.entriesWithPrefix("Translate OCR failed").size(), c.logsOCR ? 1u : 0u);
    }
}

TEST(TranslatePanelModel, BlankLinesAreNotSentAndKeepTheirPlace) {
    TranslateRig rig;
    rig.engine.pairs = {"en>es"};
    rig.recognized = textResult("first line\n   \n  second\n\nthird");
    auto model = rig.model();
    QCoro::waitFor(model->recognize(QImage()));
    // All lines go out in one call as separate segments, not in one call per line.
    ASSERT_EQ(rig.engine.calls.size(), 1u);
    QStringList ids, texts;
    for (const auto& s : rig.engine.calls[0].segments) {
        ids << s.clientIdentifier;
        texts << s.sourceText;
    }
    EXPECT_EQ(ids, (QStringList{"0", "2", "4"}));
    EXPECT_EQ(texts, (QStringList{"first line", "  second", "third"}));
    EXPECT_EQ(model->phase().text, QStringLiteral("[es] first line\n   \n[es]   second\n\n[es] third"));
}

TEST(TranslatePanelModel, UnmappableAnswersLeaveTheirLineAndErrorsMapToPhases) {
    TranslateRig rig;
    rig.engine.pairs = {"en>es"};
    rig.recognized = textResult("a\nb\nc\nd");
    rig.engine.answer = [](const QList<TranslationSegment>&,
                           const QString&) -> FakeTranslationEngine::Result {
        return QList<TranslatedSegment>{
            {std::nullopt, "X"}, {"x1", "X"}, {"+1", "B"}, {"7", "X"}, {"-1", "X"}};
    };
    auto model = rig.model();
    QCoro::waitFor(model->recognize(QImage()));
    EXPECT_EQ(model->phase().text, QStringLiteral("a\nB\nc\nd"));

    struct Case {
        TranslationError::Kind error;
        TranslateKind expected;
    };
    for (const Case& c :
         {Case{TranslationError::Kind::nothingToTranslate, TranslateKind::noTranslatableContent},
          Case{TranslationError::Kind::unableToIdentifyLanguage, TranslateKind::noTranslatableContent},
          Case{TranslationError::Kind::failed, TranslateKind::failed}}) {
        RecordingLogger log;
        TranslateRig failing;
        failing.engine.pairs = {"en>es"};
        // The case is copied into the callback, so the answer does not depend on the loop
        // variable's lifetime.
        failing.engine.answer = [c](const QList<TranslationSegment>&,
                                    const QString&) -> FakeTranslationEngine::Result {
            return std::unexpected(TranslationError{c.error, "engine said no"});
        };
        auto m = failing.model();
        QCoro::waitFor(m->recognize(QImage()));
        EXPECT_EQ(m->phase().kind, c.expected);
        const auto entries = log.entriesWithPrefix("Rovozizoro translation failed");
        // Each engine error is logged once with its target language, including the two kinds that
        // are shown as having nothing to translate.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].context->value("target"), "es");
    }
}

TEST(TranslatePanelModel, ANewTargetWinsOverAnEarlierAnswerAndIsStored) {
    TranslateRig rig;
    rig.engine.pairs = {"en>es", "en>fr"};
    // With holds set, calls wait in the engine until they are released by index, which lets the
    // test choose the order of the answers.
    rig.engine.holds = true;
    auto model = rig.model(Language::spanish);
    model->recognize(QImage());
    // The recognize task is not awaited, so the test waits for the engine call itself before it
    // looks at the phase.
    ASSERT_TRUE(waitUntil([&] { return rig.engine.calls.size() == 1; }));
    EXPECT_EQ(model->phase().kind, TranslateKind::translating);
    model->setTarget(Language::french);
    EXPECT_EQ(rig.defaults.optionalString(ScreenshotTranslationLanguages::storageKey), QStringLiteral("fr"));
    // Changing the target sends the recognised text out again at once, without waiting for the
    // Spanish call to end. That leaves two calls in flight: 0 for Spanish and 1 for French.
    ASSERT_EQ(rig.engine.calls.size(), 2u);
    rig.engine.release(0); // the Spanish answer comes late
    // Gives the late Spanish answer a chance to be delivered. The phase must still be translating,
    // since an answer for an earlier target is discarded.
    QCoreApplication::processEvents();
    EXPECT_EQ(model->phase().kind, TranslateKind::translating);
    rig.engine.release(1);
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == TranslateKind::translated; }));
    EXPECT_EQ(model->phase().text, QStringLiteral("[fr] Good morning"));
    // Picking the language already chosen does nothing.
    rig.defaults.remove(ScreenshotTranslationLanguages::storageKey);
    // The stored key was removed just before, so a repeated store would bring it back. Its absence
    // and the unchanged call count show that choosing the same language neither stores nor
    // translates.
    model->setTarget(Language::french);
    EXPECT_FALSE(rig.defaults.optionalString(ScreenshotTranslationLanguages::storageKey));
    EXPECT_EQ(rig.engine.calls.size(), 2u);
}

// The panel closing while a translation runs lets the model go; the call still answers into it.
TEST(TranslatePanelModel, ReleasedWhileTheEngineHoldsTheCallThenTheCallAnswers) {
    TranslateRig rig;
    rig.engine.pairs = {"en>es"};
    rig.engine.holds = true;
    auto model = rig.model();
    // This wait ends although the engine is still holding the translation, so finishing recognize
    // does not mean the phase is final.
    QCoro::waitFor(model->recognize(QImage()));
    ASSERT_EQ(rig.engine.calls.size(), 1u);
    std::weak_ptr<TranslatePanelModel> weak = model;
    int changes = 0;
    // The connection is made after the translating phase has been reached, so changes counts just
    // what the late answer causes.
    QObject::connect(model.get(), &TranslatePanelModel::changed, [&] { ++changes; });
    model.reset();
    // The running call holds a reference of its own, so dropping the test's pointer does not
    // destroy the model. After the release that last reference must go too, or the wait for expiry
    // fails.
    EXPECT_FALSE(weak.expired()) << "kept alive by the running call";
    rig.engine.release(0);
    ASSERT_TRUE(waitUntil([&] { return weak.expired(); }));
    EXPECT_EQ(changes, 1); // the answer was applied before the model went
}

TEST(TranslatePanelView, OriginalToggleAndCopyFollowTheDisplayedText) {
    TranslateRig rig; // no engine: the pair is unavailable
    // With no pairs installed German is unavailable, which puts the view in its state with no
    // translation to copy.
    auto model = rig.model(Language::german);
    QCoro::waitFor(model->recognize(QImage()));
    TranslatePanelView view(model, ColorScheme::light);
    QCoreApplication::processEvents();
    auto* status = view.findChild<CaptureOutputStatusView*>();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->message(), QStringLiteral("No on-device translation into this language is installed"));
    auto* copy = view.findChild<CaptureOutputButton*>("copyTranslation");
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isEnabled());
    view.findChild<CaptureOutputButton*>("toggleOriginal")->click();
    // The click's effect is polled for, and events are then processed so that the view can catch
    // up. The widgets are looked up again afterwards, since pointers found before the toggle may
    // be out of date.
    ASSERT_TRUE(waitUntil([&] { return model->showsOriginal(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.findChild<CaptureOutputButton*>("toggleOriginal")->text(),
              QStringLiteral("View translation"));
    EXPECT_TRUE(view.findChild<SelectableTextView*>());
    // Copy is enabled by the text on display, not by the translation: the original can be copied
    // though translating it was impossible.
    EXPECT_TRUE(view.findChild<CaptureOutputButton*>("copyTranslation")->isEnabled());
    model->copyDisplayedText();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Good morning"));
    EXPECT_EQ(view.languageMenu()->count(), 17);
    EXPECT_EQ(view.languageMenu()->currentText(), QStringLiteral("German"));
}

TEST(TranslatePanel, AnInstalledApertiumPairTranslatesInThePanel) {
    ApertiumTranslationEngine engine;
    // Skips where the external language pair is missing, as the result would otherwise depend on
    // what the machine has installed.
    if (!engine.supports("en", "es"))
        ZR_SKIP_WITHOUT_PEER("apertium with the English-Spanish pair (apertium-eng-spa)");
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    ScreenshotTranslationLanguages::store(Language::spanish, defaults);
    CaptureOutputPanelPresenter presenter(testPresenterDependencies());
    CaptureOutputRecognition r;
    r.recognizeText = [](OCRRequest) {
        return readyText(textResult("The cat is on the table.\n\nGood morning, my friend."));
    };
    r.preferredLanguage = [] { return QStringLiteral("en"); };
    auto model = TranslatePanel::translate(QImage(4, 4, QImage::Format_ARGB32), {100, 400, 300, 200},
                                           presenter, defaults, engine, r);
    // A real engine answers here, so the wait is given 20000 ms.
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == TranslateKind::translated; }, 20000));
    EXPECT_TRUE(model->phase().text.contains(QStringLiteral("gato")));
    // The two line breaks check that the blank line between the sentences survives a real
    // translation as well.
    EXPECT_TRUE(model->phase().text.contains(QStringLiteral("\n\nBuenos días, mi amigo.")));
    QCoreApplication::processEvents();
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // One finished model serves a fresh view for each colour scheme, so the translation runs
        // once and the two renderings show the same text.
        TranslatePanelView view(model, scheme);
        view.setFixedSize(TranslatePanel::panelSize.toSize());
        view.show();
        QCoreApplication::processEvents();
        const QImage image = ViewRendering::grab(view);
        EXPECT_EQ(image.size(), QSize(400, 400));
        ViewRendering::saveArtifact(image,
                                    scheme == ColorScheme::dark ? "translate-dark" : "translate-light");
    }
}
