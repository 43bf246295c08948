/*
 * Builds a fixed set of recognizer settings and picks among them for a request: resolve gives the
 * first profile, and the two recovery functions give the ordered lists to try after it. The
 * choices hang on id strings, so the ids written in the factories and those compared in
 * configuration, the two id helpers and the recovery functions must stay equal. Most profiles are
 * shared constants handed out by reference; resolve and the lists copy them.
 */
#include "VisionOCRProfile.h"

#include "Shared/Localization/AppLanguageManager.h"

namespace {

QStringList baseWords() {
    return {QStringLiteral("Zelk Rovozizoro"), QStringLiteral("OCR"),         QStringLiteral("Quick Access"),
            QStringLiteral("Annotate"),        QStringLiteral("Preferences"), QStringLiteral("Export"),
            QStringLiteral("Shortcut"),        QStringLiteral("Rovozizoro")};
}

// Puts the base words in front of the extra ones. The literals must be UTF-8, since fromUtf8
// decodes them.
QStringList words(std::initializer_list<const char*> extra) {
    QStringList list = baseWords();
    for (const char* word : extra)
        list.append(QString::fromUtf8(word));
    return list;
}

// The arguments are positional and follow the member order of VisionOCRProfile. Neighbours of the
// same type, such as the two bools or the two floats, can be swapped without a compile error.
VisionOCRProfile make(const char* id, QStringList languages, QStringList customWords, bool correction,
                      bool autoDetect, float minimumHeight, float acceptable, bool cjk) {
    return VisionOCRProfile{QString::fromUtf8(id),
                            std::move(languages),
                            std::move(customWords),
                            correction,
                            autoDetect,
                            minimumHeight,
                            acceptable,
                            cjk};
}

// Converts like words() but adds no base words, which is why code() also uses it for its custom
// words.
QStringList languages(std::initializer_list<const char*> tags) {
    QStringList list;
    for (const char* tag : tags)
        list.append(QString::fromUtf8(tag));
    return list;
}

} // namespace

// Copies only what the recognizer needs. The id, the acceptance score and the CJK preference stay
// behind in the profile for the code that chooses and judges passes.
TextRecognitionConfiguration VisionOCRProfile::configuration() const {
    TextRecognitionConfiguration configuration;
    configuration.usesLanguageCorrection = usesLanguageCorrection;
    configuration.recognitionLanguages = recognitionLanguages;
    configuration.customWords = customWords;
    configuration.minimumTextHeight = minimumTextHeight;
    configuration.automaticallyDetectsLanguage = automaticallyDetectsLanguage;
    // Only the id "code" selects the single block, so renaming that profile would silently switch
    // it to automatic layout.
    configuration.layout = id == u"code" ? TextRecognitionConfiguration::Layout::singleBlock
                                         : TextRecognitionConfiguration::Layout::automatic;
    return configuration;
}

// Function-local statics: made once, thread-safely, on first use.
const VisionOCRProfile& VisionOCRProfile::defaultInterface() {
    // Names no language and turns detection on instead. Its bar of 0.58 is the highest of all the
    // profiles.
    static const auto p = make("default-interface", {}, baseWords(), true, true, 0.008f, 0.58f, false);
    return p;
}
const VisionOCRProfile& VisionOCRProfile::vietnameseInterface() {
    // The language profiles put their own language before English and turn detection off. This one
    // has the lowest bar among them, 0.50.
    static const auto p =
        make("vietnamese-interface", languages({"vi-VT", "en-US"}),
             words({"Tài sản", "Cài đặt", "Sao chép", "Ghi chú", "Hướng dẫn", "Nội bộ", "Chỉnh sửa",
                    "Thủ công", "Màn hình", "Phím tắt", "Văn bản", "Trích xuất", "Chính xác"}),
             true, false, 0.006f, 0.50f, false);
    return p;
}
const VisionOCRProfile& VisionOCRProfile::spanishInterface() {
    static const auto p = make("spanish-interface", languages({"es-ES", "en-US"}),
                               words({"captura", "rápido", "fiable", "párrafos", "documentación"}), true,
                               false, 0.006f, 0.52f, false);
    return p;
}
const VisionOCRProfile& VisionOCRProfile::russianInterface() {
    static const auto p = make("russian-interface", languages({"ru-RU", "en-US"}),
                               words({"скриншот", "заметки", "заголовки", "настройки", "документация"}), true,
                               false, 0.006f, 0.52f, false);
    return p;
}
const VisionOCRProfile& VisionOCRProfile::frenchInterface() {
    static const auto p = make("french-interface", languages({"fr-FR", "en-US"}),
                               words({"captures", "écran", "préférences", "raccourcis", "documentation"}),
                               true, false, 0.006f, 0.52f, false);
    return p;
}
const VisionOCRProfile& VisionOCRProfile::germanInterface() {
    static const auto p =
        make("german-interface", languages({"de-DE", "en-US"}),
             words({"Bildschirmfoto", "Einstellungen", "Überschriften", "Dokumentation", "zuverlässig"}),
             true, false, 0.006f, 0.52f, false);
    return p;
}
const VisionOCRProfile& VisionOCRProfile::japaneseInterface() {
    // The four East Asian interface profiles share one pattern: a bar of 0.55, against 0.52 or
    // less for the European languages, and prefersCJKContent set.
    static const auto p =
        make("japanese-interface", languages({"ja-JP", "en-US"}),
             words({"設定", "ショートカット", "書き出し", "画面", "選択"}), true, false, 0.006f, 0.55f, true);
    return p;
}
const VisionOCRProfile& VisionOCRProfile::koreanInterface() {
    static const auto p =
        make("korean-interface", languages({"ko-KR", "en-US"}),
             words({"환경설정", "단축키", "내보내기", "화면", "선택"}), true, false, 0.006f, 0.55f, true);
    return p;
}
const VisionOCRProfile& VisionOCRProfile::simplifiedChineseInterface() {
    static const auto p =
        make("simplified-chinese-interface", languages({"zh-Hans", "en-US"}),
             words({"偏好设置", "快捷键", "导出", "屏幕", "选区"}), true, false, 0.006f, 0.55f, true);
    return p;
}
const VisionOCRProfile& VisionOCRProfile::traditionalChineseInterface() {
    static const auto p =
        make("traditional-chinese-interface", languages({"zh-Hant", "en-US"}),
             words({"偏好設定", "快捷鍵", "匯出", "螢幕", "選取"}), true, false, 0.006f, 0.55f, true);
    return p;
}
const VisionOCRProfile& VisionOCRProfile::denseDocument() {
    // Differs from the default profile only in its id and two numbers: minimum text height 0.005
    // instead of 0.008, and a bar of 0.52 instead of 0.58.
    static const auto p = make("dense-document", {}, baseWords(), true, true, 0.005f, 0.52f, false);
    return p;
}
const VisionOCRProfile& VisionOCRProfile::cjkRecovery() {
    // Names all the East Asian languages at once, with simplified and traditional spellings among
    // the words. Height 0.004 and bar 0.42 let through smaller and less certain text than the
    // interface profiles do.
    static const auto p = make(
        "cjk-recovery", languages({"zh-Hans", "zh-Hant", "ja-JP", "ko-KR", "en-US"}),
        words({"偏好设置", "偏好設定", "快捷键", "快捷鍵", "导出", "匯出", "設定", "環境設定", "환경설정"}),
        true, false, 0.004f, 0.42f, true);
    return p;
}
const VisionOCRProfile& VisionOCRProfile::autoRecovery() {
    // The last resort in several lists: detection is on, no language is named, and the bar of 0.38
    // is the lowest of all.
    static const auto p =
        make("auto-recovery", {},
             words({"偏好设置", "偏好設定", "快捷键", "快捷鍵", "复制", "貼上", "粘贴", "設定", "환경설정"}),
             true, true, 0.004f, 0.38f, false);
    return p;
}
VisionOCRProfile VisionOCRProfile::code() {
    // Language correction is off because it could turn identifiers into dictionary words. The
    // minimum height, 0.01, is the largest of all the profiles.
    return make(
        "code", languages({"en-US"}),
        languages({"Zelk Rovozizoro", "OCRService", "QuickAccessSound", "captureOCR", "CGImage", "NSImage"}),
        false, false, 0.01f, 0.42f, false);
}

VisionOCRProfile VisionOCRProfile::resolve(const OCRRequest& request) {
    // The content type is tested before the language, so a code request with the preferred
    // language "ja" still gets the code profile.
    if (request.contentType == OCRContentType::code)
        return code();
    const auto language =
        AppLanguageManager::normalizedLanguageIdentifier(request.preferredLanguageIdentifier);
    // An identifier that does not normalize, or that matches no case below, falls through to the
    // choice by content type.
    if (language) {
        const QString& l = *language;
        if (l == u"vi")
            return vietnameseInterface();
        if (l == u"es")
            return spanishInterface();
        if (l == u"ru")
            return russianInterface();
        if (l == u"fr")
            return frenchInterface();
        if (l == u"de")
            return germanInterface();
        if (l == u"ja")
            return japaneseInterface();
        if (l == u"ko")
            return koreanInterface();
        if (l == u"zh-Hans")
            return simplifiedChineseInterface();
        if (l == u"zh-Hant")
            return traditionalChineseInterface();
        if (l == u"en")
            return defaultInterface();
    }
    // Only here does denseDocument count: a dense page with the language "fr" has already been
    // given the French profile.
    return request.contentType == OCRContentType::denseDocument ? denseDocument() : defaultInterface();
}

namespace {

// A new interface profile must be added to this helper or the next one, otherwise recoveryProfiles
// can return an empty list for it.
bool isLatinOrCyrillicInterface(const QString& id) {
    return id == u"vietnamese-interface" || id == u"spanish-interface" || id == u"russian-interface" ||
           id == u"french-interface" || id == u"german-interface";
}

bool isCJKInterface(const QString& id) {
    return id == u"japanese-interface" || id == u"korean-interface" ||
           id == u"simplified-chinese-interface" || id == u"traditional-chinese-interface";
}

} // namespace

QList<VisionOCRProfile> VisionOCRProfile::recoveryProfiles(const OCRRequest& request,
                                                           const VisionOCRProfile& primary) {
    // The order of each list is the order of preference. For a primary that came from resolve, the
    // list never contains that primary again.
    if (isLatinOrCyrillicInterface(primary.id))
        return {defaultInterface(), autoRecovery(), cjkRecovery()};
    if (isCJKInterface(primary.id))
        return {cjkRecovery(), autoRecovery()};
    if (primary.id == u"code")
        return {defaultInterface(), autoRecovery()};
    if (primary.id == u"default-interface")
        return {cjkRecovery(), autoRecovery()};
    // Reached with the dense-document primary, which none of the id tests above match.
    if (request.contentType == OCRContentType::denseDocument)
        return {cjkRecovery(), autoRecovery()};
    return {};
}

QList<VisionOCRProfile> VisionOCRProfile::enhancedRecoveryProfiles(const OCRRequest& request,
                                                                   const VisionOCRProfile& primary) {
    // Tests the request, not the primary: code gets no enhanced profiles, although
    // recoveryProfiles still offers it two plain ones.
    if (request.contentType == OCRContentType::code)
        return {};
    if (isCJKInterface(primary.id))
        return {cjkRecovery(), autoRecovery(), defaultInterface()};
    // Automatic detection goes before the CJK profile here, the reverse of the plain list for
    // dense pages.
    if (primary.id == u"dense-document")
        return {autoRecovery(), cjkRecovery(), defaultInterface()};
    if (isLatinOrCyrillicInterface(primary.id))
        return {defaultInterface(), autoRecovery(), cjkRecovery()};
    // Among the primaries resolve can give, only default-interface gets this far.
    return {cjkRecovery(), autoRecovery()};
}
