#pragma once

#include "InlineAreaControlGeometry.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// The hover help of a toolbar button: shown after the pointer rests 0.4 s on the button, on the
// chosen side with its arrow pointing at it, hidden as soon as the pointer leaves.
class InlineAreaTooltip : public QObject {
    Q_OBJECT
public:
    static constexpr int revealDelayMs = 400;
    static constexpr double gap = 8;

    InlineAreaTooltip(QWidget* host, QString text, InlineAreaEdge edge);
    ~InlineAreaTooltip() override;

    void setText(QString text) { m_text = std::move(text); }
    void setEdge(InlineAreaEdge edge) { m_edge = edge; }
    bool isShown() const { return m_bubble != nullptr; }
    QWidget* bubble() const { return m_bubble; }
    void hoverChanged(bool hovering);

private:
    void reveal();
    void hide();

    QWidget* m_host;
    QString m_text;
    InlineAreaEdge m_edge;
    QTimer m_reveal;
    QPointer<QWidget> m_bubble;
};

// The bubble: a dark rounded label with a small triangle on the side of the button.
class InlineAreaTooltipBubble : public QWidget {
    Q_OBJECT
public:
    InlineAreaTooltipBubble(QString text, InlineAreaEdge edge, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    InlineAreaEdge m_edge;
};
