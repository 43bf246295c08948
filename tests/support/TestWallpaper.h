#pragma once

#include "support/WaitUntil.h"

#include <QColor>
#include <QProcess>
#include <QString>

// A wallpaper on the test display for the object's lifetime, as desktops set one: a root
// background of one colour announced in _XROOTPMAP_ID (zr_root_background), so that a compositor
// paints it too. `isSet()` once the server has it; the root goes back to black at the end.
class TestWallpaper {
public:
    explicit TestWallpaper(QColor colour) : m_colour(colour) {
        m_process.start(QString::fromUtf8(qgetenv("ZR_BINARY_DIR")) +
                            QStringLiteral("/tests/support/zr_root_background"),
                        {colour.name().mid(1)});
        m_set = waitUntil([&] { return m_process.canReadLine(); });
    }
    ~TestWallpaper() {
        m_process.closeWriteChannel();
        m_process.waitForFinished(2000);
    }
    TestWallpaper(const TestWallpaper&) = delete;
    TestWallpaper& operator=(const TestWallpaper&) = delete;

    bool isSet() const { return m_set; }
    QColor colour() const { return m_colour; }

private:
    QColor m_colour;
    QProcess m_process;
    bool m_set = false;
};
