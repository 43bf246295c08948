#pragma once

#include "TranslationEngine.h"

#include <QHash>
#include <QStringList>

#include <mutex>

// Translation with the Apertium engine and the language pairs installed from the Debian archive
// (apertium-eng-spa, apertium-fr-es…). Each pair is a mode file; the engine runs as a process of
// its own with the text on its standard input, never through a shell.
class ApertiumTranslationEngine final : public TranslationEngine {
public:
    static inline const QString defaultModesDirectory = QStringLiteral("/usr/share/apertium/modes");

    explicit ApertiumTranslationEngine(QString modesDirectory = defaultModesDirectory,
                                       QString program = QStringLiteral("apertium"), int timeoutMs = 20000);

    bool isAvailable() const override;
    bool supports(const QString& sourceLanguage, const QString& targetLanguage) const override;
    QCoro::Task<std::expected<QList<TranslatedSegment>, TranslationError>>
    translate(QList<TranslationSegment> segments, QString sourceLanguage, QString targetLanguage) override;

    // The mode that translates between the two languages ("eng-spa", "es-pt_BR"); a target with
    // a region ("pt-BR") prefers the mode of that variant. Empty when none is installed.
    QString mode(const QString& sourceLanguage, const QString& targetLanguage) const;
    // ISO 639-1 codes with an optional region ("pt_BR") of a mode's name; none for names that are
    // not a plain pair.
    static std::optional<std::pair<QString, QString>> languagesOfMode(const QString& modeName);

private:
    // The installed modes, read from the folder with the first question.
    const QStringList& modes() const;

    mutable std::once_flag m_modesRead;
    mutable QStringList m_modes;
    QString m_modesDirectory;
    QString m_program;
    int m_timeoutMs;
};
