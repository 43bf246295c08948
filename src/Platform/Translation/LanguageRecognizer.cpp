#include "LanguageRecognizer.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <array>

namespace LanguageRecognizer {

namespace {

struct StopWords {
    const char* language;
    QSet<QString> words;
};

const std::vector<StopWords>& latinStopWords() {
    static const std::vector<StopWords> lists = [] {
        const auto set = [](std::initializer_list<const char*> ws) {
            QSet<QString> s;
            for (const char* w : ws)
                s.insert(QString::fromUtf8(w));
            return s;
        };
        return std::vector<StopWords>{
            {"en", set({"the",  "and",  "is",  "of",  "to",   "in", "that", "it",   "with",
                        "for",  "this", "are", "you", "on",   "be", "was",  "have", "not",
                        "from", "at",   "by",  "or",  "your", "we", "an"})},
            {"es",
             set({"el", "la", "de", "que", "y",  "en", "los",  "del", "las",  "por", "con", "una", "para",
                  "es", "se", "no", "su",  "al", "lo", "como", "más", "pero", "sus", "le",  "ya"})},
            {"fr", set({"le",   "la", "les", "de",   "des",  "et",   "est", "un",  "une",
                        "du",   "en", "que", "qui",  "dans", "pour", "pas", "sur", "au",
                        "avec", "ce", "il",  "vous", "nous", "sont", "ne"})},
            {"de", set({"der",  "die", "das",  "und", "ist", "nicht", "ein", "eine", "zu",
                        "den",  "mit", "von",  "sie", "es",  "auf",   "für", "im",   "dem",
                        "sich", "des", "auch", "ich", "wir", "sind",  "wird"})},
            {"it", set({"il",    "di",   "che", "è",     "e",  "la",  "per", "un", "non",
                        "una",   "sono", "del", "della", "le", "con", "gli", "si", "questo",
                        "anche", "come", "nel", "alla",  "ma", "ho",  "lo"})},
            {"pt",
             set({"o",   "a",  "de", "que", "e",  "do",  "da",   "em", "um",  "para", "é",   "com", "não",
                  "uma", "os", "no", "se",  "na", "por", "mais", "as", "dos", "como", "mas", "você"})},
            {"pl",
             set({"i",   "w",  "nie", "na",   "się", "jest", "to",  "z",  "że",  "do",  "jak", "co",   "tak",
                  "ale", "po", "od",  "jego", "dla", "czy",  "już", "są", "być", "tym", "ich", "przez"})},
            {"id", set({"yang",  "dan",    "di",   "itu",  "dengan", "untuk", "tidak",  "ini",      "dari",
                        "dalam", "akan",   "pada", "juga", "saya",   "ke",    "karena", "tersebut", "bisa",
                        "ada",   "mereka", "kami", "anda", "atau",   "sudah", "oleh"})},
            {"vi", set({"của", "và",    "các",   "có",  "được", "là", "cho", "không", "người",
                        "này", "những", "trong", "một", "với",  "đã", "để",  "khi",   "cũng",
                        "như", "từ",    "tôi",   "bạn", "thì",  "sẽ", "đến"})},
        };
    }();
    return lists;
}

bool isHan(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2A6DF);
}

// A handful of characters that only the traditional or only the simplified forms use.
const QString kTraditionalOnly = QStringLiteral("這個們來說時會對從國學後還發點過請麼體開關與種為經義進門長");
const QString kSimplifiedOnly = QStringLiteral("这个们来说时会对从国学后还发点过请么体开关与种为经义进门长");

} // namespace

std::optional<QString> dominantLanguage(const QString& text) {
    QHash<QString, int> scripts;
    int letters = 0;
    int traditional = 0, simplified = 0;
    for (char32_t c : text.toUcs4()) {
        if (!QChar::isLetter(c))
            continue;
        ++letters;
        const QChar::Script script = QChar::script(c);
        if (script == QChar::Script_Han) {
            ++scripts[QStringLiteral("han")];
            const QString ch = QString::fromUcs4(&c, 1);
            traditional += kTraditionalOnly.contains(ch) && !kSimplifiedOnly.contains(ch);
            simplified += kSimplifiedOnly.contains(ch) && !kTraditionalOnly.contains(ch);
        } else if (script == QChar::Script_Hiragana || script == QChar::Script_Katakana)
            ++scripts[QStringLiteral("kana")];
        else if (script == QChar::Script_Hangul)
            ++scripts[QStringLiteral("ko")];
        else if (script == QChar::Script_Arabic)
            ++scripts[QStringLiteral("ar")];
        else if (script == QChar::Script_Thai)
            ++scripts[QStringLiteral("th")];
        else if (script == QChar::Script_Devanagari)
            ++scripts[QStringLiteral("hi")];
        else if (script == QChar::Script_Cyrillic)
            ++scripts[QStringLiteral("ru")];
        else if (script == QChar::Script_Latin)
            ++scripts[QStringLiteral("latin")];
        Q_UNUSED(isHan);
    }
    if (letters == 0)
        return std::nullopt;
    // Any kana makes Japanese, even with many Han characters.
    if (scripts.value(QStringLiteral("kana")) * 10 >= letters)
        return QStringLiteral("ja");
    QString best;
    int bestCount = 0;
    for (auto it = scripts.cbegin(); it != scripts.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    if (best == u"han")
        return traditional > simplified ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans");
    if (best != u"latin")
        return best == u"kana" ? QStringLiteral("ja") : best;

    static const QRegularExpression wordPattern(QStringLiteral("[\\p{L}']+"));
    QHash<QString, int> hits;
    int words = 0;
    for (auto m = wordPattern.globalMatch(text.toLower()); m.hasNext();) {
        const QString word = m.next().captured();
        ++words;
        for (const StopWords& list : latinStopWords())
            if (list.words.contains(word))
                ++hits[QString::fromLatin1(list.language)];
    }
    QString language;
    int most = 0;
    bool tie = false;
    for (const StopWords& list : latinStopWords()) {
        const int n = hits.value(QString::fromLatin1(list.language));
        if (n > most) {
            most = n;
            language = QString::fromLatin1(list.language);
            tie = false;
        } else if (n == most && n > 0) {
            tie = true;
        }
    }
    if (most == 0 || tie || words == 0)
        return std::nullopt;
    return language;
}

} // namespace LanguageRecognizer
