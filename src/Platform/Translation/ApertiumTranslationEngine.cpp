#include "ApertiumTranslationEngine.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtConcurrentRun>

namespace {

QString twoLetter(const QString& code) {
    static const QHash<QString, QString> map{
        {"eng", "en"}, {"spa", "es"}, {"fra", "fr"}, {"por", "pt"}, {"cat", "ca"}, {"ita", "it"},
        {"deu", "de"}, {"rus", "ru"}, {"ara", "ar"}, {"hin", "hi"}, {"ind", "id"}, {"pol", "pl"},
        {"tha", "th"}, {"vie", "vi"}, {"zho", "zh"}, {"jpn", "ja"}, {"kor", "ko"}, {"nld", "nl"},
        {"glg", "gl"}, {"ron", "ro"}, {"ukr", "uk"}};
    return map.value(code, code);
}

// "pt-BR" and "pt_BR" alike: the language and the region.
std::pair<QString, QString> split(const QString& tag) {
    QString t = tag;
    t.replace(u'-', u'_');
    const qsizetype i = t.indexOf(u'_');
    return i < 0 ? std::pair(t.toLower(), QString()) : std::pair(t.left(i).toLower(), t.mid(i + 1).toUpper());
}

struct Run {
    bool ok = false;
    QString output;
    QString error;
};

// `dataDirectory` holds the "modes" folder.
Run runApertium(const QString& program, const QString& dataDirectory, const QString& mode,
                const QString& input, int timeoutMs) {
    QProcess process;
    process.start(program, {QStringLiteral("-d"), dataDirectory, QStringLiteral("-u"), QStringLiteral("-f"),
                            QStringLiteral("txt"), mode});
    if (!process.waitForStarted(timeoutMs))
        return {false, {}, process.errorString()};
    process.write(input.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {false, {}, QStringLiteral("timed out")};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {false, {}, QString::fromUtf8(process.readAllStandardError()).trimmed()};
    return {true, QString::fromUtf8(process.readAllStandardOutput()), {}};
}

} // namespace

ApertiumTranslationEngine::ApertiumTranslationEngine(QString modesDirectory, QString program, int timeoutMs)
    : m_modesDirectory(std::move(modesDirectory)), m_program(std::move(program)), m_timeoutMs(timeoutMs) {}

const QStringList& ApertiumTranslationEngine::modes() const {
    // Not at start-up, and without name filters: QDir matches those with a regular expression.
    std::call_once(m_modesRead, [this] {
        const QString extension = QStringLiteral(".mode");
        for (const QString& file : QDir(m_modesDirectory).entryList(QDir::Files))
            if (file.size() > extension.size() && file.endsWith(extension, Qt::CaseInsensitive))
                m_modes.append(file.chopped(extension.size()));
    });
    return m_modes;
}

std::optional<std::pair<QString, QString>>
ApertiumTranslationEngine::languagesOfMode(const QString& modeName) {
    const QStringList parts = modeName.split(u'-');
    if (parts.size() != 2)
        return std::nullopt;
    const auto [source, sourceRegion] = split(parts[0]);
    const auto [target, targetRegion] = split(parts[1]);
    Q_UNUSED(sourceRegion);
    const QString t = twoLetter(target);
    return std::pair(twoLetter(source), targetRegion.isEmpty() ? t : t + u'_' + targetRegion);
}

QString ApertiumTranslationEngine::mode(const QString& sourceLanguage, const QString& targetLanguage) const {
    const QString source = split(sourceLanguage).first;
    const auto [target, region] = split(targetLanguage);
    QString plain;
    for (const QString& m : modes()) {
        const auto languages = languagesOfMode(m);
        if (!languages || languages->first != source)
            continue;
        const auto [modeTarget, modeRegion] = split(languages->second);
        if (modeTarget != target)
            continue;
        if (!region.isEmpty() && modeRegion == region)
            return m;
        if (modeRegion.isEmpty() && plain.isEmpty())
            plain = m;
    }
    return plain;
}

bool ApertiumTranslationEngine::isAvailable() const {
    return !modes().isEmpty();
}

bool ApertiumTranslationEngine::supports(const QString& sourceLanguage, const QString& targetLanguage) const {
    return !mode(sourceLanguage, targetLanguage).isEmpty();
}

QCoro::Task<std::expected<QList<TranslatedSegment>, TranslationError>>
ApertiumTranslationEngine::translate(QList<TranslationSegment> segments, QString sourceLanguage,
                                     QString targetLanguage) {
    if (segments.isEmpty())
        co_return std::unexpected(TranslationError{TranslationError::Kind::nothingToTranslate, {}});
    if (sourceLanguage.isEmpty())
        co_return std::unexpected(TranslationError{TranslationError::Kind::unableToIdentifyLanguage, {}});
    const QString pair = mode(sourceLanguage, targetLanguage);
    if (pair.isEmpty())
        co_return std::unexpected(TranslationError{TranslationError::Kind::unsupportedLanguagePair, {}});
    auto job = QtConcurrent::run(
        [program = m_program, dir = QFileInfo(m_modesDirectory).path(), pair, segments,
         timeout = m_timeoutMs]() -> std::expected<QList<TranslatedSegment>, TranslationError> {
            // One process for the batch, one segment per line; segments never hold a line break
            // of their own (the caller splits at them), so the lines come back in order.
            QStringList lines;
            for (const TranslationSegment& s : segments)
                lines.append(QString(s.sourceText).replace(u'\n', u' '));
            const Run batch = runApertium(program, dir, pair, lines.join(u'\n') + u'\n', timeout);
            if (!batch.ok)
                return std::unexpected(TranslationError{TranslationError::Kind::failed, batch.error});
            QStringList out = batch.output.split(u'\n');
            while (out.size() > lines.size() && out.back().isEmpty())
                out.removeLast();
            QList<TranslatedSegment> answers;
            if (out.size() == lines.size()) {
                for (qsizetype i = 0; i < segments.size(); ++i)
                    answers.append({segments[i].clientIdentifier, out[i]});
                return answers;
            }
            // The engine joined or split lines: one run per segment instead.
            for (const TranslationSegment& s : segments) {
                const Run one = runApertium(program, dir, pair, lines[answers.size()] + u'\n', timeout);
                if (!one.ok)
                    return std::unexpected(TranslationError{TranslationError::Kind::failed, one.error});
                answers.append({s.clientIdentifier, one.output.trimmed()});
            }
            return answers;
        });
    auto result = co_await job;
    co_return result;
}
