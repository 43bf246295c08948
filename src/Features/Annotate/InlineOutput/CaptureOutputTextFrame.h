#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QWidget>

class QAbstractScrollArea;
class QPainter;

// Holds a text view and draws the 1 point divider-coloured rounded border over it.
class CaptureOutputTextFrame : public QWidget {
    Q_OBJECT
public:
    CaptureOutputTextFrame(QWidget* textView, ColorScheme scheme, QWidget* parent = nullptr);
    QWidget* textView() const { return m_textView; }
    // The rounded 1 point border in the divider colour, stroked inside `rect`.
    static void paintBorder(QPainter& painter, const QRectF& rect, ColorScheme scheme);
    // `from` with the card's colours for standard controls (menus, scroll bars): the application's
    // palette is the light one, so a dark card changes it and a light one keeps it.
    static QPalette controlPalette(const QPalette& from, ColorScheme scheme);
    static void matchScrollBars(QAbstractScrollArea* area, ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_textView;
    ColorScheme m_scheme;
};
