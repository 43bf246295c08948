/*
 * Exercises QR detection from the model up to the open panel, with scripted recognition results in
 * place of a real reader. A result enters through the detectQRCodes callback, moves the model from
 * reading to decoded or notFound, and ends up as payload rows or as a status message. The model
 * and view tests wait for detect itself, while the panel tests start it through the panel's entry
 * point and poll, because that call can return before the answer is in. Widgets are found by
 * object name or type, so changing those in the view changes what is found here.
 */
#include "InlineOutputFixture.h"

#include "Features/Annotate/InlineOutput/CaptureOutputButton.h"
#include "Features/Annotate/InlineOutput/CaptureOutputStatusView.h"
#include "Features/Annotate/InlineOutput/QRCodeResultPanel.h"
#include "Features/Annotate/InlineOutput/QRCodeResultPanelModel.h"
#include "Features/Annotate/InlineOutput/QRCodeResultPanelView.h"
#include "Services/Media/QR/QRPayloadClassifier.h"
#include "support/RecordingLogger.h"
#include "support/WaitUntil.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

namespace {

using QRKind = QRCodeResultPanelModel::Phase::Kind;

// The kind comes from the real classifier rather than from the test, so row expectations also
// depend on how the classifier judges each payload.
QRCodeDetection code(const QString& payload) {
    return {payload, QRectF(0, 0, 0.1, 0.1), QRPayloadClassifier::classify(payload)};
}

// The result is captured by value, so the callback can outlive the argument and gives the same
// answer for whatever image it is handed.
CaptureOutputRecognition detecting(std::expected<QRCodeDetectionResult, BarcodeReaderError> result) {
    CaptureOutputRecognition r;
    r.detectQRCodes = [result](QImage) { return readyCodes(result); };
    return r;
}

struct Row {
    QString payloadText;
    QColor payloadColor;
    bool hasOpen;
    QString copyTitle;
    bool isDefault;
};

// The label and the copy button are dereferenced and must exist in each row; a missing qrOpen
// button is a valid state and is recorded as hasOpen = false.
std::vector<Row> rows(QWidget& view) {
    std::vector<Row> out;
    for (QWidget* row : view.findChildren<QWidget*>(QStringLiteral("qrPayloadRow"))) {
        auto* payload = row->findChild<QLabel*>(QStringLiteral("qrPayload"));
        auto* copy = row->findChild<CaptureOutputButton*>(QStringLiteral("qrCopy"));
        out.push_back({payload->text(), payload->palette().color(QPalette::WindowText),
                       row->findChild<CaptureOutputButton*>(QStringLiteral("qrOpen")) != nullptr,
                       copy->text(), copy->isDefaultAction()});
    }
    return out;
}

} // namespace

// Receives what the desktop would open.
class QRPanelOpenRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(QRCodeResultPanelModel, DetectionOutcomes) {
    struct Case {
        const char* name;
        std::expected<QRCodeDetectionResult, BarcodeReaderError> result;
        QRKind expected;
        bool logs;
    };
    // An empty code list means notFound even when the result's second member is 2. A reader error
    // ends in the same phase, so the log entry is what tells the two apart.
    const Case cases[] = {
        {"codes", QRCodeDetectionResult{{code(QStringLiteral("hello"))}, 0}, QRKind::decoded, false},
        {"nothing", QRCodeDetectionResult{{}, 2}, QRKind::notFound, false},
        {"failure", std::unexpected(BarcodeReaderError{QStringLiteral("reader broke")}), QRKind::notFound,
         true},
    };
    for (const auto& c : cases) {
        RecordingLogger log;
        QRCodeResultPanelModel model(detecting(c.result));
        // The model is in the reading phase from construction, before detect has been called.
        EXPECT_EQ(model.phase().kind, QRKind::reading);
        QCoro::waitFor(model.detect(QImage(4, 4, QImage::Format_ARGB32)));
        EXPECT_EQ(model.phase().kind, c.expected) << c.name;
        EXPECT_EQ(log.entriesWithPrefix(QStringLiteral("Read QR code failed")).size(), c.logs ? 1u : 0u)
            << c.name;
    }
}

TEST(QRCodeResultPanelView, RowsOfferWhatTheirPayloadAllows) {
    const QColor blue(51, 112, 255);
    const QColor icon(31, 35, 41);
    const QString spaced = QStringLiteral("  https://example.com/a \n");
    auto model = std::make_shared<QRCodeResultPanelModel>(detecting(QRCodeDetectionResult{
        {code(spaced), code(QStringLiteral("WIFI:S:home;T:WPA;P:secret;;")),
         code(QStringLiteral("just words")), code(QStringLiteral("javascript:alert(1)"))},
        0}));
    // Detection must finish before the view is built, so that the view starts from decoded rows
    // and needs no later refresh.
    QCoro::waitFor(model->detect(QImage()));
    QRCodeResultPanelView view(model, ColorScheme::light);
    const auto got = rows(view);
    ASSERT_EQ(got.size(), 4u);
    // Payloads are shown unchanged, surrounding white space included. The WIFI and javascript
    // payloads are titled "Copy link" yet get no Open button and no link colour, so the copy title
    // alone does not mean that a payload can be opened.
    const std::vector<Row> expected{
        {spaced, blue, true, QStringLiteral("Copy link"), true},
        {QStringLiteral("WIFI:S:home;T:WPA;P:secret;;"), icon, false, QStringLiteral("Copy link"), false},
        {QStringLiteral("just words"), icon, false, QStringLiteral("Copy text"), false},
        {QStringLiteral("javascript:alert(1)"), icon, false, QStringLiteral("Copy link"), false},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].payloadText, expected[i].payloadText) << i;
        // Comparing rgb() looks at the 8-bit channels and leaves out alpha and the colour's
        // internal representation, which QColor equality would include.
        EXPECT_EQ(got[i].payloadColor.rgb(), expected[i].payloadColor.rgb()) << i;
        EXPECT_EQ(got[i].hasOpen, expected[i].hasOpen) << i;
        EXPECT_EQ(got[i].copyTitle, expected[i].copyTitle) << i;
        EXPECT_EQ(got[i].isDefault, expected[i].isDefault) << i;
    }
}

TEST(QRCodeResultPanel, OpenTakesTheTrimmedLinkWhileCopyAndReturnKeepThePayload) {
    CaptureOutputPanelPresenter presenter(testPresenterDependencies());
    const QString spaced = QStringLiteral(" https://example.com/a\n");
    // The second payload, "b", makes the Return check below meaningful: if its row took the key,
    // the clipboard would hold "b".
    auto model = QRCodeResultPanel::detect(
        QImage(4, 4, QImage::Format_ARGB32), {100, 400, 300, 200}, presenter,
        detecting(QRCodeDetectionResult{{code(spaced), code(QStringLiteral("b"))}, 0}));
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == QRKind::decoded; }));
    CaptureOutputPanel* panel = presenter.panel();
    QRPanelOpenRecorder recorder;
    // Routes https links to the recorder's open slot, so the click launches no browser. The
    // handler is global to the application and is removed again before the recorder goes out of
    // scope.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    panel->findChild<CaptureOutputButton*>(QStringLiteral("qrOpen"))->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/a"))});
    // Return presses the default button, which is the link row's copy. The clipboard gets the
    // payload with its leading space and line break, though Open was given the trimmed URL.
    QTest::keyClick(panel, Qt::Key_Return);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), spaced);
}

TEST(QRCodeResultPanel, OpensOnReadingThenShowsNothingDetected) {
    CaptureOutputPanelPresenter presenter(testPresenterDependencies());
    PendingResult<std::expected<QRCodeDetectionResult, BarcodeReaderError>> pending;
    CaptureOutputRecognition r;
    // The callback holds pending by reference and waits on it, which keeps the model in its
    // reading phase until release is called.
    r.detectQRCodes = [&](QImage) { return pending.wait(); };
    auto model =
        QRCodeResultPanel::detect(QImage(4, 4, QImage::Format_ARGB32), {100, 400, 300, 200}, presenter, r);
    auto* status = presenter.panel()->findChild<CaptureOutputStatusView*>();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->message(), QStringLiteral("Reading QR code\u2026"));
    // A default result has no codes, so it takes the path to notFound without an error.
    pending.release(QRCodeDetectionResult{});
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == QRKind::notFound; }));
    // The phase can change before the widgets do, so the message is polled too. The status view is
    // looked up on each try, in case the one found earlier has been replaced.
    ASSERT_TRUE(waitUntil([&] {
        auto* s = presenter.panel()->findChild<CaptureOutputStatusView*>();
        return s && s->message() == QStringLiteral("No QR code detected");
    }));
}

#include "QRCodeResultPanelTest.moc"
