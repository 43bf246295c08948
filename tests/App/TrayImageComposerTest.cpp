#include "App/TrayImageComposer.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

// The user's own icon keeps its colours in the tray; a built-in one takes the text colour.
TEST(TrayImageComposer, OnlyTemplatesTakeTheTextColour) {
    QImage magenta(18, 18, QImage::Format_ARGB32);
    magenta.fill(Qt::magenta);
    const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
    for (const bool keepsColours : {true, false}) {
        const QImage shown = TrayImageComposer::render({magenta, QString(), std::nullopt, keepsColours}, 22);
        EXPECT_EQ(shown.pixelColor(11, 11).rgb(), keepsColours ? QColor(Qt::magenta).rgb() : text.rgb())
            << keepsColours;
    }
}

} // namespace
