#pragma once

#include "Features/QuickAccess/Models/QuickAccessPanelControlling.h"
#include "QuickAccessPanel.h"

#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

class QScreen;
class QVariantAnimation;

// Owns at most one panel at a time: places it in its corner of the display it belongs to, slides
// it in and out, moves it to the display under the pointer and keeps its click-through strip in
// step with the cards. A newer transition, a move or a forced close makes an older transition's
// completion harmless (the token). Main thread only.
class QuickAccessPanelController : public QuickAccessPanelControlling {
public:
    QuickAccessPanelController();
    ~QuickAccessPanelController() override;

    void show(std::unique_ptr<QWidget> content, QSizeF size, int itemCount, double scale) override;
    void hide() override;
    void updateSize(QSizeF size) override;
    void updateInteractionMetrics(int itemCount, double scale) override;
    void moveToActiveScreenIfNeeded() override;
    void updatePosition(QuickAccessPosition position) override;
    void suspendMouseMonitors() override;
    void resumeMouseMonitors() override;
    void reinstallMouseMonitors() override;
    bool isVisible() const override { return bool(m_panel); }
    bool isDismissing() const override { return m_activeTransition == Transition::exiting; }

    QuickAccessPanel* panel() const { return m_panel; }
    QuickAccessPosition position() const { return m_position; }
    static constexpr double padding = 20.0;

    // Played after each new panel appears (the stack's appearance sound).
    std::function<void(bool reduceMotion)> onAppear;
    // The desktop's reduce-motion preference; read anew each time.
    std::function<bool()> reduceMotion = [] { return false; };

private:
    enum class Transition { entering, exiting };

    void forceClosePanel(const QString& reason);
    void slideIn(QuickAccessPanel* panel, QScreen* screen, QSizeF size);
    void runTransition(Transition kind, int durationMs, QVariantAnimation* animation,
                       const std::function<void()>& completion);
    void repositionPanel();
    // Back in its corner after the screens changed: of the display under the pointer when its own
    // went away.
    void followScreenChange();
    QScreen* anchoredScreen() const;
    static QRectF visibleFrame(QScreen* screen);
    // `size` no taller than `visible` holds with the padding above and below.
    static QSizeF fitted(QSizeF size, const QRectF& visible);

    QPointer<QuickAccessPanel> m_panel;
    QuickAccessPosition m_position = QuickAccessPosition::bottomRight;
    std::optional<Transition> m_activeTransition;
    quint64 m_transitionToken = 0;
    int m_visibleItemCount = 0;
    double m_overlayScale = 1.0;
    std::optional<quint32> m_displayID;
    QPointer<QVariantAnimation> m_animation;
};
