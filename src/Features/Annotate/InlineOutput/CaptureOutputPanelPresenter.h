#pragma once

#include "Platform/Appearance/ColorScheme.h"
#include "Platform/Geometry/ScreenSpace.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

class CaptureOutputPanel;

// A screen as the presenter sees it: its full and its visible frame, global y-up points.
struct CaptureOutputScreen {
    QRectF frame;
    QRectF visibleFrame;
    bool operator==(const CaptureOutputScreen&) const = default;
};

// Shows the result panels beside a captured rectangle, at most one at a time, and steps the one
// on screen down to the floating level when an in-place overlay panel closes.
class CaptureOutputPanelPresenter : public QObject {
    Q_OBJECT
public:
    // Posted on the default notification centre by a window that is about to close, with the
    // window as the object; the in-place overlay's panels are `InlineAreaAnnotatePanel`s.
    static inline const QString windowWillCloseNotification = QStringLiteral("WindowWillClose");
    static inline const char* const inlineOverlayPanelClass = "InlineAreaAnnotatePanel";

    struct Dependencies {
        std::function<QList<CaptureOutputScreen>()> screens; // the platform's order
        std::function<std::optional<CaptureOutputScreen>()> mainScreen;
        std::function<ScreenSpace()> screenSpace;
        std::function<ColorScheme()> colorScheme;
        bool showsWindows = true; // off in tests that only look at the frames
    };

    explicit CaptureOutputPanelPresenter(Dependencies deps, QObject* parent = nullptr);
    ~CaptureOutputPanelPresenter() override;
    static CaptureOutputPanelPresenter& shared();
    // The screens of Qt's screen list, the application's appearance.
    static Dependencies systemDependencies();

    // Takes ownership of `content` and shows it at `size` beside `besideScreenRect`.
    void present(QWidget* content, QSizeF size, QRectF besideScreenRect,
                 std::optional<CaptureOutputScreen> screen = std::nullopt);
    void dismiss();

    CaptureOutputPanel* panel() const;
    ColorScheme colorScheme() const;
    bool isObservingOverlay() const { return m_overlayCloseObserver.has_value(); }

    // The screen whose frame holds the centre (half-open), else the largest overlap (the first
    // on ties), else the main screen.
    static std::optional<CaptureOutputScreen> screen(const QRectF& containing,
                                                     const QList<CaptureOutputScreen>& screens,
                                                     const std::optional<CaptureOutputScreen>& mainScreen);

private:
    void windowWillClose(CaptureOutputPanel* panel);
    void observeOverlayClose();
    void removeOverlayObserver();

    Dependencies m_deps;
    QPointer<CaptureOutputPanel> m_panel;
    std::optional<quint64> m_overlayCloseObserver;
};
