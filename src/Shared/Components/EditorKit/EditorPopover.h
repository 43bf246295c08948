#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// A popover: a popup window anchored at a widget, closed by a click outside it. Its disappearance,
// by whatever cause, runs `onHidden` once, so a host can always restore what a draft changed. A
// click on the anchor closes it without reaching the anchor again, so the anchor toggles it.
class EditorPopover : public QWidget {
    Q_OBJECT
public:
    enum class Edge { bottom, trailing };

    EditorPopover(QWidget& anchor, Edge edge, QWidget* parent = nullptr);

    QWidget* anchor() const { return m_anchor; }
    // Shows the popover beside its anchor, kept on the anchor's screen.
    void present();
    // Moves it back beside its anchor after its content changed size.
    void reposition();

    std::function<void()> onHidden;

protected:
    void hideEvent(QHideEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<QWidget> m_anchor;
    Edge m_edge;
    bool m_hiddenReported = false;
};
