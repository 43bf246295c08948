#pragma once

#include "WindowSystem.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

// The one owner of our windows taken off the screen for a while, whatever the reason: everything
// that must know whether a window of ours is away for now, and will come back, asks here.
//
// A window comes back when the last hold on it goes, as it was: shown where it showed, in the states
// it had, by whatever road the toolkit shows it again (a person's show meanwhile too). One that the
// person (or its own code) shows again meanwhile is theirs again and its holds let go of it: the end
// of a hold leaves it as it is then, closed if it was closed. Only a hold's next `hide` of it, or
// `holdAgain`, puts it back under a hold. A window closed while held is let go of too. Main thread
// only.
namespace WindowHiding {

enum class Reason {
    // Out of a still's picture, for a moment: under a compositor that draws the opacity a window
    // asks for, the window is drawn transparent and stays mapped (its place in the stacking, the
    // focus, its states kept); elsewhere as under `capture`.
    still,
    // Out of the pictures of a capture that lasts (a recording, a scrolling capture): the toolkit
    // hides the window, and shows it again at the end. A transparent window would take the
    // person's clicks meanwhile.
    capture,
    // Out of a question's way: an override-redirect window, which no window manager stacks, is
    // unmapped while the toolkit still counts it shown (its own code goes on as if shown), and
    // mapped on top again at the end. Managed windows are left to the window manager.
    question,
};

class Hold {
public:
    Hold() = default; // holds nothing; `hide` on it does nothing
    explicit Hold(Reason reason);
    ~Hold();
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&& other) noexcept;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // Takes `windows` off the screen and holds them, in this order after those held already. One
    // held already is taken off again (its native window may have been mapped since). Under
    // `capture` a window the toolkit counts hidden while the server still shows it is shown first,
    // so that hiding unmaps it: the caller found it on the screen.
    void hide(const QList<QWidget*>& windows);
    // Returns once the screen no longer shows the windows that the last `hide` took off (`area` in
    // device pixels of the root; empty: everywhere): `WindowSystem::UncoverWatch`, or their unmaps
    // where no damage reports come. False after `timeoutMs`. Only the first call after a hide waits;
    // `ending`, where given, says how it ended.
    bool waitUntilUncovered(const QRect& area = {}, int timeoutMs = WindowSystem::uncoverBoundMs,
                            WindowSystem::UncoverEnding* ending = nullptr);

    // The windows it holds now, in the order it took them.
    QList<QWidget*> windows() const;
    bool holdsAny() const { return !windows().isEmpty(); }

    // Lets go of every window; those no other hold keeps come back, and the person's desktop as it
    // was (the stacking, the focus) once the last of them is back. Returns the windows back on the
    // screen: those the toolkit showed again, and those drawn transparent meanwhile. `deskBack` is
    // told once that desktop is put back (at once where this release puts none back). The hold
    // may hide again afterwards; its destructor releases it.
    QList<QWidget*> release(const std::function<void()>& deskBack = {});

private:
    int m_id = 0;
    std::unique_ptr<WindowSystem::UncoverWatch> m_uncover;
    std::vector<quint32> m_frames;
    QList<QPointer<QWidget>> m_lastHidden;
    bool m_waited = true;
};

// Whether a hold keeps `window` off the screen now.
bool isHeld(const QWidget* window);

// Whether `window` was shown back by a hold and the person's desktop is not yet as it was: the focus
// the toolkit reports meanwhile is what the window manager did as it mapped ours again, nobody's
// choice.
bool isComingBack(const QWidget* window);
// Calls `then` once `window` is back (at once when it is not coming back); a later call replaces it.
void whenBack(QWidget* window, std::function<void()> then);

// Takes `window` off the screen again under the holds that let go of it when it was shown meanwhile
// and still last (an editor shown back to ask about its changes, and kept open). False, leaving it
// as it is, when none does.
bool holdAgain(QWidget* window);

} // namespace WindowHiding
