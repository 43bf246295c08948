#pragma once

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QMenu;
class QPainter;
class QVariantAnimation;
class QuickAccessPinDragHandleView;
class QuickAccessPinWindowState;

// The content of a pinned screenshot window: the image at the current zoom in a rounded frame,
// and over it a close button, a zoom button with its menu, a lock button and a drag handle.
// Locked, only the lock button stays, and the image fades while the pointer is over it.
class QuickAccessPinWindowView : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 24;
    static constexpr double controlInset = 12;
    static constexpr int chromeButtonSide = 28;
    static constexpr QSize dragHandleSize{72, 32};

    QuickAccessPinWindowView(QuickAccessPinWindowState& state, std::function<void()> onClose,
                             std::function<void(QSizeF)> onZoomSizeChange,
                             std::function<void()> onLockChanged, QWidget* parent = nullptr);
    ~QuickAccessPinWindowView() override;

    QAbstractButton* closeButton() const { return m_close; }
    QAbstractButton* zoomButton() const { return m_zoom; }
    QAbstractButton* lockButton() const { return m_lock; }
    QuickAccessPinDragHandleView* dragHandle() const { return m_dragHandle; }
    // Whether a press at `position` lands on a control, which never moves the window.
    bool isOverInteractiveControl(QPoint position) const;
    // The image's opacity at rest, and as drawn now: a change eases over 0.14 s, or at once under
    // reduced motion.
    double imageOpacity() const;
    double displayedImageOpacity() const { return m_displayedImageOpacity; }
    void setReduceMotion(bool reduceMotion) { m_reduceMotion = reduceMotion; }

    // The zoom menu: one row per allowed percent, then Fit. Opens below the zoom button.
    QMenu* showZoomPicker();
    void chooseZoomPercent(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void layoutControls();
    // Soft shadows under the visible controls, one small image per look, kept once made.
    void paintChromeShadows(QPainter& painter);

    QPointer<QuickAccessPinWindowState> m_state;
    std::function<void()> m_onClose;
    std::function<void(QSizeF)> m_onZoomSizeChange;
    std::function<void()> m_onLockChanged;
    QAbstractButton* m_close;
    QAbstractButton* m_zoom;
    QAbstractButton* m_lock;
    QuickAccessPinDragHandleView* m_dragHandle;
    QPointer<QMenu> m_zoomPicker;
    bool m_reduceMotion = false;
    double m_displayedImageOpacity = 1;
    QHash<QString, QImage> m_shadows;
    QVariantAnimation* m_imageFade;
};
