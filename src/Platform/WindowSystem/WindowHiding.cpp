#include "WindowHiding.h"

#include "WindowSystem.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace WindowHiding {
namespace {

struct HoldRecord {
    int id;
    Reason reason;
    QList<QPointer<QWidget>> windows; // in the order taken
};

struct WindowRecord {
    QPointer<QWidget> window;
    std::vector<int> holding; // the holds keeping it off the screen now
    std::vector<int> letGo;   // holds that still last and let go of it, shown or closed meanwhile
    bool toolkitHidden = false;
    bool unmapped = false;
    bool transparent = false; // drawn transparent, left on the screen (see UncoverWatch)
    // How the server showed it when the toolkit hid it, and the toolkit's place of it then: shown
    // again as it is after the manager's withdrawal, it would lose its states and, under mutter and
    // metacity, move a title bar up.
    std::optional<WindowSystem::ShownState> shown;
    QPoint position;
};

bool erase(std::vector<int>& ids, int id) {
    return std::erase(ids, id) > 0;
}

void add(std::vector<int>& ids, int id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

class Registry : public QObject {
public:
    std::vector<HoldRecord> holds;
    std::vector<WindowRecord> windows;
    int nextId = 1;
    // While the owner itself shows or hides a window: that is no person's doing.
    int acting = 0;
    // The person's desktop as it was before the first of ours still away left the screen.
    std::optional<WindowSystem::DesktopOrder> before;
    // The desktop a put-back under way brings back, and that put-back's number: a capture begun
    // before it is done keeps that desktop, not the focus and stacking the manager gave ours as
    // they mapped again.
    std::optional<WindowSystem::DesktopOrder> puttingBack;
    int puttingBackRestore = 0;
    // Ours shown back, the desktop not yet put back as it was (see isComingBack).
    struct Returning {
        QPointer<QWidget> window;
        int restore;
        std::function<void()> then;
    };
    std::vector<Returning> returning;
    int nextRestore = 1;

    void settle(int restore) {
        std::vector<std::function<void()>> told;
        std::erase_if(returning, [&](Returning& back) {
            if (back.restore != restore)
                return false;
            if (back.window && back.then)
                told.push_back(std::move(back.then));
            return true;
        });
        for (const auto& then : told)
            then();
    }

    bool anyToolkitHidden() const {
        return std::ranges::any_of(windows,
                                   [](const WindowRecord& r) { return r.window && r.toolkitHidden; });
    }
    bool anyTransparent() const {
        return std::ranges::any_of(windows, [](const WindowRecord& r) { return r.window && r.transparent; });
    }

    HoldRecord* hold(int id) {
        const auto it =
            std::find_if(holds.begin(), holds.end(), [id](const HoldRecord& h) { return h.id == id; });
        return it == holds.end() ? nullptr : &*it;
    }

    WindowRecord* find(const QObject* window) {
        const auto it = std::find_if(windows.begin(), windows.end(), [window](const WindowRecord& r) {
            return r.window && r.window == window;
        });
        return it == windows.end() ? nullptr : &*it;
    }

    WindowRecord& record(QWidget* window) {
        if (WindowRecord* r = find(window))
            return *r;
        window->installEventFilter(this);
        windows.push_back({window, {}, {}, false, false, false, {}, {}});
        return windows.back();
    }

    // Forgets windows closed for good and those no hold remembers.
    void prune() {
        std::erase_if(windows, [this](const WindowRecord& r) {
            const bool unused = !r.window || (r.holding.empty() && r.letGo.empty());
            if (unused && r.window)
                r.window->removeEventFilter(this);
            return unused;
        });
    }

    void hideThroughToolkit(QWidget* w, WindowRecord& r) {
        const auto shown = WindowSystem::shownState(w);
        if (r.toolkitHidden && !w->isVisible() && !shown)
            return; // off the screen already: shown to be hidden again, it would go through the manager
        if (shown && !r.toolkitHidden) {
            r.shown = shown;
            r.position = w->geometry().topLeft();
        }
        ++acting;
        if (!w->isVisible())
            w->show(); // in step with the server first, so that hiding unmaps it
        w->hide();
        --acting;
        r.toolkitHidden = true;
    }

    void showThroughToolkit(QWidget* w) {
        ++acting;
        // Mapped again, it would take the keyboard: the window that had it gets it back (see
        // WindowSystem::restoreDesktopOrder), one of ours too.
        const bool quiet = !w->testAttribute(Qt::WA_ShowWithoutActivating);
        if (quiet)
            w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->show();
        if (quiet)
            w->setAttribute(Qt::WA_ShowWithoutActivating, false);
        --acting;
    }

    void makeOpaque(WindowRecord& r) {
        if (std::exchange(r.transparent, false) && r.window)
            WindowSystem::restoreOpacity(r.window);
    }

    // Shown by the person or closed meanwhile: its holds no longer bring it back.
    void letGoOf(WindowRecord& r) {
        for (int id : r.holding)
            add(r.letGo, id);
        r.holding.clear();
        r.toolkitHidden = false;
        r.unmapped = false;
        makeOpaque(r);
    }

    // Told before the toolkit maps the window, by whatever road shows it: it maps where it was and
    // as it was. A maximised or full-screen one the manager places itself.
    static void putBack(QWidget* w, const WindowRecord& r) {
        if (!r.toolkitHidden || !r.shown)
            return;
        const Qt::WindowStates sized = Qt::WindowMaximized | Qt::WindowFullScreen;
        const bool placed = !(r.shown->states & sized);
        WindowSystem::prepareToShowAgain(w, *r.shown, placed);
        // What the toolkit asks the manager for as it maps it: the states the server showed.
        if ((w->windowState() & sized) != r.shown->states)
            w->setWindowState((w->windowState() & ~sized) | r.shown->states);
        if (placed && w->geometry().topLeft() != r.position)
            w->setGeometry(QRect(r.position, w->size()));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (WindowRecord* r = find(watched))
                putBack(static_cast<QWidget*>(watched), *r);
        if (!acting && (event->type() == QEvent::Show || event->type() == QEvent::Close))
            if (WindowRecord* r = find(watched); r && !r->holding.empty())
                letGoOf(*r);
        return false;
    }
};

// Never destroyed: a hold kept in a static lets go after everything else has gone.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

} // namespace

Hold::Hold(Reason reason) {
    Registry& r = registry();
    m_id = r.nextId++;
    r.holds.push_back({m_id, reason, {}});
}

Hold::~Hold() {
    release();
    if (m_id)
        std::erase_if(registry().holds, [id = m_id](const HoldRecord& h) { return h.id == id; });
}

Hold::Hold(Hold&& other) noexcept
    : m_id(std::exchange(other.m_id, 0)), m_uncover(std::move(other.m_uncover)),
      m_frames(std::move(other.m_frames)), m_lastHidden(std::move(other.m_lastHidden)),
      m_waited(std::exchange(other.m_waited, true)) {}

Hold& Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        Hold gone(std::move(*this));
        m_id = std::exchange(other.m_id, 0);
        m_uncover = std::move(other.m_uncover);
        m_frames = std::move(other.m_frames);
        m_lastHidden = std::move(other.m_lastHidden);
        m_waited = std::exchange(other.m_waited, true);
    }
    return *this;
}

void Hold::hide(const QList<QWidget*>& windows) {
    Registry& r = registry();
    HoldRecord* h = m_id ? r.hold(m_id) : nullptr;
    if (!h)
        return;
    r.prune();
    QList<QWidget*> taken;
    for (QWidget* w : windows)
        if (w && w->isWindow() && !taken.contains(w))
            taken.append(w);
    if (taken.isEmpty())
        return;
    const Reason reason = h->reason;
    bool leaveMapped = false;
    if (reason != Reason::question) {
        // Begun while they still show: it reads their frames from the toolkit. One drawn
        // transparent for another hold is off the picture already.
        QList<QWidget*> shown;
        for (QWidget* w : taken)
            if (const WindowRecord* record = r.find(w); !record || !record->transparent)
                shown.append(w);
        m_uncover = WindowSystem::UncoverWatch::begin(shown);
        leaveMapped = reason == Reason::still && m_uncover && m_uncover->leavesThemMapped();
        if (leaveMapped)
            m_uncover->handOverTransparency();
        m_frames = m_uncover ? std::vector<quint32>{} : WindowSystem::frameWindows(taken);
        m_lastHidden.clear();
        for (QWidget* w : taken)
            m_lastHidden.append(w);
        m_waited = false;
        if (!r.anyToolkitHidden() && !r.anyTransparent()) {
            // Read all the same: the reading tells a put-back under way that this capture takes over.
            r.before = WindowSystem::readDesktopOrder(taken);
            if (r.puttingBack)
                r.before = r.puttingBack;
        }
    }
    for (QWidget* w : taken) {
        if (!h->windows.contains(w))
            h->windows.append(w);
        WindowRecord& record = r.record(w);
        erase(record.letGo, m_id);
        add(record.holding, m_id);
        if (leaveMapped && w->isVisible())
            record.transparent = true;
        else if (reason != Reason::question && (!record.transparent || reason == Reason::capture))
            r.hideThroughToolkit(w, record);
        else if (reason == Reason::question)
            record.unmapped = true;
    }
    if (reason == Reason::question)
        WindowSystem::hideUnmanaged(taken); // one look at the stacking for all of them
}

bool Hold::waitUntilUncovered(const QRect& area, int timeoutMs, WindowSystem::UncoverEnding* ending) {
    if (std::exchange(m_waited, true))
        return true;
    if (!m_uncover) {
        QList<QWidget*> hidden;
        for (const QPointer<QWidget>& w : m_lastHidden)
            if (w)
                hidden.append(w);
        QElapsedTimer clock;
        clock.start();
        const bool gone = WindowSystem::waitUntilUnmapped(hidden, m_frames, timeoutMs);
        if (ending)
            *ending = {gone ? "their unmaps and a frame" : "the bound", clock.elapsed(), 0};
        return gone;
    }
    const bool drawn = m_uncover->wait(area, timeoutMs);
    if (ending)
        *ending = m_uncover->ending();
    m_uncover.reset(); // its connection goes with the wait
    return drawn;
}

QList<QWidget*> Hold::windows() const {
    QList<QWidget*> held;
    Registry& r = registry();
    if (const HoldRecord* h = m_id ? r.hold(m_id) : nullptr)
        for (const QPointer<QWidget>& w : h->windows)
            if (const WindowRecord* record = r.find(w); record && std::ranges::count(record->holding, m_id))
                held.append(w);
    return held;
}

QList<QWidget*> Hold::release(const std::function<void()>& deskBack) {
    m_uncover.reset();
    m_lastHidden.clear();
    m_waited = true;
    Registry& r = registry();
    HoldRecord* h = m_id ? r.hold(m_id) : nullptr;
    const auto tell = [&deskBack] {
        if (deskBack)
            deskBack();
    };
    if (!h) {
        tell();
        return {};
    }
    const int id = m_id;
    // Where the manager moved the focus as ours left, read before they map again.
    if (r.before)
        WindowSystem::readFocusFallback(*r.before);
    const QList<QPointer<QWidget>> windows = std::exchange(h->windows, {});
    QList<QWidget*> shown, remapped, back;
    for (const QPointer<QWidget>& w : windows) {
        WindowRecord* record = w ? r.find(w) : nullptr;
        if (!record)
            continue;
        erase(record->letGo, id);
        if (!erase(record->holding, id) || !record->holding.empty())
            continue; // let go of meanwhile, or still held by another
        if (record->toolkitHidden) {
            if (!w->isVisible())
                r.showThroughToolkit(w);
            record->toolkitHidden = false;
            shown.append(w);
        }
        if (record->transparent)
            back.append(w);
        r.makeOpaque(*record);
        if (std::exchange(record->unmapped, false) && w->isVisible())
            remapped.append(w);
    }
    r.prune();
    // Once the last of ours is back: what the manager did meanwhile (mapped again, a window goes
    // on top; mutter restacks by the focus as an overlay of ours goes) is undone.
    back += shown;
    if (!back.isEmpty() && r.before && !r.anyToolkitHidden() && !r.anyTransparent()) {
        const int restore = r.nextRestore++;
        for (QWidget* w : back) {
            std::function<void()> then;
            std::erase_if(r.returning, [&](Registry::Returning& earlier) {
                if (earlier.window != w)
                    return false;
                then = std::move(earlier.then);
                return true;
            });
            r.returning.push_back({w, restore, std::move(then)});
        }
        r.puttingBack = r.before;
        r.puttingBackRestore = restore;
        WindowSystem::restoreDesktopOrder(back, *std::exchange(r.before, std::nullopt), [restore, deskBack] {
            Registry& settled = registry();
            if (settled.puttingBackRestore == restore)
                settled.puttingBack.reset();
            settled.settle(restore);
            if (deskBack)
                deskBack();
        });
    } else {
        tell();
    }
    WindowSystem::raiseUnmanaged(remapped);
    return back;
}

bool isHeld(const QWidget* window) {
    const WindowRecord* r = window ? registry().find(window) : nullptr;
    return r && !r->holding.empty();
}

bool isComingBack(const QWidget* window) {
    return window && std::ranges::any_of(registry().returning, [window](const Registry::Returning& back) {
               return back.window == window;
           });
}

void whenBack(QWidget* window, std::function<void()> then) {
    for (Registry::Returning& back : registry().returning)
        if (window && back.window == window) {
            back.then = std::move(then);
            return;
        }
    if (window && then)
        then();
}

bool holdAgain(QWidget* window) {
    Registry& r = registry();
    WindowRecord* record = window ? r.find(window) : nullptr;
    if (!record || record->letGo.empty())
        return false;
    bool capture = false, question = false;
    for (int id : std::exchange(record->letGo, {}))
        if (const HoldRecord* h = r.hold(id)) {
            add(record->holding, id);
            (h->reason == Reason::question ? question : capture) = true;
        }
    if (capture)
        r.hideThroughToolkit(window, *record);
    if (question) {
        record->unmapped = true;
        WindowSystem::hideUnmanaged({window});
    }
    return capture || question;
}

} // namespace WindowHiding
