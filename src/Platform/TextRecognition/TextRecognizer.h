#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <atomic>
#include <expected>
#include <optional>

// One reading of a recognized line, with the recognizer's confidence (0 to 1).
struct RecognizedTextCandidate {
    QString string;
    float confidence = 0;
    bool operator==(const RecognizedTextCandidate&) const = default;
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
    std::optional<float> minimumTextHeight; // fraction of the image height
    Layout layout = Layout::automatic;

    bool operator==(const TextRecognitionConfiguration&) const = default;
};

struct TextRecognizerError {
    enum class Code { engineUnavailable, invalidImage, cancelled, failed };
    Code code = Code::failed;
    QString detail;
    QString localizedDescription() const;
};

// The on-device text recognizer. recognize() runs synchronously on the calling thread; calls from
// several threads at once are safe. A set `cancel` flag ends a running recognition early with the
// cancelled error.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    virtual std::expected<QList<RecognizedTextObservation>, TextRecognizerError>
    recognize(const QImage& image, const TextRecognitionConfiguration& configuration,
              const std::atomic_bool* cancel = nullptr) = 0;

    // The recognizer of this system (Tesseract), or the override a test installed.
    static TextRecognizer& shared();
    static void setSharedOverride(TextRecognizer* recognizer);
};
