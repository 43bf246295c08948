#pragma once

#include "CaptureOutputRecognition.h"
#include "SelectableTextViewController.h"
#include "Services/Translation/ScreenshotTranslationLanguage.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class TranslationEngine;
class UserDefaults;

// The state of one translate panel: recognition, then the translation of the recognized text
// into the picked language, with a switch back to the source text. A result or error that
// belongs to an earlier request changes nothing.
//
// Translations run unawaited: a model held by a shared pointer (the panel's) stays alive until the
// call it started has answered, so closing the panel meanwhile frees nothing the call still reads.
class TranslatePanelModel : public QObject, public std::enable_shared_from_this<TranslatePanelModel> {
    Q_OBJECT
public:
    struct Phase {
        // `unavailable`: no installed engine translates into the target.
        enum class Kind { recognizing, translating, translated, noTranslatableContent, failed, unavailable };
        Kind kind = Kind::recognizing;
        QString text; // translated
        bool operator==(const Phase&) const = default;
    };
    struct Request {
        QUuid id;
        QString text;
        ScreenshotTranslationLanguage target;
        bool operator==(const Request&) const = default;
    };

    TranslatePanelModel(UserDefaults& defaults, TranslationEngine& engine,
                        CaptureOutputRecognition recognition = {},
                        std::function<std::optional<QString>(const QString&)> dominantLanguage = {},
                        QObject* parent = nullptr);

    const Phase& phase() const { return m_phase; }
    const std::optional<Request>& request() const { return m_request; }
    const std::optional<QString>& sourceText() const { return m_sourceText; }
    bool showsOriginal() const { return m_showsOriginal; }
    ScreenshotTranslationLanguage target() const { return m_target; }
    SelectableTextViewController& textViewController() { return m_textViewController; }
    std::optional<QString> displayedText() const;

    // Never fails: every outcome ends in a phase.
    QCoro::Task<void> recognize(QImage image);
    // The menu's write: a different language is stored and translated into.
    void setTarget(ScreenshotTranslationLanguage target);
    void toggleOriginal();
    void copyDisplayedText();
    // Translates the current request once; a stale answer is dropped.
    QCoro::Task<void> translateCurrentRequest();

Q_SIGNALS:
    void changed();

private:
    void startTranslation();
    void setPhase(Phase phase);

    UserDefaults& m_defaults;
    TranslationEngine& m_engine;
    CaptureOutputRecognition m_recognition;
    std::function<std::optional<QString>(const QString&)> m_dominantLanguage;
    Phase m_phase;
    std::optional<Request> m_request;
    std::optional<QString> m_sourceText;
    bool m_showsOriginal = false;
    ScreenshotTranslationLanguage m_target;
    SelectableTextViewController m_textViewController;
};
