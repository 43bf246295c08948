#pragma once

#include "support/ViewRendering.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

class StyleTest : public ::testing::Test {
protected:
    static QPalette testPalette() { return ViewRendering::lightTestPalette(); }
    static QColor window() { return testPalette().color(QPalette::Window); }

    // A plain window of `size` with a filled background, for children to be drawn on.
    static std::unique_ptr<QWidget> canvas(QSize size) {
        auto w = std::make_unique<QWidget>();
        w->setAutoFillBackground(true);
        w->resize(size);
        return w;
    }

    static void hover(QWidget* w, bool on) {
        if (on) {
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QApplication::sendEvent(w, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(w, &leave);
        }
    }

    ViewRendering::ScopedTestPalette palette;
};

// A widget that fills itself with one colour: the content of a tile or swatch.
class SolidWidget : public QWidget {
public:
    SolidWidget(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};
