#pragma once

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>

#include <cstdio>

// At a test's first failure on the x11 display, while its windows are still up: the window tree
// and a screenshot, saved under test-artifacts/failures/ with their paths printed, so the next
// person sees what the test saw without running it again. The logs of the applications the test
// ran in its homes go beside them, copied again as each home goes, so they hold the end too.
class FailureSnapshot : public ::testing::EmptyTestEventListener {
public:
    FailureSnapshot() {
        TempHome::beforeRemoval = [this](const TempHome& home) {
            if (m_taken)
                saveLog(home);
        };
    }
    ~FailureSnapshot() override { TempHome::beforeRemoval = nullptr; }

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
        const QString stem = this->stem();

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
        for (const TempHome* home : TempHome::live())
            if (const QString log = saveLog(*home); !log.isEmpty())
                std::fprintf(stderr, "application log of %s: %s\n", qPrintable(name), qPrintable(log));
    }

private:
    QString stem() const {
        QString base = qEnvironmentVariable("ZR_BINARY_DIR");
        if (base.isEmpty())
            base = QDir::tempPath();
        QDir dir(base);
        dir.mkpath(QStringLiteral("test-artifacts/failures"));
        return dir.filePath(QStringLiteral("test-artifacts/failures/") + m_name);
    }

    // The application's log in `home`, as a file named by the home; nothing when it wrote none.
    QString saveLog(const TempHome& home) const {
        const QByteArray log = applicationLog(home);
        if (log.isEmpty())
            return {};
        const QString path = stem() + u'.' + QFileInfo(home.path()).fileName() + QStringLiteral(".log");
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(log) == log.size() ? path : QString();
    }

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
