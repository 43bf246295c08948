#pragma once

#include <QWidget>

class QVariantAnimation;

// One side column with its divider, shown and hidden by growing and shrinking this holder's width
// over 0.2 s (ease in and out) while the column keeps its own size and only moves: nothing in it
// is laid out anew, made or removed while it slides, so a screen reader walking the tree then
// meets only the widgets it met before. The leading column enters from the window's left edge,
// the trailing one from its right.
class SidebarSlide : public QWidget {
    Q_OBJECT
public:
    enum class Edge { leading, trailing };
    static constexpr int durationMs = 200;

    SidebarSlide(QWidget* column, Edge edge, QWidget* parent);

    // At once while the window is not shown, or when `animated` is false.
    void setShown(bool shown, bool animated);
    bool isSliding() const;
    QWidget* column() const { return m_column; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* m_column;
    QWidget* m_panel; // the column and its divider, at their full width throughout
    Edge m_edge;
    QVariantAnimation* m_animation;
    bool m_shown = true;
};
