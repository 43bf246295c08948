// End-to-end timings of the annotation editor on the X display of $DISPLAY, against a running
// instance, the way a user meets them:
//  - a 3840x2160 PNG handed to the launcher → the editor mapped with the image painted (a pixel
//    probe at the screen's centre), beside feh showing the same file in a window of the same size;
//  - the same pictures as 16-bit Adam7-interlaced PNGs, beside feh showing them;
//  - Ctrl+S on that capture holding 50 annotations → the editor unmapped, and → the file complete
//    (its name linked into the folder, the atomic write's last step), beside maim writing a PNG of
//    the same display showing the same capture full screen;
//  - Ctrl+Shift+C on that capture → another client can read "image/png" from the clipboard, beside
//    `maim | xclip -selection clipboard -t image/png` of the same display showing the same capture.
// The instance runs as a returning user (onboarding done, the what's-new campaigns seen). A sample
// that times out fails the run with what it saw, and each Ctrl+S is checked against the sidecar,
// whose annotation count is printed beside the rows.
// Usage: bench_editor_e2e <launcher> [runs]. scripts/bench-editor sets up the display.
#include "EndToEndSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Annotation/AnnotationItem.h"
#include "Services/Annotation/AnnotationSessionData.h"
#include "Services/Annotation/AnnotationSessionStore.h"
#include "support/InterlacedPng.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <X11/keysym.h>
#include <csignal>

using namespace EndToEnd;

namespace {

// A returning user's settings: onboarding done and every what's-new campaign seen, so no window
// covers the probe.
void seedReturningUser(const QString& home) {
    UserDefaults defaults(home + QStringLiteral("/.config/com.zelk.screenshot/defaults.json"));
    defaults.set(QStringLiteral("onboardingCompleted"), true);
    QStringList seen;
    QFile campaigns(QStringLiteral(ZR_WHATS_NEW_JSON));
    if (campaigns.open(QIODevice::ReadOnly)) {
        const QJsonArray list =
            QJsonDocument::fromJson(campaigns.readAll()).object().value("campaigns").toArray();
        for (const QJsonValue& c : list)
            seen << c.toObject().value("id").toString();
    }
    defaults.set(QStringLiteral("seenFeatureCampaigns"), seen);
    defaults.synchronize();
}

// A timed-out sample ends the run: a median with -1 folded in would say nothing.
double checked(double ms, const char* what, int run, const QString& home) {
    if (ms >= 0)
        return ms;
    std::fprintf(stderr, "timed out: %s (run %d)\n", what, run);
    const QString log = logText(home);
    std::fprintf(stderr, "last log lines:\n%s\n", qPrintable(log.right(3000)));
    std::exit(1);
}

QColor probeColor(int run) {
    return QColor::fromHsv((run * 47) % 360, 255, 230);
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

QColor pixelAt(QPoint p) {
    return QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixelColor(0, 0);
}

// Polls until the pixel matches (or stops matching); the time in ms, or -1.
double awaitPixel(QPoint p, QColor color, bool present, Clock::time_point t0, int timeoutMs = 20000) {
    while (msSince(t0) < timeoutMs) {
        if (near(pixelAt(p), color) == present)
            return msSince(t0);
        ::usleep(1000);
    }
    return -1;
}

// A capture-like picture: noise, with a block of the run's colour where the probe looks.
QImage capture(const QImage& noise, QColor color) {
    QImage image = noise.copy();
    QPainter p(&image);
    p.fillRect(QRect(QPoint(0, 0), QSize(1600, 1000)).translated(image.rect().center() - QPoint(800, 500)),
               color);
    return image;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

void reap(pid_t pid) {
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
}

std::optional<quint32> windowNamed(const QString& name) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", name});
    p.waitForFinished(3000);
    bool ok = false;
    const quint32 id = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n').first().toUInt(&ok);
    return ok ? std::optional(id) : std::nullopt;
}

bool isViewable(xcb_connection_t* c, quint32 window) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> r(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

void xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(5000);
}

// Takes the clipboard with a short text, so that the next owner's PNG is new.
void clearClipboard() {
    QProcess p;
    p.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-i"});
    p.waitForStarted();
    p.write("-");
    p.closeWriteChannel();
    p.waitForFinished(5000);
    ::usleep(100000);
}

// Polls as another client until the clipboard hands out a PNG; the time in ms, or -1.
double awaitClipboardPng(Clock::time_point t0, int timeoutMs = 20000) {
    while (msSince(t0) < timeoutMs) {
        QProcess p;
        p.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
        if (p.waitForFinished(5000) && p.exitCode() == 0 && p.readAllStandardOutput().startsWith("\x89PNG"))
            return msSince(t0);
        ::usleep(2000);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <launcher> [runs]\n", argv[0]);
        return 2;
    }
    const std::string launcher = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    QTemporaryDir dir;
    const QString home = dir.path();
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    seedReturningUser(home);
    const std::vector<std::string> env = environmentFor(home);
    const QString images = home + QStringLiteral("/Images");
    QDir().mkpath(images);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint probe = screen.center() + QPoint(0, 25); // the canvas sits under the toolbar rows
    const QRect window(screen.center() - QPoint(600, 384), QSize(1200, 768));

    QImage noise(3840, 2160, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = 0xFF000000u | (QRandomGenerator::global()->generate() & 0x3F3F3F) | 0x404040;
    }
    std::vector<QString> files;
    for (int i = 0; i < runs; ++i) {
        files.push_back(images + QStringLiteral("/capture-%1.png").arg(i));
        capture(noise, probeColor(i)).save(files.back());
    }

    const pid_t instance = spawn({launcher}, env);
    QElapsedTimer launch;
    launch.start();
    while (!logText(home).contains(QStringLiteral("App launch sequence started")) && launch.elapsed() < 30000)
        ::usleep(50000);
    ::usleep(500000);

    KeySender keys;
    // Each file handed to the launcher until the editor paints it, then to feh until it does.
    const auto openBesideFeh = [&](const std::vector<QString>& shown) {
        std::vector<double> ours, feh;
        for (int i = 0; i < runs; ++i) {
            const QColor color = probeColor(i);
            auto t0 = Clock::now();
            const pid_t request = spawn({launcher, shown[size_t(i)].toStdString()}, env);
            ours.push_back(checked(awaitPixel(probe, color, true, t0), "editor painted", i, home));
            reap(request);
            ::usleep(200000);
            keys.chord({XK_Escape}); // unchanged: closes at once
            awaitPixel(probe, color, false, Clock::now());
            ::usleep(200000);

            t0 = Clock::now();
            const QString geometry = QStringLiteral("%1x%2+%3+%4")
                                         .arg(window.width())
                                         .arg(window.height())
                                         .arg(window.x())
                                         .arg(window.y());
            const pid_t viewer = spawn(
                {"feh", "--scale-down", "-g", geometry.toStdString(), shown[size_t(i)].toStdString()}, env);
            feh.push_back(checked(awaitPixel(probe, color, true, t0), "feh painted", i, home));
            // feh ends on SIGTERM only from its event loop, which a loaded machine can leave waiting.
            ::kill(viewer, SIGKILL);
            reap(viewer);
            awaitPixel(probe, color, false, Clock::now());
            ::usleep(200000);
        }
        return std::pair{ours, feh};
    };
    {
        const auto [ours, feh] = openBesideFeh(files);
        reportBeside("launcher request → editor painted", ours, "feh → image painted", feh, "feh");
    }
    {
        // The same pictures as 16-bit interlaced PNGs (zlib's default level): the editor shows
        // their first passes while the rest decodes.
        std::vector<QString> deep;
        for (int i = 0; i < runs; ++i) {
            deep.push_back(images + QStringLiteral("/deep-%1.png").arg(i));
            QFile out(deep.back());
            if (!out.open(QIODevice::WriteOnly) ||
                out.write(interlacedPng(capture(noise, probeColor(i)))) <= 0)
                checked(-1, "writing the 16-bit interlaced PNG", i, home);
        }
        const auto [ours, feh] = openBesideFeh(deep);
        reportBeside("16-bit interlaced → editor painted", ours,
                     "feh → 16-bit interlaced painted (goal ≤ 1.0×)", feh, "feh");
    }

    // Ctrl+S with 50 annotations: the sessions beside the files hold them, the editor restores them.
    AnnotationSessionStore store(home + QStringLiteral("/.local/share/Zelk Rovozizoro/AnnotationSessions"),
                                 {[] { return true; }, [](const QString&) { return true; }});
    xcb_connection_t* xc = xcb_connect(nullptr, nullptr);
    const int inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ::inotify_add_watch(inotifyFd, images.toLocal8Bit().constData(), IN_MOVED_TO | IN_CREATE);
    std::vector<double> unmapped, written, maim;
    qsizetype storedAnnotations = -1;
    for (int i = 0; i < runs; ++i) {
        const QString file = files[size_t(i)];
        AnnotationSessionData session;
        QFile bytes(file);
        bytes.open(QIODevice::ReadOnly);
        session.originalImageData = bytes.readAll();
        session.sourceLogicalSize = QSizeF(3840, 2160);
        for (int a = 0; a < 50; ++a) {
            AnnotationProperties p;
            p.strokeColor = Qt::red;
            p.strokeWidth = 6;
            session.annotations.append({QUuid::createUuid(), AnnotationType::Rectangle{},
                                        QRectF(100 + (a % 10) * 360, 100 + (a / 10) * 400, 300, 300), p});
        }
        store.persist(session, QUrl::fromLocalFile(file));

        const QColor color = probeColor(i);
        const pid_t request = spawn({launcher, file.toStdString()}, env);
        checked(awaitPixel(probe, color, true, Clock::now()), "editor painted before Ctrl+S", i, home);
        reap(request);
        const auto id = windowNamed(QFileInfo(file).fileName());
        if (!id)
            checked(-1, "the editor window by its title", i, home);
        // One more rectangle, so that there is something to save.
        keys.chord({XK_r});
        ::usleep(100000);
        xdotool({"mousemove", QString::number(window.center().x() - 80),
                 QString::number(window.center().y() - 40), "mousedown", "1", "mousemove",
                 QString::number(window.center().x()), QString::number(window.center().y()), "mousemove",
                 QString::number(window.center().x() + 80), QString::number(window.center().y() + 40),
                 "mouseup", "1"});
        ::usleep(300000);
        drain(inotifyFd);
        const auto t0 = Clock::now();
        keys.chord({XK_Control_L, XK_s});
        double gone = -1;
        while (msSince(t0) < 5000) {
            if (!isViewable(xc, *id)) {
                gone = msSince(t0);
                break;
            }
        }
        const auto name = awaitFile(inotifyFd, qPrintable(QFileInfo(file).fileName()), 20000);
        unmapped.push_back(checked(gone, "editor unmapped after Ctrl+S", i, home));
        written.push_back(checked(name ? msSince(t0) : -1, "file written after Ctrl+S", i, home));
        // The sidecar, written after the file, holds what was drawn: the 50 restored and the new one.
        qsizetype count = -1;
        const auto stored = Clock::now();
        while (msSince(stored) < 10000) {
            if (const auto s = store.load(QUrl::fromLocalFile(file)); s && s->annotations.size() == 51) {
                count = s->annotations.size();
                break;
            }
            ::usleep(20000);
        }
        if (count < 0) {
            const auto s = store.load(QUrl::fromLocalFile(file));
            std::fprintf(stderr, "the sidecar holds %lld annotations, not 51 (run %d)\n",
                         s ? (long long)s->annotations.size() : -1LL, i);
            checked(-1, "sidecar with the saved annotations", i, home);
        }
        storedAnnotations = count;
        ::usleep(300000);

        // maim writes the same picture: the capture shown full screen.
        const pid_t shown = spawn({"feh", "-F", file.toStdString()}, env);
        awaitPixel(screen.center(), color, true, Clock::now());
        ::usleep(200000);
        const QString shot = home + QStringLiteral("/maim-%1.png").arg(i);
        maim.push_back(checked(runProcess({"maim", shot.toStdString()}).ms, "maim", i, home));
        ::kill(shown, SIGKILL);
        reap(shown);
        awaitPixel(screen.center(), color, false, Clock::now());
    }
    ::close(inotifyFd);
    xcb_disconnect(xc);
    const QString counted = QStringLiteral("sidecar: %1 annotations").arg(storedAnnotations);
    report("Ctrl+S → editor unmapped (50 annotations)", statsOf(unmapped),
           QStringLiteral("goal ≤ 50 ms, ") + counted);
    const Stats saving = statsOf(written);
    const Stats peer = statsOf(maim);
    report("Ctrl+S → file complete", saving, counted);
    report("maim → PNG of the display (same picture)", peer,
           QStringLiteral("ours/maim %1×").arg(saving.median / peer.median, 0, 'f', 2));

    // Ctrl+Shift+C on the same captures, whose sessions now hold 51 annotations.
    std::vector<double> copied, peerCopied;
    for (int i = 0; i < runs; ++i) {
        const QString file = files[size_t(i)];
        const QColor color = probeColor(i);
        const pid_t request = spawn({launcher, file.toStdString()}, env);
        checked(awaitPixel(probe, color, true, Clock::now()), "editor painted before Ctrl+Shift+C", i, home);
        reap(request);
        ::usleep(300000);
        clearClipboard();
        auto t0 = Clock::now();
        keys.chord({XK_Control_L, XK_Shift_L, XK_c});
        copied.push_back(checked(awaitClipboardPng(t0), "clipboard PNG after Ctrl+Shift+C", i, home));
        awaitPixel(probe, color, false, Clock::now());
        ::usleep(300000);

        const pid_t shown = spawn({"feh", "-F", file.toStdString()}, env);
        awaitPixel(screen.center(), color, true, Clock::now());
        ::usleep(200000);
        clearClipboard();
        t0 = Clock::now();
        const pid_t pipeline = spawn({"sh", "-c", "maim | xclip -selection clipboard -t image/png"}, env);
        peerCopied.push_back(checked(awaitClipboardPng(t0), "clipboard PNG from maim | xclip", i, home));
        reap(pipeline);
        ::kill(shown, SIGKILL);
        reap(shown);
        awaitPixel(screen.center(), color, false, Clock::now());
    }
    clearClipboard();
    const Stats copy = statsOf(copied);
    const Stats peerCopy = statsOf(peerCopied);
    report("Ctrl+Shift+C → image/png readable by another client (50 annotations)", copy);
    report("maim | xclip → image/png readable (same picture)", peerCopy,
           QStringLiteral("ours/maim+xclip %1× (goal ≤ 1.0×)").arg(copy.median / peerCopy.median, 0, 'f', 2));

    ::kill(instance, SIGTERM);
    reap(instance);
    return 0;
}
