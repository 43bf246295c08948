#pragma once

#include "Platform/TextRecognition/TextRecognizer.h"

#include <vector>

// Text recognition through Tesseract 5 with the traineddata of Debian's packages.
//
// How a configuration becomes Tesseract settings:
// | setting                       | Tesseract                                                          |
// |-------------------------------|--------------------------------------------------------------------|
// | recognitionLanguages          | traineddata joined by "+": en-US eng, vi-VT vie, es-ES spa, ru-RU  |
// |                               | rus, fr-FR fra, de-DE deu, ja-JP jpn, ko-KR kor, zh-Hans chi_sim,  |
// |                               | zh-Hant chi_tra; an empty list reads "eng"                          |
// | automaticallyDetectsLanguage  | with an empty list: the script found by orientation-and-script     |
// |                               | detection adds its language ahead of "eng"                         |
// | customWords                   | a user-words file, one word per line                               |
// | usesLanguageCorrection false  | no system or frequent-word dictionaries                             |
// | layout automatic/singleBlock  | page segmentation 3 (automatic) / 6 (one uniform block)            |
// | minimumTextHeight             | lines lower than minimumLinePixels are dropped                      |
//
// Screens are 1:1 on X11 and interface text is small, so smaller images are scaled up before
// recognition (the boxes are normalised, so nothing needs mapping back); a whole screen is read as
// it is, where scaling costs several times the recognition and 13 px text reads as well. One
// engine per configuration and thread: an engine is not thread-safe and loading one takes a while.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    // Images are scaled by the largest factor up to this one whose scaled size stays within
    // maximumScaledPixels: a 1080p screen (2 MP) not at all, an area of a quarter of it twice.
    static constexpr int upscaleFactor = 3;
    static constexpr qint64 maximumScaledPixels = 4'000'000;
    static int scaleFactor(const QSize& size);

    // A line's readings: the engine's own, then, for the languages written with accents (vi, fr, de,
    // es), the one with each character whose runner-up choice is the same letter with more accents
    // (é for e, ư for u) and at least this likely; its confidence is lower by how much less sure
    // the engine was of those characters.
    static constexpr float minimumAccentChoice = 0.15f;
    // Of a character's choices (text, likelihood 0 to 1), that accented one and the drop in
    // likelihood against the character read.
    static std::optional<std::pair<QString, float>>
    accentedChoice(const QString& glyph, const std::vector<std::pair<QString, float>>& choices);

    // `dataPath`: the tessdata folder; empty for $TESSDATA_PREFIX or the system's.
    explicit TesseractTextRecognizer(QString dataPath = {});

    std::expected<QList<RecognizedTextObservation>, TextRecognizerError>
    recognize(const QImage& image, const TextRecognitionConfiguration& configuration,
              const std::atomic_bool* cancel = nullptr, TextRecognitionReport* report = nullptr) override;

    // The traineddata names a configuration reads, in priority order, of those installed.
    QStringList tesseractLanguages(const QStringList& tags) const;
    static std::optional<QString> traineddataName(const QString& tag);

    QString dataPath() const { return m_dataPath; }

private:
    QString m_dataPath;
};
