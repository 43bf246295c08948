#pragma once

#include "Features/QuickAccess/Models/QuickAccessActionKind.h"
#include "Features/QuickAccess/Models/QuickAccessActionSlot.h"
#include "QuickAccessContextMenuPresenter.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Shared/Models/QuickAccessItem.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <array>

class QuickAccessCardHost;
class QuickAccessCardShadowView;
class QuickAccessDragMonitorView;
class QuickAccessIconButton;
class QuickAccessProgressView;
class QuickAccessTextButton;
class QTimer;
struct QuickAccessCardEnvironment;

// Where a card offers its actions; every one answers availability the same way.
enum class QuickAccessActionSurface { overlay, contextMenu };

// One card of the stack: the capture's thumbnail with a soft shadow and a light rim, a pin badge,
// the length of a recording, veils while work or an upload runs, and, while hovered, a dim with
// the configured action buttons. Every action, whatever triggers it, goes through
// `performAction`. A double click opens the editor; a right click opens the context menu; the
// card can be dragged out as a file and swiped toward the stack's edge.
class QuickAccessCardView : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 16;
    // How long a failed upload keeps its red cross and reason on the card: as long as an error
    // toast says what failed.
    static constexpr int uploadFailureDisplayMs = int(AppToastManager::errorSeconds * 1000);

    QuickAccessCardView(const QuickAccessItem& item, QuickAccessCardHost& host, QWidget* parent = nullptr);
    ~QuickAccessCardView() override;

    const QuickAccessItem& item() const { return m_item; }
    void setItem(const QuickAccessItem& item);
    void setScale(double scale);
    bool isHovered() const { return m_hovering; }
    // Opaque chrome where no compositor shows what lies beneath.
    void setOpaqueChrome(bool opaque);
    void setReduceMotion(bool reduceMotion);

    // Actions.
    void performAction(QuickAccessActionKind action);
    bool isActionEnabled(QuickAccessActionKind action) const;
    QString actionIcon(QuickAccessActionKind action) const;
    QString actionTitle(QuickAccessActionKind action) const;
    QString actionHelpText(QuickAccessActionKind action) const;
    bool isActionAvailable(QuickAccessActionKind action, QuickAccessActionSurface surface) const;
    void handleDoubleClick();
    bool canPerformCardActions() const;
    std::optional<QuickAccessActionKind> overlayAction(QuickAccessActionSlot slot) const;
    QList<QuickAccessContextMenuEntry> quickAccessContextMenuEntries() const;
    QMenu* showContextMenu(QPointF globalPointer);

    // Gestures.
    void handleSwipeEnded(double translation, double velocity);
    QuickAccessDragMonitorView& dragInteractionBridge() const { return *m_dragMonitor; }

    // What is drawn, for the stack's tests and a person's eye.
    bool isHoverOverlayShown() const;
    bool isDragging() const { return m_isDragging; }
    bool isSwiping() const { return m_isSwiping; }
    bool isDismissing() const { return m_isDismissing; }
    double swipeOffset() const { return m_swipeOffset; }
    double cardOpacity() const;
    // 0 to 1: how far the hover look (the thumbnail's blur) and the hover dim have come in.
    double hoverLook() const { return m_hoverLook.value(); }
    double overlayLook() const { return m_overlayLook.value(); }
    bool isAnimating() const;
    bool isCloudUploading() const { return m_isCloudUploading; }
    double cloudUploadProgress() const { return m_cloudUploadProgress; }
    QuickAccessProgressView* processingVeil() const { return m_processingVeil; }
    QuickAccessProgressView* uploadVeil() const { return m_uploadVeil; }
    QList<QuickAccessTextButton*> centerButtons() const;
    QHash<QuickAccessActionSlot, QuickAccessIconButton*> cornerButtons() const { return m_cornerButtons; }
    QuickAccessIconButton* pinBadge() const { return m_pinBadge; }
    QuickAccessCardShadowView* shadow() const;
    // Sets the hover state as the pointer would.
    void setHovering(bool hovering);

Q_SIGNALS:
    void hoverChanged(bool hovering);
    void uploadFinished(bool success);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Between the card's edge and its pin badge and corner buttons.
    static constexpr double cornerPadding = 6;
    // Seconds since `clock` started; long ago for one that never did.
    static double elapsedSeconds(const QElapsedTimer& clock);

    const QuickAccessCardEnvironment& environment() const;
    bool isTempFile() const;
    bool alreadyUploadedToCloud() const;
    bool shouldShowCloudButton() const;
    bool isPinActionOnCard() const;
    void playSound(int sound) const;
    void refreshOverlay();
    void refreshVeils();
    void refreshBridge();
    void ensureShadow();
    void onSwipeChanged(double translation);
    void onSwipeEnded(double translation, double velocity);
    void dismissItem();
    bool openMenuOnControlClick(const QMouseEvent& press);
    void snapBack();
    void flyOff(double towards);
    void animateOffset(double to, bool spring);
    void presentationChanged();
    void startFrames();
    void advanceFrame();
    void applyButtonPresentation();
    QCoro::Task<void> uploadToCloud();
    const QImage& blurredThumbnail();

    // A look that eases in and out over the hover duration when switched.
    struct Fade {
        bool on = false;
        double from = 0;
        QElapsedTimer clock;
        double value() const;
        bool running() const;
        void set(bool value);
    };
    struct OffsetAnimation {
        double from = 0;
        double to = 0;
        bool spring = false;
        QElapsedTimer clock;
    };

    QuickAccessItem m_item;
    QPointer<QuickAccessCardHost> m_host;
    bool m_hovering = false;
    bool m_isDragging = false;
    bool m_isSwiping = false;
    bool m_isDismissing = false;
    double m_swipeOffset = 0;
    bool m_isCloudUploading = false;
    double m_cloudUploadProgress = 0;
    bool m_showUploadFailure = false;
    bool m_reduceMotion = false;
    bool m_opaqueChrome = false;
    bool m_overlayShown = false;
    Fade m_hoverLook;
    Fade m_overlayLook;
    QElapsedTimer m_revealClock; // since the overlay's buttons began to appear
    std::optional<OffsetAnimation> m_offsetAnimation;
    QuickAccessProgressView* m_processingVeil;
    QuickAccessProgressView* m_uploadVeil;
    std::array<QuickAccessTextButton*, 2> m_centerButtons{};
    QHash<QuickAccessActionSlot, QuickAccessIconButton*> m_cornerButtons;
    QuickAccessIconButton* m_pinBadge;
    QPointer<QuickAccessCardShadowView> m_shadow;
    QuickAccessDragMonitorView* m_dragMonitor;
    QImage m_blurred;
    QUuid m_blurredVersion;
    QSize m_blurredSize;
    QTimer* m_frames;
    // Ends an upload's failure on the card; restarted by each failure, stopped by a new upload, so
    // an earlier failure never cuts a later one short.
    QTimer* m_uploadFailureShown;
};
