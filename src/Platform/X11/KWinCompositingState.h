#pragma once

// Whether KWin composites, as it says on the session bus: it keeps the compositing manager's
// selection while it suspends its compositing (Alt+Shift+F12, a full-screen game that blocks it),
// so the selection alone does not tell. True wherever KWin says nothing. Set on the main thread by
// the window system, which listens to KWin; read on any thread.
namespace KWinCompositingState {

bool composites();
void set(bool composites);

} // namespace KWinCompositingState
