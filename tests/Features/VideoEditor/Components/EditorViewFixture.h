#pragma once

#include "Features/VideoEditor/Document/DocumentFixture.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

// A document over a file of its own and a shown, active window that holds the view under test.
struct EditorViewFixture {
    Opened opened;
    QUrl url;
    std::unique_ptr<VideoEditorState> state;
    QWidget window;

    explicit EditorViewFixture(const QString& name = QStringLiteral("clip.final.mov"),
                               std::optional<RecordingMetadata> metadata = std::nullopt) {
        url = opened.file(name, QByteArray(12'345, 'm'));
        if (metadata)
            opened.stored[url] = *metadata;
        state = opened.open(url);
        new QVBoxLayout(&window);
    }
    template <typename View, typename... Args> View* show(Args&&... args) {
        auto* view = new View(*state, std::forward<Args>(args)...);
        window.layout()->addWidget(view);
        window.resize(900, 600);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return view;
    }
    // For a person to look at: saved where ZR_VIEW_SHOTS names, when it does.
    static void keepShot(QWidget* widget, const QString& name) {
        QCoreApplication::sendPostedEvents(); // the layouts settle first
        if (const QByteArray dir = qgetenv("ZR_VIEW_SHOTS"); !dir.isEmpty())
            widget->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name +
                                QStringLiteral(".png"));
    }
    static RecordingMetadata trackedRecording(int samples = 3, int rate = 60) {
        RecordingMetadata m;
        m.samplesPerSecond = rate;
        for (int i = 0; i < samples; ++i)
            m.mouseSamples.push_back({i * 0.1, 0.5, 0.5, true});
        return m;
    }
};
