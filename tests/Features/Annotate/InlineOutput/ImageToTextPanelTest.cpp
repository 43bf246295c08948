/*
 * Follows recognised text from a fake recogniser through the panel's model to the view, the window
 * and the clipboard. The model tests feed in one outcome at a time and compare the phase it ends
 * in. The copy tests show how a text view attached to the model changes what is copied. The window
 * tests run two requests against each other and check the links and the Return key on a presented
 * panel.
 */
#include "InlineOutputFixture.h"

#include "Features/Annotate/InlineOutput/CaptureOutputButton.h"
#include "Features/Annotate/InlineOutput/CaptureOutputLinksSection.h"
#include "Features/Annotate/InlineOutput/CaptureOutputStatusView.h"
#include "Features/Annotate/InlineOutput/ImageToTextPanelModel.h"
#include "Features/Annotate/InlineOutput/ImageToTextPanelView.h"
#include "Features/Annotate/InlineOutput/OCRResultPopoverWindow.h"
#include "Features/Annotate/InlineOutput/SelectableTextView.h"
#include "support/RecordingLogger.h"
#include "support/WaitUntil.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextCursor>

namespace {

using Kind = ImageToTextPanelModel::Phase::Kind;

// Fills in just what text recognition uses and leaves the QR code function empty, so these tests
// must not start a QR detection.
CaptureOutputRecognition recognizing(std::function<QCoro::Task<OCRProviderResult>(OCRRequest)> fn) {
    CaptureOutputRecognition r;
    r.recognizeText = std::move(fn);
    r.preferredLanguage = [] { return QStringLiteral("en"); };
    return r;
}

// Holds the result by value and hands out a copy on each call, so it can answer repeatedly and
// outlive the caller's variable.
CaptureOutputRecognition answering(OCRProviderResult result) {
    return recognizing([result](OCRRequest) { return readyText(result); });
}

// The clipboard is shared by the whole process, so a text from an earlier test may still be there
// until something is copied or cleared.
QString clipboardText() {
    return QGuiApplication::clipboard()->text();
}

} // namespace

TEST(ImageToTextPanelModel, RecognitionOutcomesEndInTheirPhases) {
    struct Case {
        const char* name;
        OCRProviderResult result;
        ImageToTextPanelModel::Phase expected;
        bool logsFailure;
    };
    // Five hosts without a scheme: the model keeps the first three as http links but leaves the
    // text whole.
    const QString five = QStringLiteral("a.com b.com c.com d.com e.com");
    // A missing text is an ordinary outcome and is not logged, whether it comes as an error or as
    // white space; a real failure is logged once. A cancelled request leaves the phase at
    // recognizing, because a newer request is expected to supply the result.
    const Case cases[] = {
        {"trimmed, inner line breaks kept",
         textResult(QStringLiteral("\n\n  one\n\ntwo  \n")),
         {Kind::recognized, QStringLiteral("one\n\ntwo"), {}},
         false},
        {"white space only", textResult(QStringLiteral(" \n\t ")), {Kind::noText, {}, {}}, false},
        {"no text found",
         std::unexpected(OCRProviderError(OCRError::noTextFound())),
         {Kind::noText, {}, {}},
         false},
        {"recognition failed",
         std::unexpected(OCRProviderError(OCRError::recognitionFailed(QStringLiteral("boom")))),
         {Kind::failed, OCRError::recognitionFailed(QStringLiteral("boom")).localizedDescription(), {}},
         true},
        {"replaced by the panel's newer request: nothing shown",
         std::unexpected(OCRProviderError(OCRError::cancelled(QStringLiteral("cancelled")))),
         {Kind::recognizing, {}, {}},
         false},
        {"first three links",
         textResult(five),
         {Kind::recognized,
          five,
          {QUrl(QStringLiteral("http://a.com")), QUrl(QStringLiteral("http://b.com")),
           QUrl(QStringLiteral("http://c.com"))}},
         false},
    };
    for (const auto& c : cases) {
        // A new recorder for each case, made before the model, so that one case's entries do not
        // count for the next.
        RecordingLogger log;
        ImageToTextPanelModel model(answering(c.result));
        // The fake ignores its request, so the outcome depends on c.result and not on the image's
        // uninitialised pixels.
        QCoro::waitFor(model.recognize(QImage(4, 4, QImage::Format_ARGB32)));
        EXPECT_EQ(model.phase(), c.expected) << c.name;
        EXPECT_EQ(log.entriesWithPrefix(QStringLiteral("Image to Text failed")).size(),
                  c.logsFailure ? 1u : 0u)
            << c.name;
    }
}

TEST(ImageToTextPanelModel, AppliedWhiteSpaceDropsTheLinksAndShowsNoText) {
    ImageToTextPanelModel model(answering(textResult({})));
    // The text is trimmed to nothing, and a link without text is not worth a result: the phase is
    // noText and the list is empty.
    model.apply(QStringLiteral("  \n "), {QUrl(QStringLiteral("https://example.com"))});
    EXPECT_EQ(model.phase(), (ImageToTextPanelModel::Phase{Kind::noText, {}, {}}));
}

TEST(ImageToTextPanelModel, CopyTakesTheSelectionEvenASpaceElseTheWholeText) {
    auto model = std::make_shared<ImageToTextPanelModel>(answering(textResult({})));
    model->apply(QStringLiteral("\nhello world\n"), {});
    // Building the view is what gives the model a text view to ask for a selection; the test after
    // this one does without.
    ImageToTextPanelView view(model, ColorScheme::light);
    auto* text = view.findChild<SelectableTextView*>();
    ASSERT_TRUE(text);

    // Nothing is selected yet, so the whole trimmed text is copied.
    model->copyText();
    EXPECT_EQ(clipboardText(), QStringLiteral("hello world"));

    QTextCursor cursor = text->textCursor();
    // Position 5 is the space only because the leading line break was trimmed; in the raw text it
    // would be the "o" of "hello". KeepAnchor stretches the selection from 5 to 6.
    cursor.setPosition(5);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the selection takes effect only when it is set back.
    text->setTextCursor(cursor);
    model->copyText();
    EXPECT_EQ(clipboardText(), QStringLiteral(" "));

    model->selectAllText();
    EXPECT_EQ(model->textViewController().selectedText(), QStringLiteral("hello world"));
}

TEST(ImageToTextPanelModel, CopyWithoutATextViewCopiesEverythingAndSelectAllDoesNothing) {
    ImageToTextPanelModel model(answering(textResult({})));
    model.apply(QStringLiteral("all of it"), {});
    // With no text view there is nothing to select; the call has to return quietly and leave the
    // copy below unaffected.
    model.selectAllText();
    model.copyText();
    EXPECT_EQ(clipboardText(), QStringLiteral("all of it"));
}

TEST(OCRResultPopoverWindow, ASecondPanelClosesTheFirstAndTheFirstResultNeverShows) {
    CaptureOutputPanelPresenter presenter(testPresenterDependencies());
    PendingResult<OCRProviderResult> firstResult;
    int calls = 0;
    // The lambda refers to firstResult and calls, so both are declared before the window that
    // keeps it. The first request waits for release(), the second is answered at once.
    OCRResultPopoverWindow window(presenter, recognizing([&](OCRRequest) {
                                      if (calls++ == 0)
                                          return firstResult.wait();
                                      return readyText(textResult(QStringLiteral("second")));
                                  }));
    auto first = window.recognize(QImage(8, 8, QImage::Format_ARGB32), {100, 400, 300, 200});
    QPointer<CaptureOutputPanel> firstPanel = presenter.panel();
    auto* status = firstPanel->findChild<CaptureOutputStatusView*>();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->message(), QStringLiteral("Extracting content…"));
    EXPECT_TRUE(status->showsSpinner());

    auto second = window.recognize(QImage(8, 8, QImage::Format_ARGB32), {100, 400, 300, 200});
    CaptureOutputPanel* secondPanel = presenter.panel();
    EXPECT_TRUE(waitUntil([&] { return second->phase().kind == Kind::recognized; }));
    // Released after the second request is done, so the older result arrives last, when it could
    // do the most harm.
    firstResult.release(textResult(QStringLiteral("first")));
    // The first model still completes, as the test holds it, but its result must not bring back
    // its panel or replace the second one.
    EXPECT_TRUE(waitUntil([&] { return first->phase().kind == Kind::recognized; }));
    EXPECT_EQ(presenter.panel(), secondPanel);
    EXPECT_EQ(second->phase().text, QStringLiteral("second"));
    EXPECT_TRUE(!firstPanel || !firstPanel->isVisible());
}

TEST(OCRResultPopoverWindow, PresentShowsEveryGivenLinkAndReturnCopies) {
    CaptureOutputPanelPresenter presenter(testPresenterDependencies());
    OCRResultPopoverWindow window(presenter, answering(textResult({})));
    QList<QUrl> links;
    for (int i = 0; i < 5; ++i)
        links.append(QUrl(QStringLiteral("https://site%1.example").arg(i)));
    window.present(QStringLiteral("text"), links, {100, 400, 300, 200}, std::nullopt);
    CaptureOutputPanel* panel = presenter.panel();
    auto* section = panel->findChild<CaptureOutputLinksSection*>();
    ASSERT_TRUE(section);
    // The limit of three applies to links found by recognition; a list passed to present() is
    // shown whole.
    EXPECT_EQ(section->links().size(), 5);
    // Cleared first, so the text found afterwards must come from the Return key.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(panel, Qt::Key_Return);
    EXPECT_EQ(clipboardText(), QStringLiteral("text"));
}
