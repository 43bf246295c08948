/*
 * Reads text lines from an image with Tesseract and returns them with normalised boxes,
 * confidences and, for some languages, a second reading with more accents. recognize() drives it:
 * it flattens and scales the image, settles the languages, takes an engine from the calling
 * thread's cache, runs it and walks the result line by line. The helpers before it build that
 * cache, the word files and the per-character data. Engines are never shared between threads, and
 * a cached engine keeps its languages loaded between calls while its image and results are
 * cleared.
 */
#include "TesseractTextRecognizer.h"

#include "Platform/Foundation/ImageEncoding.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>

#include <map>
#include <memory>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

namespace {

// The environment variable wins without a check that its folder exists. With no folder found the
// path is empty, and the language lookups that use it then normally find no traineddata.
QString systemDataPath() {
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return QString::fromLocal8Bit(prefix);
    // The first folder that exists is taken, even if it holds no language files.
    for (const char* path : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                             "/usr/share/tessdata"})
        if (QFileInfo::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return {};
}

// The custom words of a configuration as a user-words file; its name follows its content.
QString userWordsFile(const QStringList& words) {
    // Phrases are split because the file holds single words: "New York" and "York City" give New,
    // York, City, in first-seen order.
    QStringList lines;
    for (const QString& phrase : words)
        for (const QString& word : phrase.split(u' ', Qt::SkipEmptyParts))
            if (!lines.contains(word))
                lines.append(word);
    const QByteArray content = lines.join(u'\n').toUtf8() + '\n';
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/text-recognition");
    // Sixteen hex digits are 64 bits of the hash. The order of the words counts, so the same words
    // in another order make another file.
    QString path =
        folder + QStringLiteral("/words-") +
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex().left(16)) +
        QStringLiteral(".txt");
    // The name stands for the content, so an existing file is used without being read.
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(folder);
    // QSaveFile writes to a temporary file and renames it on commit. Since the check above trusts
    // mere existence, a half-written file must never appear under the final name.
    QSaveFile file(path);
    // On failure the empty result makes engineFor load the engine without custom words rather than
    // give up.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return {};
    return path;
}

// Languages written with accents, whose readings the accent choice picks among.
bool choosesAccents(const QStringList& languages) {
    // Compares traineddata names such as "vie", not tags such as "vi-VT"; one match among several
    // languages is enough.
    for (const QString& language : languages)
        if (language == u"vie" || language == u"fra" || language == u"deu" || language == u"spa")
            return true;
    return false;
}

// An engine whose Init failed stays in the cache with `ready` false, so a null engine and a failed
// load look alike to callers.
struct Engine {
    tesseract::TessBaseAPI api;
    bool ready = false;
};

// Engines of this thread, by data path, languages, words and dictionary use.
std::map<QString, std::unique_ptr<Engine>>& threadEngines() {
    // Entries are never erased and each engine sits on the heap, so a pointer into the map holds
    // until its thread ends. It must not be handed to another thread.
    thread_local std::map<QString, std::unique_ptr<Engine>> engines;
    return engines;
}

// Returns this thread's engine for the settings that are fixed at load time, loading it on first
// use, or null when it cannot be loaded. Layout is not among them, so callers set the page
// segmentation before each run.
Engine* engineFor(const QString& dataPath, const QString& languages, const QStringList& words,
                  bool correction) {
    // An example is "/usr/share/tessdata|vie+eng||1": no custom words, dictionaries on. The words
    // are joined with a control character so that the one phrase "a b" and the two words "a" and
    // "b" get different keys.
    const QString key =
        dataPath + u'|' + languages + u'|' + words.join(u'\x1f') + u'|' + (correction ? u'1' : u'0');
    auto& engines = threadEngines();
    auto found = engines.find(key);
    // A failed load is remembered too, so this thread does not try the same settings again.
    if (found != engines.end())
        return found->second->ready ? found->second.get() : nullptr;

    // The two vectors run in parallel, name to value. They go through Init because dictionaries
    // and word lists are read while the language loads; setting these variables afterwards would
    // have no effect.
    auto engine = std::make_unique<Engine>();
    std::vector<std::string> names;
    std::vector<std::string> values;
    if (!correction) {
        names.insert(names.end(), {"load_system_dawg", "load_freq_dawg"});
        values.insert(values.end(), {"0", "0"});
    }
    if (!words.isEmpty()) {
        const QString file = userWordsFile(words);
        if (!file.isEmpty()) {
            names.emplace_back("user_words_file");
            values.emplace_back(file.toStdString());
        }
    }
    const std::string path = dataPath.toStdString();
    const std::string langs = languages.toStdString();
    // Init returns 0 on success. The LSTM mode also matters to the accent choice, whose
    // likelihoods then run from 0 to 1.
    engine->ready = engine->api.Init(path.c_str(), langs.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0,
                                     &names, &values, false) == 0;
    if (engine->ready) {
        // Keeps the spacing of aligned columns and code.
        engine->api.SetVariable("preserve_interword_spaces", "1");
        // The LSTM engine reads one text per line; its per-character choices are recorded only on
        // request, and they give the accent choice its alternative readings.
        if (choosesAccents(languages.split(u'+')))
            engine->api.SetVariable("lstm_choice_mode", "2");
        // Sends the engine's diagnostics nowhere instead of to standard error.
        engine->api.SetVariable("debug_file", "/dev/null");
    }
    // Taken before the move; the object itself stays where it is when the map takes ownership.
    Engine* result = engine->ready ? engine.get() : nullptr;
    engines.emplace(key, std::move(engine));
    return result;
}

// Gives one byte per pixel, which is what the SetImage calls state. Boxes from the engine are in
// the pixels of this image, not of the caller's.
QImage preparedImage(const QImage& image) {
    QImage gray;
    // Transparent pixels read as the white of a page.
    gray = ImageEncoding::flattenedOntoWhite(image).convertToFormat(QImage::Format_Grayscale8);
    const int factor = TesseractTextRecognizer::scaleFactor(gray.size());
    if (factor > 1)
        gray = gray.scaled(gray.size() * factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return gray;
}

// Tesseract calls this during recognition and stops when it returns true. The flag is only read,
// so handing it over without its const changes nothing.
bool cancelRequested(void* flag, int) {
    return static_cast<const std::atomic_bool*>(flag)->load();
}

// The language of the script orientation-and-script detection finds, or nothing.
std::optional<QString> detectedScriptLanguage(const QString& dataPath, const QImage& gray) {
    Engine* osd = nullptr;
    {
        // Shares the thread's map with engineFor, whose keys have more parts. A failed load is
        // kept here as well.
        const QString key = dataPath + QStringLiteral("|osd");
        auto& engines = threadEngines();
        auto found = engines.find(key);
        if (found == engines.end()) {
            auto engine = std::make_unique<Engine>();
            const std::string path = dataPath.toStdString();
            // Script detection runs on the legacy engine, so this cannot use the LSTM mode of the
            // reading engines.
            engine->ready = engine->api.Init(path.c_str(), "osd", tesseract::OEM_TESSERACT_ONLY) == 0;
            if (engine->ready) {
                engine->api.SetPageSegMode(tesseract::PSM_OSD_ONLY);
                engine->api.SetVariable("debug_file", "/dev/null");
            }
            found = engines.emplace(key, std::move(engine)).first;
        }
        osd = found->second->ready ? found->second.get() : nullptr;
    }
    if (!osd)
        return std::nullopt;
    // The line stride is passed separately because QImage pads lines to four bytes: a 101 pixel
    // wide image has 104 bytes per line.
    osd->api.SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    osd->api.SetSourceResolution(300);
    int degrees = 0;
    float orientationConfidence = 0;
    const char* script = nullptr;
    float scriptConfidence = 0;
    const bool detected =
        osd->api.DetectOrientationScript(&degrees, &orientationConfidence, &script, &scriptConfidence);
    osd->api.Clear();
    // An unsure script counts as none, which leaves the caller with English alone.
    if (!detected || !script || scriptConfidence < 1.0f)
        return std::nullopt;
    const QString name = QString::fromLatin1(script);
    // The script alone does not tell simplified from traditional Chinese, so Han always gives the
    // simplified data.
    if (name == u"Han")
        return QStringLiteral("chi_sim");
    if (name == u"Japanese" || name == u"Katakana" || name == u"Hiragana")
        return QStringLiteral("jpn");
    if (name == u"Hangul")
        return QStringLiteral("kor");
    if (name == u"Cyrillic")
        return QStringLiteral("rus");
    // Latin and the remaining scripts add nothing. Whether the data of a returned language is
    // installed is left to the caller to check.
    return std::nullopt;
}

// A character of a line that the engine's runner-up choices would write with more accents.
struct AccentChoice {
    // The range is the one of the matching RecognizedTextSymbol; lineReadings pairs the two by
    // location.
    qsizetype location = 0;
    qsizetype length = 0;
    QString glyph;
    float drop = 0; // how much less sure the engine was of it than of the character it read
};

// The characters of the line the iterator stands on, placed in the line's text by searching
// forward, so that each range is in the text's own UTF-16 code units; with `accents`, the
// characters the engine's choices would write with more accents.
QList<RecognizedTextSymbol> lineSymbols(const tesseract::ResultIterator& line, const QString& text,
                                        double width, double height, QList<AccentChoice>* accents) {
    QList<RecognizedTextSymbol> symbols;
    // A copy, so that the caller's iterator stays on its line.
    tesseract::ResultIterator symbol(line);
    qsizetype cursor = 0;
    while (true) {
        if (!symbol.Empty(tesseract::RIL_SYMBOL)) {
            // The iterator's text is a new array that the caller must free, unlike the choice text
            // further down, which stays the engine's.
            std::unique_ptr<char[]> raw(symbol.GetUTF8Text(tesseract::RIL_SYMBOL));
            int left = 0, top = 0, right = 0, bottom = 0;
            if (raw && symbol.BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom)) {
                const QString glyph = QString::fromUtf8(raw.get());
                // The line has spaces that are not symbols: in "a b", "a" is found at 0 and "b",
                // searched from 1, at 2. A character that is not found is skipped and the cursor
                // stays, so the following ones can still be placed.
                const qsizetype at = glyph.isEmpty() ? -1 : text.indexOf(glyph, cursor);
                if (at >= 0) {
                    // The engine counts rows from the top, the box from the bottom. In an image
                    // 200 high, top 20 and bottom 40 give y 0.8 and height 0.1.
                    symbols.append({at, glyph.size(),
                                    QRectF(left / width, 1.0 - bottom / height, (right - left) / width,
                                           (bottom - top) / height)});
                    cursor = at + glyph.size();
                    if (accents) {
                        std::vector<std::pair<QString, float>> choices;
                        tesseract::ChoiceIterator choice(symbol);
                        do {
                            if (const char* t = choice.GetUTF8Text())
                                choices.emplace_back(QString::fromUtf8(t), choice.Confidence());
                        } while (choice.Next());
                        if (const auto accented = TesseractTextRecognizer::accentedChoice(glyph, choices))
                            accents->append({at, glyph.size(), accented->first, accented->second});
                    }
                }
            }
        }
        // Checked before Next, which would otherwise run on into the next line.
        if (symbol.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL) ||
            !symbol.Next(tesseract::RIL_SYMBOL))
            break;
    }
    return symbols;
}

// The line's reading with every accent choice taken, after the engine's own reading.
QList<RecognizedTextCandidate> lineReadings(const RecognizedTextCandidate& top,
                                            const QList<AccentChoice>& accents) {
    QList<RecognizedTextCandidate> readings{top};
    if (accents.isEmpty())
        return readings;
    // Symbols are edited with the string so that their ranges still fit it. If a one-unit
    // character at 3 becomes two units, its length becomes 2 and a symbol at 5 moves to 6.
    RecognizedTextCandidate accented = top;
    float drop = 0;
    // From the end, so that the earlier ranges stay where they are.
    for (auto it = accents.crbegin(); it != accents.crend(); ++it) {
        accented.string.replace(it->location, it->length, it->glyph);
        const qsizetype shift = it->glyph.size() - it->length;
        for (RecognizedTextSymbol& s : accented.symbols) {
            if (s.location == it->location)
                s.length = it->glyph.size();
            else if (s.location > it->location)
                s.location += shift;
        }
        drop += it->drop;
    }
    // The drops add up: 0.9 with drops of 0.2 and 0.1 gives 0.6, and never less than 0.
    accented.confidence = std::max(0.0f, top.confidence - drop);
    readings.append(accented);
    return readings;
}

} // namespace

namespace {

// A character without its accents, and how many it has: "ế" is "e" with two; "đ" is "d" with one.
std::pair<QString, int> baseAndMarks(const QString& glyph) {
    QString base;
    int marks = 0;
    // Decomposition splits "ế" into "e" and two combining marks. "đ" has no decomposition, hence
    // its own branch.
    for (const QChar c : glyph.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing) {
            ++marks;
        } else if (c == u'đ' || c == u'Đ') {
            base.append(c == u'đ' ? u'd' : u'D');
            ++marks;
        } else {
            base.append(c);
        }
    }
    return {base, marks};
}

} // namespace

// Picks the likeliest choice with the same base letter and more accents than `glyph`. With "e" at
// 0.6, "é" at 0.3 and "ê" at 0.1, "ê" is below the minimum and the result is "é" with a drop of
// 0.3.
std::optional<std::pair<QString, float>>
TesseractTextRecognizer::accentedChoice(const QString& glyph,
                                        const std::vector<std::pair<QString, float>>& choices) {
    const auto [base, marks] = baseAndMarks(glyph);
    // Stays 0 when the character read is not among its own choices; the drop is then 0 too.
    float read = 0;
    for (const auto& [text, confidence] : choices)
        if (text == glyph)
            read = std::max(read, confidence);
    std::optional<std::pair<QString, float>> best;
    for (const auto& [text, confidence] : choices) {
        if (text == glyph || confidence < minimumAccentChoice)
            continue;
        const auto [otherBase, otherMarks] = baseAndMarks(text);
        // Accents are only ever added: "é" becomes neither "e" nor "è", which has as many marks.
        if (otherBase != base || otherMarks <= marks)
            continue;
        if (!best || confidence > best->second)
            best = std::pair{text, confidence};
    }
    // Until here `second` held the choice's likelihood; now it becomes the drop, cut off at 0 when
    // the choice was likelier than the character read.
    if (best)
        best->second = std::max(0.0f, read - best->second);
    return best;
}

// For 960 x 540 (518,400 pixels), factor 3 gives 4,665,600, over the limit, and factor 2 gives
// 2,073,600, so the result is 2. The 64-bit product keeps large images from overflowing.
int TesseractTextRecognizer::scaleFactor(const QSize& size) {
    const qint64 pixels = qint64(size.width()) * size.height();
    for (int factor = upscaleFactor; factor > 1; --factor)
        if (pixels * factor * factor <= maximumScaledPixels)
            return factor;
    return 1;
}

// The system folder is looked up once, here; a later change of the environment does not reach this
// object.
TesseractTextRecognizer::TesseractTextRecognizer(QString dataPath)
    : m_dataPath(dataPath.isEmpty() ? systemDataPath() : std::move(dataPath)) {}

// Tags must match exactly: "en" or "en-GB" gives nothing.
std::optional<QString> TesseractTextRecognizer::traineddataName(const QString& tag) {
    static const std::map<QString, QString> names{
        {QStringLiteral("en-US"), QStringLiteral("eng")},
        {QStringLiteral("vi-VT"), QStringLiteral("vie")},
        {QStringLiteral("es-ES"), QStringLiteral("spa")},
        {QStringLiteral("ru-RU"), QStringLiteral("rus")},
        {QStringLiteral("fr-FR"), QStringLiteral("fra")},
        {QStringLiteral("de-DE"), QStringLiteral("deu")},
        {QStringLiteral("ja-JP"), QStringLiteral("jpn")},
        {QStringLiteral("ko-KR"), QStringLiteral("kor")},
        {QStringLiteral("zh-Hans"), QStringLiteral("chi_sim")},
        {QStringLiteral("zh-Hant"), QStringLiteral("chi_tra")},
    };
    const auto found = names.find(tag);
    if (found == names.end())
        return std::nullopt;
    return found->second;
}

// Unknown tags, missing files and repeats are skipped without an error, so the list may come back
// empty. The order matters, as Tesseract treats the first language as the primary one.
QStringList TesseractTextRecognizer::tesseractLanguages(const QStringList& tags) const {
    QStringList languages;
    for (const QString& tag : tags) {
        const auto name = traineddataName(tag);
        if (name && !languages.contains(*name) &&
            QFileInfo::exists(m_dataPath + u'/' + *name + QStringLiteral(".traineddata")))
            languages.append(*name);
    }
    return languages;
}

std::expected<QList<RecognizedTextObservation>, TextRecognizerError>
TesseractTextRecognizer::recognize(const QImage& image, const TextRecognitionConfiguration& configuration,
                                   const std::atomic_bool* cancel, TextRecognitionReport* report) {
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return std::unexpected(TextRecognizerError{TextRecognizerError::Code::invalidImage, {}});
    // One thread per pass: the engine's parallel loops name their own team sizes, which override
    // omp_set_num_threads, and on a busy machine every one of their many small barriers waits for
    // a descheduled team member. No active parallel level keeps each loop on this thread.
    omp_set_max_active_levels(0);

    const QImage gray = preparedImage(image);
    QStringList languages = tesseractLanguages(configuration.recognitionLanguages);
    // English also steps in when languages were asked for but none is installed. Script detection
    // runs only when the caller named none, and its language goes first to become the primary one.
    if (languages.isEmpty()) {
        languages = tesseractLanguages({QStringLiteral("en-US")});
        if (configuration.automaticallyDetectsLanguage && configuration.recognitionLanguages.isEmpty())
            if (const auto detected = detectedScriptLanguage(m_dataPath, gray);
                detected && QFileInfo::exists(m_dataPath + u'/' + *detected + QStringLiteral(".traineddata")))
                languages.prepend(*detected);
    }
    if (languages.isEmpty())
        return std::unexpected(TextRecognizerError{TextRecognizerError::Code::engineUnavailable,
                                                   QStringLiteral("no traineddata in ") + m_dataPath});

    Engine* engine = engineFor(m_dataPath, languages.join(u'+'), configuration.customWords,
                               configuration.usesLanguageCorrection);
    // The same test decides in engineFor whether the engine records its choices, so the two must
    // stay in step.
    const bool accentsChosen = choosesAccents(languages);
    if (!engine)
        return std::unexpected(
            TextRecognizerError{TextRecognizerError::Code::engineUnavailable, languages.join(u'+')});
    tesseract::TessBaseAPI& api = engine->api;
    // Set on every call, because a cached engine may last have run with the other layout.
    api.SetPageSegMode(configuration.layout == TextRecognitionConfiguration::Layout::singleBlock
                           ? tesseract::PSM_SINGLE_BLOCK
                           : tesseract::PSM_AUTO);
    api.SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    api.SetSourceResolution(300);

    tesseract::ETEXT_DESC monitor;
    if (cancel) {
        monitor.cancel = &cancelRequested;
        monitor.cancel_this = const_cast<std::atomic_bool*>(cancel);
    }
    const int status = api.Recognize(&monitor);
    // The flag is checked before the status, so a run stopped by it reports `cancelled`, not
    // `failed`. A flag set just as the run finishes also discards the result.
    if (cancel && cancel->load()) {
        api.Clear();
        return std::unexpected(TextRecognizerError{TextRecognizerError::Code::cancelled, {}});
    }
    if (status != 0) {
        api.Clear();
        return std::unexpected(TextRecognizerError{TextRecognizerError::Code::failed, {}});
    }

    QList<RecognizedTextObservation> observations;
    const double width = gray.width();
    const double height = gray.height();
    // In the prepared image's pixels, which may be scaled up from the caller's.
    const double minimumLineHeight = minimumLinePixels(configuration, image) * height / image.height();
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    // Looks for the first text block on a copy, leaving `it` at the start for the lines below.
    // Without any iterator the answer is false.
    if (report) {
        report->foundTextBlocks = false;
        if (it) {
            tesseract::ResultIterator blocks(*it);
            do {
                report->foundTextBlocks =
                    !blocks.Empty(tesseract::RIL_BLOCK) && PTIsTextType(blocks.BlockType());
            } while (!report->foundTextBlocks && blocks.Next(tesseract::RIL_BLOCK));
        }
    }
    if (it) {
        // A `continue` in this loop still evaluates the condition at the end, so a skipped line
        // moves on to the next.
        do {
            if (it->Empty(tesseract::RIL_TEXTLINE))
                continue;
            std::unique_ptr<char[]> raw(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!raw)
                continue;
            QString text = QString::fromUtf8(raw.get());
            // Tesseract ends a line's text with a newline, which must not count in the reading or
            // its ranges.
            while (text.endsWith(u'\n'))
                text.chop(1);
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                continue;
            const double boxHeight = (bottom - top) / height;
            // Both sides are in prepared pixels: a minimum of 0.02 on a 540 high image at ratio 1
            // is 10.8, and 21.6 once the image is doubled.
            if (bottom - top < minimumLineHeight)
                continue;
            // The engine gives a percentage: 87 becomes 0.87.
            const float confidence = std::clamp(it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f);
            QList<AccentChoice> accents;
            const auto symbols = lineSymbols(*it, text, width, height, accentsChosen ? &accents : nullptr);
            observations.append(RecognizedTextObservation{
                lineReadings(RecognizedTextCandidate{text, confidence, symbols}, accents),
                QRectF(left / width, 1.0 - bottom / height, (right - left) / width, boxHeight)});
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    // Frees the image and results but keeps the languages loaded for the next call. The
    // observations hold their own copies by now.
    api.Clear();
    return observations;
}
