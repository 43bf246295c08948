#pragma once

#include <memory>

class DesktopInputObserver;
class KeyEventMonitor;
class PointerMotionMonitor;
class SystemAppearance;
enum class ColorScheme;

// The one place that builds the Linux (X11) implementations of the platform facilities and
// hands them, as interfaces, to the code that uses them: the screen-capture backend, pointer
// control, display directory, accessibility, keyboard layout, global hot keys and key monitors,
// the desktop's shortcut settings, keyring, sounds and notifications. A Wayland backend, or a
// test, puts its own implementations in place here and nowhere else.
class LinuxPlatform {
public:
    // Builds and installs everything once, after the QApplication exists; later calls return the
    // same object. It lives until the process exits: the services that hold its parts are
    // function statics destroyed at exit.
    static LinuxPlatform& install();

    // The cheat sheet's own key monitor (stopping a shared one would stop the hot keys' too).
    KeyEventMonitor* cheatSheetKeyMonitor() const;
    // The recording session's own monitors: keys before recording, and the recorder's cursor sampler.
    KeyEventMonitor* recordingKeyMonitor() const;
    PointerMotionMonitor* recordingPointerMonitor() const;
    // The history panel's own: Escape typed in other applications while the panel shows.
    KeyEventMonitor* historyKeyMonitor() const;
    // The upload-history window's own, for the same.
    KeyEventMonitor* cloudUploadsKeyMonitor() const;
    // The scrolling capture's own: Escape ends a capture while another application has the keys.
    KeyEventMonitor* scrollingKeyMonitor() const;
    // The one observer of the desktop's buttons, motion and keys; its clients share its connection.
    DesktopInputObserver* desktopInput() const;

    // The desktop's light/dark preference; owned by the caller, which must destroy it before the
    // QApplication (it listens on the session bus). `desktopPalette`: the scheme of the desktop's
    // palette, which decides where the desktop states no preference.
    static std::unique_ptr<SystemAppearance> makeSystemAppearance(ColorScheme desktopPalette);

private:
    LinuxPlatform();
    struct Parts;
    std::unique_ptr<Parts> d;
};
