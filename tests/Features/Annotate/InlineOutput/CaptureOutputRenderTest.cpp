/*
 * Renders the text and QR code panels offscreen in light and dark, saves each picture as an
 * artifact and checks the parts that can be measured. Each pass prepares a model, builds a view on
 * it, renders the view at its panel's size and then inspects both the image and the child widgets.
 * Rendering has to come first, because the geometry checks read positions that the layout sets
 * while the view is shown.
 */
#include "InlineOutputFixture.h"

#include "Features/Annotate/InlineOutput/CaptureOutputLinksSection.h"
#include "Features/Annotate/InlineOutput/ImageToTextPanelModel.h"
#include "Features/Annotate/InlineOutput/ImageToTextPanelView.h"
#include "Features/Annotate/InlineOutput/OCRResultPopoverWindow.h"
#include "Features/Annotate/InlineOutput/QRCodeResultPanel.h"
#include "Features/Annotate/InlineOutput/QRCodeResultPanelModel.h"
#include "Features/Annotate/InlineOutput/QRCodeResultPanelView.h"
#include "Services/Media/QR/QRPayloadClassifier.h"
#include "Shared/Styles/QuorScreenshotTheme.h"
#include "support/ViewRendering.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

// Serves both the artifact names and the failure messages, so the two appearances do not overwrite
// each other's pictures.
const char* schemeName(ColorScheme s) {
    return s == ColorScheme::dark ? "dark" : "light";
}

// Fixes the size before showing, then lets pending events run so that layout and polish are done
// before the grab. The view stays shown, and callers go on to measure its children.
QImage render(QWidget& view, QSize size) {
    view.setFixedSize(size);
    view.show();
    QCoreApplication::processEvents();
    return ViewRendering::grab(view);
}

// The card's own colour just inside its border, away from the rounded corners.
void expectCard(const QImage& image, ColorScheme scheme, const char* name) {
    const QColor background = QuorScreenshotTheme::panelBackground(scheme);
    const QColor at = image.pixelColor(image.width() / 2, 4);
    // A difference of up to 2 per channel is accepted, so slight rounding in the drawing does not
    // fail the test.
    EXPECT_NEAR(at.red(), background.red(), 2) << name;
    EXPECT_NEAR(at.green(), background.green(), 2) << name;
    EXPECT_NEAR(at.blue(), background.blue(), 2) << name;
}

// Collects the texts of all buttons below the view, at any depth. Buttons without a text are left
// out, and callers use just counts and membership, not the order.
QStringList buttonTitles(QWidget& view) {
    QStringList titles;
    for (auto* b : view.findChildren<QAbstractButton*>())
        if (!b->text().isEmpty())
            titles.append(b->text());
    return titles;
}

} // namespace

TEST(CaptureOutputRender, ImageToTextPanelWithLinksInBothAppearances) {
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The recogniser is needed just to build the model; apply() below supplies the text and
        // links directly.
        auto model = std::make_shared<ImageToTextPanelModel>(CaptureOutputRecognition{
            [](OCRRequest) { return readyText(textResult({})); }, {}, [] { return QString(); }});
        // The third link does not occur in the text, so three link rows prove that the view shows
        // the list it was given and does not search the text itself.
        model->apply(
            QStringLiteral("Quarterly report\nSee https://example.com/q3 and docs.example.org/guide\n"
                           "Contact: team@example.com"),
            {QUrl(QStringLiteral("https://example.com/q3")),
             QUrl(QStringLiteral("http://docs.example.org/guide")),
             QUrl(QStringLiteral("https://xn--80ak6aa92e.com/"))});
        ImageToTextPanelView view(model, scheme);
        const QImage image = render(view, OCRResultPopoverWindow::panelSize.toSize());
        ViewRendering::saveArtifact(
            image, QStringLiteral("image-to-text-%1").arg(QLatin1String(schemeName(scheme))));
        EXPECT_EQ(image.size(), QSize(380, 380));
        expectCard(image, scheme, schemeName(scheme));
        EXPECT_EQ(view.title(), QStringLiteral("Image to Text"));
        const QStringList titles = buttonTitles(view);
        // One button of each kind for each of the three links.
        EXPECT_EQ(titles.count(QStringLiteral("Copy link")), 3);
        EXPECT_EQ(titles.count(QStringLiteral("Open")), 3);
        EXPECT_TRUE(titles.contains(QStringLiteral("Select All Text")));
        EXPECT_TRUE(titles.contains(QStringLiteral("Copy Text")));
        // The look-alike host stays in its ASCII form.
        bool punycode = false;
        // The tooltip has to keep the xn-- form, since the decoded host could pass for a familiar
        // name. One matching link is enough.
        for (auto* w : view.findChildren<QWidget*>(QStringLiteral("linkText")))
            punycode |= w->toolTip().contains(QStringLiteral("xn--80ak6aa92e.com"));
        EXPECT_TRUE(punycode);
        // The buttons sit inside the card's 14 point padding.
        for (auto* b : view.findChildren<QAbstractButton*>()) {
            // Buttons may be nested, so their origin is mapped to the view first. The allowed area
            // is 380 - 2 * 14 = 352 points wide and high.
            const QRect r(b->mapTo(&view, QPoint(0, 0)), b->size());
            EXPECT_TRUE(QRect(14, 14, 352, 352).contains(r)) << b->text().toStdString();
        }
    }
}

TEST(CaptureOutputRender, ImageToTextStatusesAndQRCodePanelInBothAppearances) {
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // Neither recognize() nor apply() is called on this model, so the view draws the phase a
        // new model starts in.
        auto waiting = std::make_shared<ImageToTextPanelModel>(CaptureOutputRecognition{
            [](OCRRequest) { return readyText(textResult({})); }, {}, [] { return QString(); }});
        ImageToTextPanelView status(waiting, scheme);
        const QImage statusImage = render(status, OCRResultPopoverWindow::panelSize.toSize());
        ViewRendering::saveArtifact(
            statusImage,
            QStringLiteral("image-to-text-extracting-%1").arg(QLatin1String(schemeName(scheme))));
        expectCard(statusImage, scheme, schemeName(scheme));

        CaptureOutputRecognition r;
        // The first payload carries the classifier's result for a web address, the second an empty
        // classification, so the panel has to draw both kinds.
        const auto detections = QList<QRCodeDetection>{
            {QStringLiteral("https://example.com/menu"),
             {},
             QRPayloadClassifier::classify(QStringLiteral("https://example.com/menu"))},
            {QStringLiteral("Table 12\nWi-Fi: guest\nPassword: welcome\nAsk staff for help\nThanks!"),
             {},
             {}}};
        // Captures the list by value, because the model keeps the function and calls it later.
        r.detectQRCodes = [detections](QImage) { return readyCodes(QRCodeDetectionResult{detections, 0}); };
        auto model = std::make_shared<QRCodeResultPanelModel>(r);
        // Blocks until detection has finished, so the view is built on the final result and not on
        // a waiting state.
        QCoro::waitFor(model->detect(QImage()));
        QRCodeResultPanelView view(model, scheme);
        const QImage image = render(view, QRCodeResultPanel::panelSize.toSize());
        ViewRendering::saveArtifact(image,
                                    QStringLiteral("qr-code-%1").arg(QLatin1String(schemeName(scheme))));
        EXPECT_EQ(image.size(), QSize(360, 260));
        expectCard(image, scheme, schemeName(scheme));
        EXPECT_EQ(view.title(), QStringLiteral("Read QR code"));
        // The long plain payload is cut to four whole lines, the last one elided.
        const auto labels = view.findChildren<QLabel*>(QStringLiteral("qrPayload"));
        // Asserted before labels[1] is read. The second label belongs to the second detection.
        ASSERT_EQ(labels.size(), 2);
        // The payload has five lines; "Thanks!" is dropped and the ellipsis on the fourth marks
        // the cut.
        EXPECT_EQ(labels[1]->text(),
                  QStringLiteral("Table 12\nWi-Fi: guest\nPassword: welcome\nAsk staff for help\u2026"));
        // The label must be at least as high as its wrapped text needs at this width, otherwise
        // the last line would be clipped.
        EXPECT_GE(labels[1]->height(), labels[1]->heightForWidth(labels[1]->width()));
    }
}
