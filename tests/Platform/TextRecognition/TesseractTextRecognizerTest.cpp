/*
 * Draws known text into images, has the Tesseract engine read it back and compares strings, boxes,
 * errors and the number of passes. Some tests call the recognizer directly; others wrap it in an
 * OCRService, which groups lines into paragraphs and logs its passes, so that a RecordingLogger
 * can count them. The line floor and the choice of accented characters are checked as plain
 * arithmetic, without a reading. The readings depend on the fonts and language data of the
 * machine. The last test goes through the shared service, and the load state it checks belongs to
 * the whole process.
 */
#include "Platform/TextRecognition/Tesseract/TesseractTextRecognizer.h"
#include "Platform/TextRecognition/TextRecognitionModule.h"
#include "Services/Media/OCR/OCRService.h"
#include "support/RecordingLogger.h"

#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

#include <filesystem>
#include <pthread.h>
#include <thread>

namespace {

// Interface text as a 1× screen shows it: 13-pixel type, one line per entry.
QImage render(const QStringList& lines, bool dark = false,
              const QString& family = QStringLiteral("DejaVu Sans")) {
    QFont font(family);
    // Pixels, not points: the DPI of the machine must not change the 13 px that the small-text
    // tests rely on.
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const auto& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // Rows advance by one and a half line spacings. With a spacing of 16, three rows need 16 * 3 *
    // 3 / 2 + 30 = 102 pixels. The drawing loop uses the same pitch, so the two change together,
    // and the service tests count on it for their paragraph breaks.
    QImage image(width + 40, metrics.lineSpacing() * int(lines.size()) * 3 / 2 + 30, QImage::Format_RGB32);
    image.fill(dark ? QColor(0x1e, 0x1e, 0x20) : QColor(Qt::white));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(dark ? QColor(0xe8, 0xe8, 0xea) : QColor(0x20, 0x20, 0x20));
    // drawText takes the baseline, hence the ascent on top of the 15-pixel margin. With a spacing
    // of 16, row 2 lies 2 * 16 * 3 / 2 = 48 pixels below row 0.
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(20, 15 + metrics.ascent() + int(i) * metrics.lineSpacing() * 3 / 2, lines[i]);
    // The painter has to let go of the image before the image is returned.
    painter.end();
    return image;
}

// Serves both as the drawn rows and, joined by blank lines, as the expected text of the service
// tests.
const QStringList menu{QStringLiteral("New Capture"), QStringLiteral("Open Recent"),
                       QStringLiteral("Preferences")};

// A test below has a local variable of the same name and therefore calls this as ::english().
TextRecognitionConfiguration english() {
    TextRecognitionConfiguration configuration;
    configuration.recognitionLanguages = {QStringLiteral("en-US")};
    return configuration;
}

} // namespace

TEST(TesseractTextRecognizerTest, ReadsSmallInterfaceTextWithNormalisedBoxes) {
    TesseractTextRecognizer recognizer;
    const QImage image = render({QStringLiteral("Copy to Clipboard"), QStringLiteral("Save As...")});
    const auto lines = recognizer.recognize(image, english());
    ASSERT_TRUE(lines) << lines.error().description().toStdString();
    // An assertion, since at(1) below needs the second line; the checks also fix the order, top
    // line first.
    ASSERT_EQ(lines->size(), 2);
    EXPECT_EQ(lines->at(0).candidates.front().string, QStringLiteral("Copy to Clipboard"));
    EXPECT_GT(lines->at(0).candidates.front().confidence, 0.8f);
    // y upwards: the first line sits higher; boxes stay inside the unit square.
    const QRectF first = lines->at(0).boundingBox;
    const QRectF second = lines->at(1).boundingBox;
    EXPECT_GT(first.center().y(), second.center().y());
    EXPECT_GT(first.left(), 0.0);
    EXPECT_LT(first.right(), 1.0);
    // render() starts the text at x = 20: in an image 160 pixels wide the box should begin near 20
    // / 160 = 0.125, and the tolerance of 0.03 is then about 5 pixels.
    EXPECT_NEAR(first.left(), 20.0 / image.width(), 0.03);
}

TEST(TesseractTextRecognizerTest, LanguagesDetectionAndCancellation) {
    TesseractTextRecognizer recognizer;
    // The order of preference is kept, the region after the hyphen does not matter here, and a
    // code without a counterpart is dropped instead of failing the list.
    EXPECT_EQ(recognizer.tesseractLanguages(
                  {QStringLiteral("vi-VT"), QStringLiteral("en-US"), QStringLiteral("xx")}),
              (QStringList{"vie", "eng"}));
    // For Chinese the script part decides the data file, so it cannot be cut off like a region.
    EXPECT_EQ(TesseractTextRecognizer::traineddataName(QStringLiteral("zh-Hant")), QStringLiteral("chi_tra"));

    TextRecognitionConfiguration german;
    german.recognitionLanguages = {QStringLiteral("de-DE"), QStringLiteral("en-US")};
    const auto umlauts = recognizer.recognize(render({QString::fromUtf8("Größe und Überschriften")}), german);
    ASSERT_TRUE(umlauts);
    ASSERT_FALSE(umlauts->isEmpty());
    EXPECT_EQ(umlauts->front().candidates.front().string, QString::fromUtf8("Größe und Überschriften"));

    // Set before the call, so the outcome does not hang on timing: a cancelled reading is an error
    // of its own, not an empty list.
    const std::atomic_bool cancelled = true;
    const auto stopped = recognizer.recognize(render({QStringLiteral("Preferences")}), english(), &cancelled);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().code, TextRecognizerError::Code::cancelled);

    EXPECT_EQ(recognizer.recognize(QImage(), english()).error().code,
              TextRecognizerError::Code::invalidImage);
    // Construction with a useless data path goes through; the failure shows up at the first
    // reading.
    TesseractTextRecognizer missing(QStringLiteral("/nonexistent"));
    EXPECT_EQ(missing.recognize(render({QStringLiteral("x")}), english()).error().code,
              TextRecognizerError::Code::engineUnavailable);
}

TEST(TesseractTextRecognizerTest, TheServiceReadsLightDarkAndJapaneseScreens) {
    RecordingLogger logger;
    TesseractTextRecognizer recognizer;
    // The service gets the address of a local recognizer, which must be declared first so that it
    // outlives the service.
    OCRService service({&recognizer, nullptr, nullptr, nullptr});
    for (const bool dark : {false, true}) {
        const auto result = service.recognizeWithVisionNow(
            OCRRequest(render(menu, dark), QStringLiteral("en"), OCRContentType::interfaceText));
        ASSERT_TRUE(result) << dark;
        // Menu rows stand further apart than a paragraph's lines: one paragraph each.
        EXPECT_EQ(result->text, menu.join(QStringLiteral("\n\n"))) << dark;
        EXPECT_EQ(result->lines.size(), 3) << dark;
    }
    // These characters need a font that has them, hence the family passed to render() in place of
    // its default.
    const QStringList japanese{QString::fromUtf8("環境設定"), QString::fromUtf8("クリップボードにコピー")};
    const auto result = service.recognizeWithVisionNow(
        OCRRequest(render(japanese, false, QStringLiteral("WenQuanYi Micro Hei")), QStringLiteral("ja"),
                   OCRContentType::interfaceText));
    ASSERT_TRUE(result);
    // The profile follows from the language and the content type of the request together.
    EXPECT_EQ(result->profileID, QStringLiteral("japanese-interface"));
    EXPECT_EQ(result->text, japanese.join(QStringLiteral("\n\n")));
}

// The floor is the fraction times the smaller of the image height and 1080 times the pixel ratio.
// At 2160 pixels and ratio 1 that is 1080 * 0.008 = 8.64; at ratio 2 the limit rises to 2160,
// which gives 17.28.
TEST(TextRecognitionConfigurationTest, TheLineFloorIsTakenOfAtMostA1080PixelScreen) {
    struct Case {
        int height;
        double ratio;
        std::optional<float> fraction;
        double pixels;
    };
    const Case cases[] = {
        {300, 1, 0.008f, 2.4},      // a small area keeps its own fraction
        {1080, 1, 0.008f, 8.64},    // a 1080p screen
        {2160, 1, 0.008f, 8.64},    // a 4K screen at 1×: the same 13 px text, the same floor
        {2160, 2, 0.008f, 17.28},   // a 4K screen at 2× shows the text twice as high
        {2160, 1, std::nullopt, 0}, // no floor
    };
    for (const auto& c : cases) {
        QImage image(4, c.height, QImage::Format_RGB32);
        image.setDevicePixelRatio(c.ratio);
        TextRecognitionConfiguration configuration;
        configuration.minimumTextHeight = c.fraction;
        EXPECT_NEAR(minimumLinePixels(configuration, image), c.pixels, 1e-3) << c.height << " " << c.ratio;
    }
}

// 13 px text in an image as tall as a 4K screen (narrow, to stay quick) is kept on the first pass.
TEST(TesseractTextRecognizerTest, SmallTextOnATallScreenReadsOnTheFirstPass) {
    RecordingLogger logger;
    TesseractTextRecognizer recognizer;
    OCRService service({&recognizer, nullptr, nullptr, nullptr});
    const QImage window = render(menu);
    // At a fraction of 0.008 the full height would give a floor of 17.28 pixels, more than the 13
    // px type; limited to 1080 it is 8.64 and the rows pass.
    QImage screen(window.width() + 40, 2160, QImage::Format_RGB32);
    screen.fill(Qt::white);
    // The temporary painter ends with this statement, before the image is read. The menu's
    // background is white too, so pasting it leaves no edge.
    QPainter(&screen).drawImage(20, 1200, window);
    const auto result = service.recognizeWithVisionNow(
        OCRRequest(screen, QStringLiteral("en"), OCRContentType::interfaceText));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, menu.join(QStringLiteral("\n\n")));
    // The right text alone could also come from a second pass, so the log has to show a single
    // start and no fallback.
    EXPECT_EQ(logger.entries(QStringLiteral("OCR started")).size(), 1u);
    EXPECT_TRUE(logger.entries(QStringLiteral("OCR fallback started")).empty());
}

// The engine's parallel loops would start helper threads whose barriers stall on a busy machine;
// a recognition stays on the thread that asked for it. Helpers take their starter's name; so do
// the threads of Qt's image pool, which a large scaling starts here beforehand.
TEST(TesseractTextRecognizerTest, ARecognitionStartsNoThreads) {
    // Counts the live threads of this process that bear the caller's name. The kernel ends the
    // name with a newline, hence trimmed(); a thread that is gone before its file opens counts as
    // none.
    const auto namedCaller = [] {
        qsizetype count = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            QFile comm(QString::fromStdString((task.path() / "comm").string()));
            count += comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "ocr-caller";
        }
        return count;
    };
    QImage large(2000, 2000, QImage::Format_Grayscale8);
    large.fill(128);
    (void)large.scaled(large.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    TesseractTextRecognizer recognizer;
    const QImage image = render(menu);
    std::atomic_bool done = false;
    bool read = false;
    // The lambda works on this function's locals by reference, so the thread must be joined before
    // they go. `done` is set last: it ends the sampling, and `read` is looked at only after the
    // join.
    std::thread caller([&] {
        pthread_setname_np(pthread_self(), "ocr-caller");
        read = recognizer.recognize(image, english()).has_value();
        done = true;
    });
    qsizetype most = 0;
    // Samples at least once, then about every 200 microseconds, and keeps the highest count, since
    // a helper might live for only a part of the reading.
    do {
        most = std::max(most, namedCaller());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (!done);
    most = std::max(most, namedCaller()); // the helpers would live until the caller ends
    caller.join();
    EXPECT_TRUE(read);
    // One is the caller itself. Zero would mean that no sample ever saw it under its name, so the
    // test cannot pass without having watched.
    EXPECT_EQ(most, 1);
}

TEST(TesseractTextRecognizerTest, ABlank1080pScreenAnswersNoTextAfterOnePass) {
    RecordingLogger logger;
    TesseractTextRecognizer recognizer;
    QImage screen(1920, 1080, QImage::Format_RGB32);
    screen.fill(QColor(0x1e, 0x1e, 0x20));
    TextRecognitionReport report;
    // For the recognizer a blank image is a success with an empty list, and the report tells that
    // no text block was found; the service turns the same outcome into an error below.
    const auto lines = recognizer.recognize(screen, english(), nullptr, &report);
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->isEmpty());
    EXPECT_FALSE(report.foundTextBlocks);

    OCRService service({&recognizer, nullptr, nullptr, nullptr});
    const auto result =
        service.recognizeWithVisionNow(OCRRequest(screen, std::nullopt, OCRContentType::interfaceText));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), OCRError::noTextFound());
    // Without text blocks a second pass has nothing to gain, so the service must stop after the
    // first.
    EXPECT_EQ(logger.entries(QStringLiteral("OCR started")).size(), 1u);
    EXPECT_TRUE(logger.entries(QStringLiteral("OCR fallback started")).empty());
}

// The second value of a result is the lead of the plain reading over the accented choice, not the
// choice's own probability: 0.5 for "u" less 0.45 for "ư" gives 0.05.
TEST(TesseractTextRecognizerTest, AccentedChoicesOfACharacter) {
    using Choices = std::vector<std::pair<QString, float>>;
    struct Case {
        const char* glyph;
        Choices choices;
        std::optional<std::pair<QString, float>> accented;
    };
    // "ế" wins over "é" as the likelier of two accented forms. A choice at 0.2 is still taken, one
    // at 0.05 is not. "đ" has no Unicode decomposition into "d" and a mark, so removing combining
    // marks alone would not pair the two.
    const Case cases[] = {
        {"e", {{"e", 0.6f}, {"ế", 0.3f}, {"é", 0.1f}}, std::pair{QString::fromUtf8("ế"), 0.3f}},
        {"u", {{"u", 0.5f}, {"ư", 0.45f}}, std::pair{QString::fromUtf8("ư"), 0.05f}},
        {"d", {{"d", 0.7f}, {"đ", 0.2f}}, std::pair{QString::fromUtf8("đ"), 0.5f}},
        {"e", {{"e", 0.9f}, {"é", 0.05f}}, std::nullopt},             // too unlikely
        {"é", {{"é", 0.6f}, {"e", 0.4f}}, std::nullopt},              // fewer accents
        {"o", {{"o", 0.5f}, {"0", 0.4f}, {"a", 0.1f}}, std::nullopt}, // other letters
    };
    for (const auto& c : cases) {
        const auto accented = TesseractTextRecognizer::accentedChoice(QString::fromUtf8(c.glyph), c.choices);
        // An assertion, because the values below are read from both optionals.
        ASSERT_EQ(accented.has_value(), c.accented.has_value()) << c.glyph;
        if (accented) {
            EXPECT_EQ(accented->first, c.accented->first) << c.glyph;
            EXPECT_NEAR(accented->second, c.accented->second, 1e-5) << c.glyph;
        }
    }
}

// Vietnamese lines get the engine's accented alternative where it has one; it differs from the
// reading only in accents and is never surer.
TEST(TesseractTextRecognizerTest, AccentLanguagesGetAlternativeReadings) {
    TesseractTextRecognizer recognizer;
    TextRecognitionConfiguration vietnamese;
    vietnamese.recognitionLanguages = {QStringLiteral("vi-VT"), QStringLiteral("en-US")};
    const QStringList lines{QString::fromUtf8("Cài đặt phím tắt"), QString::fromUtf8("Trích xuất văn bản")};
    const auto read = recognizer.recognize(render(lines), vietnamese);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2);
    for (const auto& observation : *read) {
        // An alternative is allowed, not required: a line with a single candidate skips the loop
        // below.
        ASSERT_LE(observation.candidates.size(), 2);
        const RecognizedTextCandidate& top = observation.candidates.front();
        for (qsizetype i = 1; i < observation.candidates.size(); ++i) {
            const RecognizedTextCandidate& alternative = observation.candidates[i];
            EXPECT_NE(alternative.string, top.string);
            // Decomposed, each accent counts as a character of its own: "ế" has three, "e" one. An
            // alternative may therefore gain marks but not get shorter.
            EXPECT_EQ(alternative.string.normalized(QString::NormalizationForm_D).size() >=
                          top.string.normalized(QString::NormalizationForm_D).size(),
                      true);
            EXPECT_LE(alternative.confidence, top.confidence);
            // Characters are exchanged one for one, so both readings have equally many symbols.
            EXPECT_EQ(alternative.symbols.size(), top.symbols.size());
        }
    }
    // English alone asks for no choices: one reading per line.
    const auto english = recognizer.recognize(render({QStringLiteral("Copy to Clipboard")}), ::english());
    ASSERT_TRUE(english);
    ASSERT_EQ(english->size(), 1);
    EXPECT_EQ(english->front().candidates.size(), 1);
}

TEST(TesseractTextRecognizerTest, LocatesTheCharactersOfEachReading) {
    TesseractTextRecognizer recognizer;
    const auto lines = recognizer.recognize(render({QStringLiteral("Pay 4111 now")}), english());
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 1);
    const RecognizedTextCandidate& reading = lines->front().candidates.front();
    const qsizetype at = reading.string.indexOf(QStringLiteral("4111"));
    ASSERT_GE(at, 0) << reading.string.toStdString();
    // Takes a start and a length in characters of the reading, here the 4 digits from index 4 on,
    // and gives a box in the same coordinates as the line's.
    const auto digits = reading.boundingBox(at, 4);
    const auto first = reading.boundingBox(0, 3);
    ASSERT_TRUE(digits && first);
    const QRectF line = lines->front().boundingBox;
    // Inside the line, to the right of "Pay", and only a part of the line's width.
    EXPECT_GE(digits->left(), line.left() - 1e-6);
    EXPECT_LE(digits->right(), line.right() + 1e-6);
    EXPECT_GT(digits->left(), first->right());
    // The digits are 4 of 12 characters, about a third of the width; 0.6 leaves room for uneven
    // glyphs yet rules out the box of the whole line.
    EXPECT_LT(digits->width(), line.width() * 0.6);
    // An empty range and a start behind the last character have no box.
    EXPECT_FALSE(reading.boundingBox(at, 0));
    EXPECT_FALSE(reading.boundingBox(reading.string.size(), 1));
}

TEST(TextRecognitionModuleTest, LoadsWithTheFirstReadingNotWithTheServicesThatHoldIt) {
    RecordingLogger logger;
    // Getting the shared service must not load the module, so the check has to stand between this
    // line and the first reading. A test that read through the shared service earlier in the same
    // process would spoil it.
    OCRService& service = OCRService::shared();
    EXPECT_FALSE(TextRecognitionModule::isLoaded()); // nothing in this binary read through it yet
    const auto result = service.recognizeWithVisionNow(OCRRequest(
        render({QStringLiteral("Copy to Clipboard")}), QStringLiteral("en"), OCRContentType::interfaceText));
    ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();
    EXPECT_EQ(result->text, QStringLiteral("Copy to Clipboard"));
    EXPECT_TRUE(TextRecognitionModule::isLoaded());
}
