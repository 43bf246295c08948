#include "Features/Preferences/Components/SettingRow.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

// A description's line breaks (the Permissions pane's "Optional for voice recording" over the
// reason) stay breaks, however wide the row; its width is that of its longest line.
TEST(SettingRowTest, ADescriptionKeepsItsLineBreaks) {
    const QString first = QStringLiteral("Optional for voice recording");
    const QString second = QStringLiteral("The sound server cannot be reached");
    SettingRow row(QStringLiteral("mic"), QStringLiteral("Microphone"), first + u'\n' + second, std::nullopt,
                   new QWidget);
    QLabel* description = row.descriptionLabel();
    const QFontMetrics metrics(description->font());
    const int lines = description->heightForWidth(4000) / metrics.height();
    EXPECT_EQ(lines, 2);
    EXPECT_LT(description->sizeHint().width(),
              metrics.horizontalAdvance(first) + metrics.horizontalAdvance(second));
    row.setDescription(first);
    EXPECT_EQ(description->heightForWidth(4000) / metrics.height(), 1);
}
