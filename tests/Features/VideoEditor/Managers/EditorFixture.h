/*
 * Sets up a complete editor manager on a temporary home, with fake services, a recording logger
 * and a theme of its own. The order of the members matters: they are built from top to bottom and
 * destroyed in reverse, so the manager goes first, while the services and theme it works with
 * still exist. Tests create files through file(), act on the manager, and call settle() before
 * they check deferred results.
 */
#pragma once

#include "Features/VideoEditor/Managers/VideoEditorManager.h"
#include "Features/VideoEditor/Managers/VideoEditorWindow.h"
#include "Features/VideoEditor/Managers/VideoEditorWindowController.h"
#include "Services/Appearance/ThemeManager.h"
#include "support/FakeSystemAppearance.h"
#include "support/FakeVideoEditorServices.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QFile>

// Files whose content says what they are: the type test reads the first bytes.
namespace Content {
// The length is given because the data contains zero bytes, where a plain C string would end. The
// literal is split after \x18 because the f of "ftyp" is a hex digit and would be read as part of
// the escape.
inline const QByteArray mp4("\x00\x00\x00\x18"
                            "ftypisom\x00\x00\x02\x00isomiso2",
                            24);
inline const QByteArray gif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
inline const QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
inline const QByteArray matroska("\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01", 9);
// The EBML header as ffmpeg writes it, with its document type: sniffed as "application/x-matroska".
inline const QByteArray
    matroskaDocument("\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01\x42\xf7\x81\x01\x42\xf2\x81\x04"
                     "\x42\xf3\x81\x08\x42\x82\x88matroska\x42\x87\x81\x04\x42\x85\x81\x02",
                     40);
inline const QByteArray jpeg("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00", 14);
} // namespace Content

struct EditorFixture {
    TempHome home;
    RecordingLogger log;
    UserDefaults themeDefaults{QString()};
    FakeSystemAppearance system;
    ThemeManager theme{themeDefaults, system};
    // Registers the theme as the shared one for the fixture's lifetime. Declared after the theme,
    // it is destroyed before it, so the shared pointer is reset while its target still exists.
    struct SharedTheme {
        explicit SharedTheme(ThemeManager& t) { ThemeManager::setShared(&t); }
        ~SharedTheme() { ThemeManager::setShared(nullptr); }
    } sharedTheme{theme};
    FakeVideoEditorServices services;
    VideoEditorManager manager{services};

    QUrl file(const QString& name, const QByteArray& content = Content::mp4) {
        writeTestFile(home.filePath(name), content);
        return QUrl::fromLocalFile(home.filePath(name));
    }
    QuickAccessItem card(const QUrl& url) { return QuickAccessItem::video(url, QImage(), 3.0); }
    // Lets deferred work (the accessory decision, controllers' deletion) run.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            // processEvents() alone does not carry out deleteLater() when no event loop is
            // running, so these events are sent explicitly. Several rounds are made because
            // handling one event can post another.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
};
