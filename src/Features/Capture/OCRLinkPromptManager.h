#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QWidget;

// Offers the web links of a text capture in a small floating card near the bottom of the screen
// under the pointer. One prompt at a time; it closes by itself 10 s after it appeared unless the
// pointer rests on it. It never takes the focus.
class OCRLinkPromptManager : public QObject {
    Q_OBJECT
public:
    static constexpr double panelWidth = 380;
    static constexpr double bottomMargin = 100;
    static constexpr double minimumPanelHeight = 52;
    static constexpr int autoDismissDelayMs = 10000;
    static constexpr int fadeDurationMs = 160;

    struct Dependencies {
        // The visible frame of the screen under the pointer (else the main, else the first), in
        // root coordinates; none without a screen.
        std::function<std::optional<QRect>()> targetScreenFrame;
        std::function<bool(const QUrl&)> openURL; // http and https only
        std::function<bool()> animates;           // fades need a compositing manager
    };

    explicit OCRLinkPromptManager(Dependencies deps = {}, QObject* parent = nullptr);
    ~OCRLinkPromptManager() override;
    static OCRLinkPromptManager& shared();

    void show(const QList<QUrl>& links);

    QWidget* panel() const { return m_panel; }
    QUuid activePresentationID() const { return m_activePresentationID; }
    bool isAutoDismissPending() const { return m_dismissTimer.isActive(); }

    // The card's callbacks, by presentation; reached from its buttons and hover.
    void openLink(const QUrl& url, const QUuid& presentationID);
    void openAllLinks(const QList<QUrl>& links, const QUuid& presentationID);
    void setHoverPaused(bool paused, const QUuid& presentationID);
    void dismiss(const QUuid& presentationID);

    // "Link detected" for one link, "%d links detected" otherwise; the subtitle is the one link's
    // text, else the link-detection description.
    static QString title(const QList<QUrl>& links);
    static QString subtitle(const QList<QUrl>& links);

private:
    void scheduleAutoDismiss(const QUuid& presentationID);

    Dependencies m_deps;
    QPointer<QWidget> m_panel;
    QTimer m_dismissTimer;
    QUuid m_timerPresentationID;
    QUuid m_activePresentationID = QUuid::createUuid();
};
