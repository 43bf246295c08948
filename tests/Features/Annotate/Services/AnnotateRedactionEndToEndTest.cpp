#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Features/Annotate/Services/AnnotateSensitiveRedactionService.h"
#include "Platform/TextRecognition/Tesseract/TesseractTextRecognizer.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSet>

namespace {

const QString email = QStringLiteral("jane.doe@example.com");
const QString card = QStringLiteral("4111 1111 1111 1111");
const QString token = QStringLiteral("ghp_R7xKq2LmWz9TbVc4NpYs8HdJf3Ga");
const QString phone = QStringLiteral("+49 30 12345678");
const QString nationalPhone = QStringLiteral("030 98765432");

// A sign-up form as a screenshot shows it: labels, fields with frames, 1× pixels.
QImage renderForm() {
    QImage image(760, 500, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xf4, 0xf4, 0xf6));
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    p.setFont(font);
    const QList<std::pair<QString, QString>> rows{
        {QStringLiteral("Name"), QStringLiteral("Jane Example")},
        {QStringLiteral("E-mail"), email},
        {QStringLiteral("Card number"), card},
        {QStringLiteral("API token"), token},
        {QStringLiteral("Phone"), phone},
        {QStringLiteral("Telefon"), nationalPhone},
        {QStringLiteral("Saved"), QStringLiteral("2024-01-15 10:22:31")}};
    for (int i = 0; i < rows.size(); ++i) {
        const int y = 30 + i * 64;
        p.setPen(QColor(0x30, 0x30, 0x30));
        p.drawText(QRect(24, y, 150, 36), Qt::AlignVCenter | Qt::AlignLeft, rows[i].first);
        p.setPen(QColor(0xb0, 0xb0, 0xb8));
        p.setBrush(Qt::white);
        p.drawRect(QRect(180, y, 550, 36));
        p.setPen(Qt::black);
        p.drawText(QRect(190, y, 530, 36), Qt::AlignVCenter | Qt::AlignLeft, rows[i].second);
    }
    return image;
}

QString readBack(TesseractTextRecognizer& recognizer, const QImage& image) {
    const auto lines =
        recognizer.recognize(image, AnnotateSensitiveRedactionService::recognitionConfiguration());
    QStringList texts;
    for (const auto& line : lines.value_or(QList<RecognizedTextObservation>{}))
        if (!line.candidates.isEmpty())
            texts.append(line.candidates.front().string);
    return texts.join(u'\n');
}

QString withoutSpaces(QString text) {
    text.remove(u' ');
    return text;
}

} // namespace

TEST(AnnotateRedactionEndToEnd, RedactedFormNoLongerReadsBack) {
    TesseractTextRecognizer recognizer;
    if (recognizer.tesseractLanguages({QStringLiteral("en-US")}).isEmpty())
        GTEST_SKIP() << "no English traineddata";
    const QImage form = renderForm();
    const QString before = readBack(recognizer, form);
    ASSERT_TRUE(before.contains(email)) << before.toStdString();
    ASSERT_TRUE(withoutSpaces(before).contains(withoutSpaces(card))) << before.toStdString();

    const AnnotateSensitiveRedactionService service({}, &recognizer);
    const auto result = service.detectRegionsNow(form);
    ASSERT_TRUE(result);
    QSet<AnnotateSensitiveDataKind> kinds;
    for (const auto& region : result->regions)
        kinds.insert(region.kind);
    EXPECT_TRUE(kinds.contains(AnnotateSensitiveDataKind::email));
    EXPECT_TRUE(kinds.contains(AnnotateSensitiveDataKind::creditCard));
    EXPECT_TRUE(kinds.contains(AnnotateSensitiveDataKind::accessToken));
    EXPECT_EQ(std::count_if(result->regions.begin(), result->regions.end(),
                            [](const auto& r) { return r.kind == AnnotateSensitiveDataKind::phoneNumber; }),
              2);

    AnnotationProperties style;
    style.strokeColor = Qt::red;
    style.strokeWidth = 10;
    AnnotateRenderSnapshot snapshot;
    snapshot.sourceImage = std::make_shared<const QImage>(form);
    snapshot.effectiveContentBounds = QRectF(QPointF(0, 0), form.deviceIndependentSize());
    snapshot.annotations =
        AnnotateSensitiveRedactionService::redactionAnnotations(result->regions, form.height(), style);
    const auto exported = AnnotateExporter::renderFinalImage(snapshot);
    ASSERT_TRUE(exported);
    if (qEnvironmentVariableIsSet("ZR_SHOT_DIR")) {
        form.save(qEnvironmentVariable("ZR_SHOT_DIR") + QStringLiteral("/redaction-form.png"));
        exported->save(qEnvironmentVariable("ZR_SHOT_DIR") + QStringLiteral("/redaction-redacted.png"));
    }

    const QString after = withoutSpaces(readBack(recognizer, *exported));
    EXPECT_TRUE(after.contains(QStringLiteral("Name"))) << after.toStdString(); // the rest still reads
    // A date-time is no phone number and stays readable.
    EXPECT_TRUE(after.contains(QStringLiteral("2024-01-15"))) << after.toStdString();
    for (const QString& secret : {email, QStringLiteral("example.com"), withoutSpaces(card),
                                  QStringLiteral("4111"), token, QStringLiteral("ghp_"), withoutSpaces(phone),
                                  QStringLiteral("12345678"), QStringLiteral("98765432")})
        EXPECT_FALSE(after.contains(secret, Qt::CaseInsensitive))
            << secret.toStdString() << " in " << after.toStdString();
}
