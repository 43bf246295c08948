/*
 * Takes a translate panel from an image to translated text through a series of phases. recognize()
 * obtains the source text, startTranslation() decides whether a translation is needed and
 * possible, and translateCurrentRequest() sends the lines to the engine and reassembles the
 * answers. m_request identifies the translation being waited for: replacing or clearing it makes
 * an earlier answer void. State changes are announced through changed(), after which listeners
 * read the model again.
 */
#include "TranslatePanelModel.h"

#include "CaptureOutputClipboard.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Translation/LanguageRecognizer.h"
#include "Platform/Translation/TranslationEngine.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QPointer>

namespace {

// Spaces and tabs only: line-break characters are not trimmed here.
QString trimmedOfBlanks(const QString& line) {
    qsizetype start = 0, end = line.size();
    while (start < end && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    while (end > start && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
        --end;
    return line.mid(start, end - start);
}

} // namespace

// Keeps references to the defaults and the engine, so both must outlive the model. An empty
// recognizer or language detector is replaced by the system one.
TranslatePanelModel::TranslatePanelModel(
    UserDefaults& defaults, TranslationEngine& engine, CaptureOutputRecognition recognition,
    std::function<std::optional<QString>(const QString&)> dominantLanguage, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_engine(engine), m_recognition(std::move(recognition)),
      m_dominantLanguage(std::move(dominantLanguage)),
      m_target(ScreenshotTranslationLanguages::stored(defaults)) {
    if (!m_recognition.recognizeText)
        m_recognition = CaptureOutputRecognition::system();
    if (!m_dominantLanguage)
        m_dominantLanguage = LanguageRecognizer::dominantLanguage;
}

void TranslatePanelModel::setPhase(Phase phase) {
    m_phase = std::move(phase);
    Q_EMIT changed();
}

// The original takes precedence over the translation. Without it, there is text only in the
// translated phase, so a running or failed translation yields none.
std::optional<QString> TranslatePanelModel::displayedText() const {
    if (m_showsOriginal)
        return m_sourceText;
    if (m_phase.kind == Phase::Kind::translated)
        return m_phase.text;
    return std::nullopt;
}

// Members are used after the wait, so the caller must keep the model alive until the task ends, as
// runRecognition() does with its shared pointer.
QCoro::Task<void> TranslatePanelModel::recognize(QImage image) {
    setPhase({Phase::Kind::recognizing, {}});
    OCRRequest request(std::move(image), m_recognition.preferredLanguage(), OCRContentType::interfaceText);
    request.caller = this;
    auto recognition = m_recognition.recognizeText(std::move(request));
    const OCRProviderResult result = co_await recognition;
    if (!result && isCancelled(result.error()))
        co_return; // this panel's newer request owns the phase now
    if (!result) {
        // An image without text is an ordinary outcome: it gets its own phase and is not logged as
        // an error.
        if (isNoTextFound(result.error())) {
            setPhase({Phase::Kind::noTranslatableContent, {}});
            co_return;
        }
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::ocr,
            DiagnosticError(QStringLiteral("OCRError"), 0, localizedDescription(result.error())),
            QStringLiteral("Translate OCR failed"));
        setPhase({Phase::Kind::failed, {}});
        co_return;
    }
    const QString trimmed = result->text.trimmed();
    if (trimmed.isEmpty()) {
        setPhase({Phase::Kind::noTranslatableContent, {}});
        co_return;
    }
    m_sourceText = trimmed;
    startTranslation();
}

void TranslatePanelModel::setTarget(ScreenshotTranslationLanguage target) {
    if (target == m_target)
        return;
    m_target = target;
    ScreenshotTranslationLanguages::store(target, m_defaults);
    // Does nothing before recognition has produced text. The new target is then picked up when
    // recognize() starts the translation, and the signal below still announces the choice.
    startTranslation();
    Q_EMIT changed();
}

void TranslatePanelModel::toggleOriginal() {
    m_showsOriginal = !m_showsOriginal;
    Q_EMIT changed();
}

void TranslatePanelModel::startTranslation() {
    if (!m_sourceText)
        return;
    m_showsOriginal = false;
    const std::optional<QString> detected = m_dominantLanguage(*m_sourceText);
    // Text already in the target language is its own translation: French text with French as the
    // target goes straight to translated, without the engine. Clearing the request makes an answer
    // still under way for an earlier target stale.
    if (detected && ScreenshotTranslationLanguages::isSameLanguage(m_target, *detected)) {
        m_request.reset();
        setPhase({Phase::Kind::translated, *m_sourceText});
        return;
    }
    // A language pair no installed engine offers is said so plainly, not shown as a failure.
    if (!m_engine.isAvailable() || (detected && !m_engine.supports(*detected, toRaw(m_target)))) {
        m_request.reset();
        setPhase({Phase::Kind::unavailable, {}});
        return;
    }
    setPhase({Phase::Kind::translating, {}});
    // The fresh id tells apart requests with equal text and target. After switching from German to
    // French and back to German, the first German answer no longer matches and is dropped.
    m_request = Request{QUuid::createUuid(), *m_sourceText, m_target};
    translateCurrentRequest();
}

QCoro::Task<void> TranslatePanelModel::translateCurrentRequest() {
    if (!m_request)
        co_return;
    // Held across the call; a model not owned by a shared pointer is only checked for.
    const std::shared_ptr<TranslatePanelModel> keepAlive = weak_from_this().lock();
    const QPointer<TranslatePanelModel> guard(this);
    // A copy, because m_request can be replaced or cleared during the wait; the comparison
    // afterwards needs the values this call started with.
    const Request request = *m_request;
    const QStringList lines = request.text.split(u'\n');
    QList<TranslationSegment> segments;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!trimmedOfBlanks(lines[i]).isEmpty())
            segments.append({lines[i], QString::number(i)});
    const QString source = m_dominantLanguage(request.text).value_or(QString());
    auto translation = m_engine.translate(segments, source, toRaw(request.target));
    const auto result = co_await translation;
    // The guard is tested first, so m_request is not read from a destroyed model.
    if (!guard || m_request != request)
        co_return; // another request was posted meanwhile, or the request was cleared
    if (!result) {
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::ocr,
            DiagnosticError(QStringLiteral("TranslationError"), 0, result.error().detail),
            QStringLiteral("Rovozizoro translation failed"),
            LogContext{{QStringLiteral("target"), toRaw(request.target)}});
        // Each kind of error has been logged by now, but only a plain failure is shown as one; the
        // others map to the phases that startTranslation() and recognize() also use.
        switch (result.error().kind) {
        case TranslationError::Kind::nothingToTranslate:
        case TranslationError::Kind::unableToIdentifyLanguage:
            setPhase({Phase::Kind::noTranslatableContent, {}});
            break;
        case TranslationError::Kind::unsupportedLanguagePair:
            setPhase({Phase::Kind::unavailable, {}});
            break;
        case TranslationError::Kind::failed:
            setPhase({Phase::Kind::failed, {}});
            break;
        }
        co_return;
    }
    // Starts from the source lines, so blank lines and lines without an answer keep their place
    // and text. Answers may come in any order, since each names its line; one with a missing,
    // non-numeric or out-of-range identifier is skipped.
    QStringList out = lines;
    for (const TranslatedSegment& response : *result) {
        if (!response.clientIdentifier)
            continue;
        bool ok = false;
        const qlonglong index = response.clientIdentifier->toLongLong(&ok);
        if (ok && index >= 0 && index < out.size())
            out[index] = response.targetText;
    }
    setPhase({Phase::Kind::translated, out.join(u'\n')});
}

void TranslatePanelModel::copyDisplayedText() {
    const std::optional<QString> shown = displayedText();
    if (!shown)
        return;
    // A selection in the text view wins over the whole text, but only while the model has text to
    // display.
    const std::optional<QString> selection = m_textViewController.selectedText();
    CaptureOutputClipboard::copy(selection && !selection->isEmpty() ? *selection : *shown);
}
