#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QRegion;
class QSinglePointEvent;
class QWidget;
class QWindow;

// Facts of the window system and the stacking of our own floating windows.
namespace WindowSystem {

// True when a compositing manager runs (_NET_WM_CM_S<n> has an owner) and composites (KWin, which
// keeps the selection while it suspends compositing, says so on the session bus), so translucent
// windows show what lies beneath them. Without one, translucent chrome falls back to opaque colours.
bool hasCompositingManager();

// Calls `changed` on the main thread, while `context` lives, each time a compositing manager starts
// or stops, or KWin suspends or resumes its compositing.
void watchCompositing(QObject* context, const std::function<void(bool composited)>& changed);

// Makes a top-level window translucent whatever runs now: it asks for an alpha visual, which only a
// window whose native window is not made yet gets (call it first), and `apply` switches between
// see-through and opaque chrome: at once, and each time a compositing manager starts or stops.
void makeTranslucent(QWidget* window, const std::function<void(bool composited)>& apply);
// The rounded rectangle `rect` as a window shape (QWidget::setMask): translucent chrome drawn
// opaque, without a compositor, keeps its rounded corners this way.
QRegion roundedShape(const QRect& rect, double radius);

// Keeps a floating window above normal windows, full-screen ones included, on every desktop.
// Changing these flags hides a shown window: call it before show().
void keepAboveEverything(QWidget* window);

// The stacking levels of our floating windows, lowest first. `setWindowLevel` is the one place that
// maps them onto the window system, so their relative order holds under any window manager.
enum class WindowLevel {
    // Managed: above ordinary windows on every desktop, never in the task bar or pager
    // (_NET_WM_STATE_ABOVE, _STICKY, _SKIP_TASKBAR, _SKIP_PAGER; _NET_WM_DESKTOP all).
    floating,
    // A panel, popover or dialog over our override-redirect overlays: while one of them is shown the
    // window is override-redirect too, so it maps above them; with none shown it is `floating`.
    aboveOverlays,
};

// Whether the window may take the keyboard. Only windows that must never take it from the
// application the user works in (the quick-access stack) refuse it.
enum class WindowFocus { accepts, refuses };

// Gives a top-level window its level and focus rule. A window that accepts the focus takes it when
// clicked, override-redirect ones included (no window manager hands it to them). A shown window
// that must go over an overlay is mapped again at once and keeps the keyboard if it had it; one
// that no longer needs to stays override-redirect until it is next shown. Without X only the
// flags are set.
void setWindowLevel(QWidget* window, WindowLevel level, WindowFocus focus);

// Our override-redirect windows that cover their whole screen and are shown now (the capture
// overlays), not `except`. Windows placed `aboveOverlays` are not among them.
QList<QWidget*> shownOverlays(const QWidget* except = nullptr);
// Whether the top-level `window` lies under an overlay on the screen now: it is neither one of them,
// nor placed above them, nor a popup. A person cannot see it; what they type is meant for the overlay.
bool isCoveredByOverlays(const QWidget* window);

// A visible top-level window of ours at the normal level: not a tray or popup window, not a tool
// or splash window, not kept above others nor out of the manager's hands.
bool isOrdinaryWindow(const QWidget* window);

// Makes a window that the window manager does not manage take the keyboard when clicked.
void takeFocusWhenClicked(QWidget* window);

// Limits where the window takes pointer input to `rects` (window coordinates, logical pixels):
// clicks anywhere else reach the windows below, through the X input shape. An empty list lets
// every click through. Drawing is not clipped. Needs the native window; without X it does nothing.
void setInputRegion(QWidget* window, const QList<QRect>& rects);
// The input shape's rectangles in window pixels; none when the window has no input shape set.
std::optional<QList<QRect>> inputRegion(QWidget* window);

// Lays the top-level `window` on exactly the root pixels `pixels`. On a scaled screen a monitor's
// pixels need not be whole points (1024 pixels at 1.5 are 682.67), so a window sized in points
// falls a pixel short of it or over it; this sets the native geometry itself. Call it after each
// geometry change in points. Needs the native window; without X it does nothing.
void placeOnRootPixels(QWidget* window, const QRect& pixels);

// The root pixel of a pointer press, release or move as the X server sent it (core or XI2), for
// `receiver`'s event: Qt's positions are points, rounded, and those a grabbing window reports over
// another monitor say nothing of that monitor's pixels. None for an event the server did not send
// (synthetic ones), or before `followPointerRootPositions` was called.
std::optional<QPointF> pointerRootPixel(const QSinglePointEvent& event, const QWidget* receiver);
// Starts keeping the root position of each pointer event; once is enough, further calls do nothing.
void followPointerRootPositions();

// Limits what the window shows to `rects` (window coordinates, logical pixels) through the X
// bounding shape: the screen shows through everywhere else, without a compositing manager too.
// An empty list hides every pixel; `std::nullopt` gives the whole window back.
void setVisibleRegion(QWidget* window, const std::optional<QList<QRect>>& rects);
// The same in the window's own pixels: on a scaled screen an edge can lie inside a logical pixel.
void setVisiblePixels(QWidget* window, const QList<QRect>& pixels);

// Shows or hides a top-level window's entry in the task bar (_NET_WM_STATE_SKIP_TASKBAR). Works
// before the window is mapped (the property) and while it is (a request to the window manager).
void setShownInTaskbar(QWidget* window, bool shown);

// Keeps a managed top-level window above ordinary windows (_NET_WM_STATE_ABOVE) or lets it sink
// back among them; nothing else of its state changes. Works mapped or not.
void setKeptAbove(QWidget* window, bool above);
bool isKeptAbove(QWidget* window);
// Keeps a shown window above ordinary windows and raises it once the window manager has taken that
// state (its _NET_WM_STATE holds ABOVE): raised before, it would go to the top of its old layer,
// under our windows kept above. At once where the state holds already. Without X it raises.
void raiseOnceKeptAbove(QWidget* window);

// How a shown top-level window is on the screen, read from the X server: where its client is, in
// root pixels, whether it is kept above, and whether maximised or full screen (the toolkit learns
// that from the manager a while later). None where it does not show (or without X).
struct ShownState {
    QPoint client;
    bool keptAbove = false;
    Qt::WindowStates states;
};
std::optional<ShownState> shownState(QWidget* window);
// Before the toolkit maps again a window it hid that showed as `state`: waits (at most
// `timeoutMs`) until the window manager has withdrawn it, then puts its client back at its place
// (unless `placed` is false: the manager sizes a maximised window itself) and keeps it above again,
// so that the manager maps it as it was. Withdrawing a window, mutter and metacity leave its client
// at its frame's corner and every manager drops its _NET_WM_STATE; shown again before that, it
// comes back there, or unmapped. The wait ends within milliseconds unless the window was shown
// again at once on a loaded machine. Without X it does nothing.
void prepareToShowAgain(QWidget* window, const ShownState& state, bool placed, int timeoutMs = 2000);

// Takes those of `windows` that are override-redirect (no window manager stacks them) off the
// screen, the toolkit still counting them shown, so that none covers a question: stacked under
// it, metacity puts them back over every frame at its next restack. Managed windows are left to
// the window manager. Without X it does nothing. `WindowHiding` holds such windows through it.
void hideUnmanaged(const QList<QWidget*>& windows);
// Brings those of `windows` that are override-redirect back above every window, in their order,
// on the screen again where `hideUnmanaged` took them off.
void raiseUnmanaged(const QList<QWidget*>& windows);

// Keeps the shown override-redirect `window` above the windows of other clients, for as long as it
// lives: whenever one of them maps or is restacked over it where it shows (a window opening over a
// drawing surface, which metacity stacks over every override-redirect window), the window is raised
// again and `raised` is called, so that the caller puts its own windows back above it. Our own
// windows, and the window manager's frames of them, may lie above it. `beneath` gives the native
// windows of ours kept right under it (a press catcher): another client's window over one of them
// is over it too. Driven by the root's structure events; without X it does nothing.
void stayAboveOtherClients(QWidget* window, std::function<void()> raised,
                           std::function<QList<quint32>()> beneath = {});

// Has the toolkit take our windows' positions from the X server, not from what a window manager
// reports of them (one may report a place its title bar's height off). Call once at start-up;
// without X it does nothing.
void trustOnlyTheServersWindowPositions();

// Shows a top-level window raised, with the keyboard: at once where it is mapped already; one that
// maps now gets it once it is mapped, unless the window manager gave it the keyboard by then (a
// request served late would take the keyboard back from wherever the person has turned since).
// `settled` is told once that is decided, whether the window asked for the keyboard (its request
// sent).
void showActivated(QWidget* window, const std::function<void(bool asked)>& settled = {});
// When `whenMapped` calls: from the event loop once the events read with the map are served (the
// window manager's focus among them), or in the map's own exposure, before the window first paints.
enum class MapTurn { afterItsEvents, inItsExposure };
// Calls `then` once `window` is mapped (by then a window manager has framed it): at once when it is
// already; never when the window or `context` (when given) goes first.
void whenMapped(QWindow* window, std::function<void()> then, QObject* context = nullptr,
                MapTurn turn = MapTurn::afterItsEvents);

// Asks the window manager to bring a shown top-level window forward and give it the focus
// (_NET_ACTIVE_WINDOW, as a pager asks, so focus-stealing prevention does not hold it back).
void requestActivation(QWidget* window);

// Whether the window's _NET_WM_STATE holds _NET_WM_STATE_SKIP_TASKBAR; false without a native window.
bool isSkippingTaskbar(QWidget* window);

// Where the X server shows each window, in root pixels, whatever the toolkit holds of it: none for
// a window not viewable (it or its window manager's frame unmapped) or without a native window.
// Without an X11 connection, none at all (an empty list).
std::vector<std::optional<QRect>> viewableRootGeometries(const QList<QWidget*>& windows);

// Returns once the X server has put on the screen what the toolkit has drawn so far. A window of
// another depth than its parent (an alpha overlay on the root) is drawn off the screen and
// copied onto it later, so an unmap sent after the drawing can take effect first and leave the
// frame before it on the screen. Without an X11 connection there is nothing to wait for.
void waitUntilDrawn();

// Returns once the X server has unmapped every one of these hidden windows (a round trip on the
// connection that sent the unmaps) and one frame has passed since, or after `timeoutMs`. True
// when none is still viewable.
// Without an X11 connection there is nothing to wait for.
bool waitUntilUnmapped(const QList<QWidget*>& windows, int timeoutMs = 500);
// The same, and until the window manager's `frames` of them (from `frameWindows`, read while
// the windows were shown) are no longer viewable either.
bool waitUntilUnmapped(const QList<QWidget*>& windows, const std::vector<quint32>& frames,
                       int timeoutMs = 500);

// Of these shown windows, those that may be hidden and shown again now: the ones the X server
// has mapped, once the window manager has served the map requests it still holds for any of
// them (for at most `timeoutMs`). Hiding a window whose map request is still with the window
// manager withdraws it: the manager may map it after all and take the withdrawal only after the
// window was shown again, which then asked for nothing, and the window stays unmapped and
// unmanaged while the toolkit counts it shown. Windows the manager keeps off the screen
// (minimised, on another desktop) and those it has not mapped in time are left out. Without an
// X11 connection, all of them.
QList<QWidget*> mappedWindows(const QList<QWidget*>& windows, int timeoutMs = 500);

// Whether the pointer is over `window` where it shows: the X server's top-level window under the
// pointer is it, or its frame, not another window covering it there. True without X (the toolkit's
// geometry is all there is).
bool isUnderPointer(QWidget* window);

// Tells the widgets now under the pointer that it is there, as a move of the pointer would. The
// toolkit learns where the pointer is only from its events: a window that slides or shows under a
// resting pointer gets one enter where its edge met it, and the widget that comes under the pointer
// afterwards is never hovered. Nothing when no window of ours is under the pointer.
void refreshPointerHover();

// The window manager's frames of shown windows: for each, the root's child that holds it, where
// that is not the window itself. The frame unmaps after its client, its title bar with it.
std::vector<quint32> frameWindows(const QList<QWidget*>& windows);

// How long a capture waits at most for the screen to show what our hidden windows covered: the
// clients below repainting or a compositor's frames, which a loaded machine stretches.
inline constexpr int uncoverBoundMs = 1000;

// How a wait for the screen to show what hidden windows covered ended, for the log: the rule that
// told it (or the bound), after how long, and one refresh of the screen then.
struct UncoverEnding {
    const char* rule = "not waited for";
    qint64 ms = 0;
    qint64 frameMs = 0;
};

// What hiding shown windows uncovers, drawn again. Begun while the windows are still shown (it
// reads their frames from the toolkit, with no request per window), it watches the screen's
// drawing, so that a capture after `wait` shows what lay beneath them and waits no longer than that
// drawing takes: the clients below repainting, or a compositor's next frame.
class UncoverWatch {
public:
    // Null without an X11 connection or the DAMAGE extension; callers then wait for the unmaps.
    static std::unique_ptr<UncoverWatch> begin(const QList<QWidget*>& windows);
    ~UncoverWatch();
    // Whether the compositor draws the windows transparent from its next frame (it draws the
    // opacity a window asks for): then they need not be unmapped, and keep their place in the
    // stacking, the focus, their workspace and their states.
    bool leavesThemMapped() const;
    // The watch ends without giving the windows their opacity back: the caller does, with
    // `restoreOpacity`, once the screen may show them again.
    void handOverTransparency();
    UncoverWatch(const UncoverWatch&) = delete;
    UncoverWatch& operator=(const UncoverWatch&) = delete;

    // Call once the windows were hidden. Returns as soon as all they covered of `area` (device
    // pixels of the root; empty: the whole screen) has been drawn again, at once where they covered
    // none of it (another window above them there). On a bare desktop every such pixel must be
    // drawn again, by the server or the client beneath however late it paints; under a compositor
    // not seen drawing on the root, one frame after the last drawing there. Under a compositing manager,
    // which may fade a window it unmapped over many frames (asked not to: KWin by its property): once it has
    // freed the pictures it kept of them and has drawn its frame without them, or, where it is not seen
    // keeping any, once it has drawn there and then stopped for a few frames. Under a compositing window
    // manager that draws the opacity a window asks for (mutter, KWin), the watch has them drawn transparent
    // as they go: once its frames over all they covered show none of them. False after `timeoutMs`, the
    // screen perhaps still showing them.
    bool wait(const QRect& area = {}, int timeoutMs = uncoverBoundMs);
    // How the last `wait` ended.
    UncoverEnding ending() const;

private:
    struct Private;
    explicit UncoverWatch(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

// The person's desktop as the server stacks it: the managed windows that show on this workspace,
// bottom first (a minimised one or one on another workspace is left alone); the active window, and
// which of `ours` demand attention, before a capture unmaps ours.
struct DesktopOrder {
    std::vector<quint32> stacking;
    quint32 active = 0;
    std::vector<quint32> attention;
    // The window the manager made active as ours left (none: 0), read just before they are shown
    // back (see readFocusFallback).
    quint32 fallback = 0;
};
DesktopOrder readDesktopOrder(const QList<QWidget*>& ours);
// Reads `order.fallback`: call before ours are shown back.
void readFocusFallback(DesktopOrder& order);
// Once the toolkit has been told that `shownBack` are mapped again (its waits then on a thread and
// a connection of its own): puts each back at its place in `before`'s stacking where the manager
// stacked it anew, the focus back with the window that had it where the capture moved it (to one
// of `shownBack` or to `before.fallback`; a window the person turned to since keeps it, and the
// stacking is left then too), and takes away the attention the manager asked for them meanwhile.
// `settled` is told on the GUI thread once the toolkit's focus window is the one the manager says
// is active again (or after `uncoverBoundMs`) and what ours did meanwhile is put right again: what
// the toolkit reported of the focus till then was the manager's doing as it mapped them. Without X
// it does nothing but tell `settled`.
void restoreDesktopOrder(const QList<QWidget*>& shownBack, const DesktopOrder& before,
                         const std::function<void()>& settled = {});

// Gives `window` back the opacity the toolkit asks for it, after `UncoverWatch::handOverTransparency`.
void restoreOpacity(QWidget* window);

// The window that has the keyboard focus now, and handing it back later: an override-redirect
// overlay that took the focus gives it back this way. Absent without X or without a focus window.
std::optional<quint32> focusedWindow();
void focusWindow(quint32 window);
// The WM_CLASS class names of the focused window and of its ancestors up to the root (the focus
// may sit on a child of the client window). Empty without X or without a focus window.
QStringList focusedWindowClasses();

// Takes every master pointer for the window through XInput 2, as Qt's mouse grab does, and says
// whether the server granted it. Qt's own grab reports success even when another client holds
// the pointer; a grab this client holds already is simply taken again. True without X.
bool confirmPointerGrab(QWidget* window);

// Whether the X server holds `button` down now, whatever of its events are still on their way to
// us. True without X.
bool isButtonHeld(Qt::MouseButton button);
// Asks the window manager to move `window` with the first button (_NET_WM_MOVERESIZE), held at
// `grip` (the press, in the window's coordinates) as a title bar is: the point is placed on the
// root by the X server, since the toolkit's idea of where the window is may lag behind the
// manager's and a move begun from it jumps. False, asking nothing, while the button is up (a
// flick's release came first) and without X.
bool startSystemMove(QWidget* window, QPointF grip);
// Tells the window manager to drop the move of `window` it was asked for (_NET_WM_MOVERESIZE_CANCEL):
// one that takes the pointer only after the button went up would have the window follow it with
// no button held. A move that ended already is left as it is. Without X it does nothing.
void cancelSystemMove(QWidget* window);

} // namespace WindowSystem
