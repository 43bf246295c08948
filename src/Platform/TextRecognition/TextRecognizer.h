#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <atomic>
#include <expected>
#include <optional>

// Where one recognized character of a reading lies: its range in the reading's UTF-16 code units
// and its box in normalised image coordinates (0 to 1, origin at the lower-left, y upwards).
struct RecognizedTextSymbol {
    qsizetype location = 0;
    qsizetype length = 0;
    QRectF box;
    bool operator==(const RecognizedTextSymbol&) const = default;
};

// One reading of a recognized line, with the recognizer's confidence (0 to 1) and, where the
// recognizer locates them, the boxes of its characters in text order.
struct RecognizedTextCandidate {
    QString string;
    float confidence = 0;
    QList<RecognizedTextSymbol> symbols = {};
    bool operator==(const RecognizedTextCandidate&) const = default;

    // The normalised box of a range of the reading: the union of its located characters'
    // boxes; nothing when the range lies outside the text or none of its characters is located.
    std::optional<QRectF> boundingBox(qsizetype location, qsizetype length) const {
        if (location < 0 || length <= 0 || location + length > string.size())
            return std::nullopt;
        std::optional<QRectF> box;
        for (const RecognizedTextSymbol& symbol : symbols)
            if (symbol.location < location + length && symbol.location + symbol.length > location)
                box = box ? box->united(symbol.box) : symbol.box;
        return box;
    }
};

// One recognized line: its readings, best first (at most five), and its box in normalised image
// coordinates (0 to 1, origin at the lower-left, y upwards).
struct RecognizedTextObservation {
    QList<RecognizedTextCandidate> candidates;
    QRectF boundingBox;
};

// How one recognition runs. Language identifiers are BCP 47 tags ("en-US", "zh-Hans", "vi-VT");
// an empty list lets the recognizer choose.
struct TextRecognitionConfiguration {
    enum class Layout { automatic, singleBlock };

    QStringList recognitionLanguages;
    QStringList customWords;
    bool usesLanguageCorrection = true;
    bool automaticallyDetectsLanguage = false;
    // Lines lower than this fraction of the image height are dropped. The fraction is taken of at
    // most a referenceScreenHeight-high 1× screen (the image's device pixel ratio gives its 1×
    // size), so that the same text keeps the same floor on a taller screen.
    std::optional<float> minimumTextHeight;
    static constexpr double referenceScreenHeight = 1080;
    Layout layout = Layout::automatic;

    bool operator==(const TextRecognitionConfiguration&) const = default;
};

struct TextRecognizerError {
    enum class Code { engineUnavailable, invalidImage, cancelled, failed };
    Code code = Code::failed;
    QString detail;
    // In English, for logs; the texts a person reads come from the recognition service's catalogue.
    QString description() const;
};

// What a recognition found besides its lines.
struct TextRecognitionReport {
    // Whether the layout analysis found any text block at all. Without one, no other reading of
    // the same image finds text either; lines dropped afterwards (too low, empty) do not count.
    bool foundTextBlocks = true;
};

// The minimum line height of a configuration in pixels of `image`. Inline: the recognizer module
// links none of the interface library.
inline double minimumLinePixels(const TextRecognitionConfiguration& configuration, const QImage& image) {
    if (!configuration.minimumTextHeight || image.height() < 1)
        return 0;
    const double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const double height1x =
        std::min(image.height() / ratio, TextRecognitionConfiguration::referenceScreenHeight);
    return *configuration.minimumTextHeight * height1x * ratio;
}

// The on-device text recognizer. recognize() runs synchronously on the calling thread; calls from
// several threads at once are safe. A set `cancel` flag ends a running recognition early with the
// cancelled error.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    virtual std::expected<QList<RecognizedTextObservation>, TextRecognizerError>
    recognize(const QImage& image, const TextRecognitionConfiguration& configuration,
              const std::atomic_bool* cancel = nullptr, TextRecognitionReport* report = nullptr) = 0;

    // The recognizer of this system (Tesseract), or the override a test installed.
    static TextRecognizer& shared();
    static void setSharedOverride(TextRecognizer* recognizer);
};
