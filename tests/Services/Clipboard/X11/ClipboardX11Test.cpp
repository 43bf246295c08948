#include "Platform/Foundation/UserDefaults.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <gtest/gtest.h>

// Another X client reads what we put on the clipboard, as a paste in another application would.
namespace {

// Runs xclip while our event loop keeps answering its selection requests.
QByteArray readWithXclip(const QStringList& arguments) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), arguments);
    QElapsedTimer timer;
    timer.start();
    while (xclip.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        xclip.waitForFinished(10);
    }
    return xclip.readAllStandardOutput();
}

TEST(ClipboardX11Test, ASecondClientSeesTheImageItem) {
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    SandboxFileAccessManager access{defaults};
    ClipboardHelper helper{{QGuiApplication::clipboard(), &defaults, &access,
                            [&] { return home.filePath(QStringLiteral("tmp")); }}};

    QImage image(12, 9, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    const QString path = home.filePath(QStringLiteral("capture.jpg"));
    ASSERT_TRUE(image.save(path, "JPEG", 90));
    helper.copyImage(QUrl::fromLocalFile(path));

    const QStringList targets =
        QString::fromUtf8(
            readWithXclip({QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                           QStringLiteral("-t"), QStringLiteral("TARGETS")}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const char* expected : {"text/uri-list", "x-special/gnome-copied-files", "image/jpeg", "image/png"})
        EXPECT_TRUE(targets.contains(QLatin1String(expected)))
            << expected << " in " << targets.join(u' ').toStdString();

    const QByteArray uris =
        readWithXclip({QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                       QStringLiteral("-t"), QStringLiteral("text/uri-list")});
    EXPECT_TRUE(uris.trimmed() == QUrl::fromLocalFile(path).toEncoded()) << uris.toStdString();
    const QByteArray jpeg =
        readWithXclip({QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                       QStringLiteral("-t"), QStringLiteral("image/jpeg")});
    EXPECT_EQ(jpeg, readTestFile(path));
    EXPECT_TRUE(helper.isReferencedByGeneralPasteboard(QUrl::fromLocalFile(path)));

    // Another client takes the clipboard: the record stops matching once we hear of it.
    QProcess other;
    other.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    other.write("someone else");
    other.closeWriteChannel();
    QElapsedTimer timer;
    timer.start();
    while (helper.isReferencedByGeneralPasteboard(QUrl::fromLocalFile(path)) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(helper.isReferencedByGeneralPasteboard(QUrl::fromLocalFile(path)));
    other.kill();
    other.waitForFinished();
}

} // namespace
