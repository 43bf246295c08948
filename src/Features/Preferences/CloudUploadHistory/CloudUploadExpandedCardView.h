#pragma once

#include "CloudUploadPreview.h"
#include "Features/History/Models/HistoryBackgroundStyle.h"

#include <QWidget>
#include <functional>

class AnimatedAmount;
class QAbstractButton;

// One upload in the history grid: its preview, title, age and size, marked when expired. Hovering
// shows Copy Link, Open Link and Delete; a double click opens the link. Only web links are opened.
// The hover eases in and out: scrim and buttons, border, shadow and a slight lift. The age and the
// expired state are read from the clock whenever the card is drawn.
class CloudUploadExpandedCardView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString&)> copyText;
        std::function<void(const QUrl&)> openURL;
        std::function<void()> onDelete;
        CloudUploadPreview::RemoteLoader loadRemote;
        // True: hover changes land at once. Empty: they animate.
        std::function<bool()> reducesMotion;
    };
    static constexpr double hoverSeconds = 0.16;
    static constexpr double hoveredScale = 1.005;
    // Room around the card's shape for its hover lift; the grid places the widget this much
    // outside the card's cell.
    static constexpr int margin = 1;

    CloudUploadExpandedCardView(CloudUploadRecord record, CloudUploadPreview::Clock now, QString languageTag,
                                Actions actions, QWidget* parent = nullptr);

    const CloudUploadRecord& record() const { return m_record; }
    void setDeleting(bool deleting);
    void setAppearance(HistoryBackgroundStyle style, bool dark);
    void setHovering(bool hovering);
    bool isHovering() const { return m_hovering; }
    // 0 at rest, 1 hovered, and the way between while the hover eases.
    double hoverAmount() const;
    AnimatedAmount* hoverMotion() const { return m_hover; }
    bool isCopied() const { return m_copied; }
    CloudUploadPreview* preview() const { return m_preview; }

    void copyLink();
    void openLink();

    // The height of a card `width` wide.
    static int heightFor(int width);
    // The card's shape, in its own coordinates, before the lift.
    QRectF cardRect() const;
    // The shadow under the card, drawn by the grid into its own coordinates: it reaches past the
    // card's widget. `shadowBounds` is what it may cover, in the grid's coordinates.
    void paintShadow(QPainter& p) const;
    QRect shadowBounds() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void layoutChildren();
    void restyleButtons();
    void applyHover();
    bool insideShape(const QPointF& point) const;
    QTransform lift() const;

    CloudUploadRecord m_record;
    CloudUploadPreview::Clock m_now;
    QString m_languageTag;
    Actions m_actions;
    CloudUploadPreview* m_preview = nullptr;
    QAbstractButton* m_copy = nullptr;
    QAbstractButton* m_open = nullptr;
    QAbstractButton* m_delete = nullptr;
    HistoryBackgroundStyle m_style = HistoryBackgroundStyle::hud;
    bool m_dark = false;
    bool m_hovering = false;
    bool m_copied = false;
    bool m_deleting = false;
    AnimatedAmount* m_hover = nullptr;
};
