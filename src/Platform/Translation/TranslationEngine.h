#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <expected>
#include <optional>

// One piece of text to translate, and its answer, matched by the client identifier.
struct TranslationSegment {
    QString sourceText;
    QString clientIdentifier;
};

struct TranslatedSegment {
    std::optional<QString> clientIdentifier;
    QString targetText;
};

struct TranslationError {
    enum class Kind { nothingToTranslate, unableToIdentifyLanguage, unsupportedLanguagePair, failed };
    Kind kind = Kind::failed;
    QString detail;
};

// On-device translation. Languages are ISO 639-1 codes ("en", "es", "pt"); an engine offers a
// set of source-to-target pairs. The application installs one engine at start-up; until then
// the stand-in offers no pair at all.
class TranslationEngine {
public:
    virtual ~TranslationEngine() = default;

    // False when no engine, or no language pair, is installed.
    virtual bool isAvailable() const = 0;
    virtual bool supports(const QString& sourceLanguage, const QString& targetLanguage) const = 0;
    // One batch; off the main thread inside, awaited on it.
    virtual QCoro::Task<std::expected<QList<TranslatedSegment>, TranslationError>>
    translate(QList<TranslationSegment> segments, QString sourceLanguage, QString targetLanguage) = 0;

    static TranslationEngine& shared();
    static void setShared(TranslationEngine* engine);
};
