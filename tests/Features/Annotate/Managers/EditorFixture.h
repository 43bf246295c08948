/*
 * Gives each editor test a fresh manager, settings file and theme in a temporary home, with fakes
 * for the services around them. Tests make files and cards with the helpers, open them through the
 * manager, then read what the fakes recorded.
 */
#pragma once

#include "Features/Annotate/AnnotateManager.h"
#include "Features/Annotate/Managers/AnnotateWindowController.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Appearance/ThemeManager.h"
#include "support/FakeAnnotateEditorServices.h"
#include "support/FakeSystemAppearance.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QImage>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// A manager over the recording double, with image files made in a temporary home.
class EditorFixture : public ::testing::Test {
protected:
    // The body runs after the members are built and the destructor's before they go, so the shared
    // pointer never outlives the theme.
    EditorFixture() { ThemeManager::setShared(&theme); }
    ~EditorFixture() override { ThemeManager::setShared(nullptr); }

    QUrl writeImage(const QString& name, QSize size = {64, 48}, QColor color = Qt::blue) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = home.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Qt picks the format from the name's suffix, so the name needs one it can write.
        EXPECT_TRUE(image.save(path));
        return QUrl::fromLocalFile(path);
    }
    QUrl writeBytes(const QString& name, const QByteArray& bytes) {
        writeTestFile(home.filePath(name), bytes);
        return QUrl::fromLocalFile(home.filePath(name));
    }
    QuickAccessItem itemFor(const QUrl& url) {
        QImage thumbnail(20, 15, QImage::Format_RGB32);
        thumbnail.fill(Qt::green);
        QuickAccessItem item = QuickAccessItem::screenshot(url, thumbnail);
        // The newest card comes first; a caller that changes the returned item must store it back
        // in the list.
        services.items.prepend(item);
        return item;
    }
    static AnnotationItem rectangle() {
        AnnotationProperties p;
        p.strokeColor = Qt::red;
        // Spans x 5 to 25 and y 5 to 15, inside the default 64 by 48 image.
        return {QUuid::createUuid(), AnnotationType::Rectangle{}, QRectF(5, 5, 20, 10), p};
    }
    AnnotateWindowController* onlyController() {
        const auto all = manager.controllers();
        // Null for no editor and also for two or more.
        return all.size() == 1 ? all.first() : nullptr;
    }
    // Generous: a sanitised build on a busy machine runs the upload's 0.75 s of pauses slowly.
    bool windowGone() {
        return waitUntil([&] { return manager.controllers().isEmpty(); }, 10000);
    }

    // Order matters: later members are built from earlier ones, and the manager is destroyed
    // first.
    TempHome home;
    RecordingLogger log;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    FakeSystemAppearance appearance;
    ThemeManager theme{defaults, appearance};
    FakeAnnotateEditorServices services{defaults};
    AnnotateManager manager{services};
};
