#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>

#include <cstdio>

// At a test's first failure on the x11 display, while its windows are still up: the window tree
// and a screenshot, saved under test-artifacts/failures/ with their paths printed, so the next
// person sees what the test saw without running it again.
class FailureSnapshot : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override {
        m_taken = false;
        m_name = QStringLiteral("%1.%2").arg(QString::fromUtf8(info.test_suite_name()),
                                             QString::fromUtf8(info.name()));
        m_name.replace(QLatin1Char('/'), QLatin1Char('_'));
    }

    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed() || m_taken)
            return;
        m_taken = true;
        // Not UnitTest::current_test_info(): gtest holds the lock it takes while it reports.
        const QString& name = m_name;
        QString base = qEnvironmentVariable("ZR_BINARY_DIR");
        if (base.isEmpty())
            base = QDir::tempPath();
        QDir dir(base);
        dir.mkpath(QStringLiteral("test-artifacts/failures"));
        const QString stem = dir.filePath(QStringLiteral("test-artifacts/failures/") + name);

        QProcess tree;
        tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        if (tree.waitForFinished(5000)) {
            QFile file(stem + QStringLiteral(".windows.txt"));
            if (file.open(QIODevice::WriteOnly))
                file.write(tree.readAllStandardOutput());
        }
        QImage shot = screenshot();
        const QString png = stem + QStringLiteral(".png");
        if (!shot.isNull())
            shot.save(png);
        std::fprintf(stderr, "failure snapshot of %s: %s.windows.txt, %s (display %s)\n", qPrintable(name),
                     qPrintable(stem), shot.isNull() ? "no screenshot" : qPrintable(png),
                     qgetenv("DISPLAY").constData());
    }

private:
    static QImage screenshot() {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.isEmpty())
            return {};
        const QRect all = screens.first()->virtualGeometry();
        QImage image(all.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        for (QScreen* screen : screens) {
            const QRect g = screen->geometry();
            painter.drawPixmap(g.topLeft() - all.topLeft(),
                               screen->grabWindow(0, 0, 0, g.width(), g.height()));
        }
        return image;
    }

    bool m_taken = false;
    QString m_name;
};
