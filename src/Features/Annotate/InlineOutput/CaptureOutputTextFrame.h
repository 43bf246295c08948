#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QWidget>

class QPainter;

// Holds a text view and draws the 1 point divider-coloured rounded border over it.
class CaptureOutputTextFrame : public QWidget {
    Q_OBJECT
public:
    CaptureOutputTextFrame(QWidget* textView, ColorScheme scheme, QWidget* parent = nullptr);
    QWidget* textView() const { return m_textView; }
    // The rounded 1 point border in the divider colour, stroked inside `rect`.
    static void paintBorder(QPainter& painter, const QRectF& rect, ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_textView;
    ColorScheme m_scheme;
};
