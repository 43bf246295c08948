// Every settings pane as the application builds it, in English: no symbol of a row, a card or a
// button shows the placeholder ring that stands in for a name the symbol table lacks, or for an
// icon neither the theme nor the table draws.
#include "StandardPanes.h"

#include "Platform/Symbols/SymbolImage.h"
#include "support/EnglishTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <memory>

ZR_TESTS_IN_ENGLISH();

namespace {

// The shape of an image: its alpha, whatever the tint and its opacity (the strongest ink reads
// full).
QImage shapeOf(const QImage& image) {
    QImage alpha = image.convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_Alpha8);
    int strongest = 0;
    for (int y = 0; y < alpha.height(); ++y)
        for (int x = 0; x < alpha.width(); ++x)
            strongest = std::max(strongest, int(alpha.constScanLine(y)[x]));
    if (strongest > 0)
        for (int y = 0; y < alpha.height(); ++y)
            for (int x = 0; x < alpha.width(); ++x)
                alpha.scanLine(y)[x] = uchar(alpha.constScanLine(y)[x] * 255 / strongest);
    return alpha;
}

bool samePicture(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x])) > 24)
                return false;
    return true;
}

// The placeholder at the size and pixel ratio of `image`.
QImage placeholderLike(const QImage& image) {
    const qreal dpr = image.devicePixelRatio();
    return shapeOf(SymbolImage::drawnImage(u"no.such.symbol", image.width() / dpr, Qt::black, dpr));
}

QString describe(const QWidget* widget) {
    QString where;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString name = w->accessibleName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                           : w->accessibleName();
        where = where.isEmpty() ? name : name + QStringLiteral(" > ") + where;
        if (w->isWindow())
            break;
    }
    return where;
}

// The pictures of the pane: label pixmaps and button icons, with the widget that shows each.
QList<std::pair<QString, QImage>> picturesOf(QWidget* pane) {
    QList<std::pair<QString, QImage>> pictures;
    for (QLabel* label : pane->findChildren<QLabel*>()) {
        const QPixmap pixmap = label->pixmap();
        if (!pixmap.isNull())
            pictures.append({describe(label), pixmap.toImage()});
    }
    for (QAbstractButton* button : pane->findChildren<QAbstractButton*>()) {
        if (button->icon().isNull())
            continue;
        QImage image = button->icon().pixmap(button->iconSize(), 2.0).toImage();
        pictures.append({describe(button), image});
    }
    return pictures;
}

TEST(SettingsPaneSymbols, NoPaneShowsThePlaceholder) {
    StandardPanes panes;
    const PreferencesPaneRegistry& registry = panes.registry;
    int pictures = 0;
    for (PreferencesTab tab : allCases<PreferencesTab>()) {
        SCOPED_TRACE(toRaw(tab).toStdString());
        std::unique_ptr<QWidget> pane(registry.makePane(tab));
        ASSERT_TRUE(pane);
        pane->resize(680, 640);
        pane->show();
        QApplication::processEvents();
        StandardPanes::forEachPart(pane.get(), [&](const QString& part) {
            for (const auto& [where, image] : picturesOf(pane.get())) {
                ++pictures;
                EXPECT_FALSE(samePicture(shapeOf(image), placeholderLike(image)))
                    << part.toStdString() << ": " << where.toStdString();
            }
        });
    }
    EXPECT_GT(pictures, 150) << "the panes' symbols are read";
}

} // namespace
