#pragma once

#include <QPoint>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <optional>

// Wheel clicks posted as if the user had turned the wheel: they go wherever the real pointer
// is, and each application decides how far one click scrolls. Every posted click is recorded,
// so that the desktop's wheel events can be told apart from the user's own. Main thread.
class SyntheticScrollPoster {
public:
    enum class Direction { towardEnd, towardStart };
    struct Pointer {
        QPoint root;          // root coordinates (y down)
        quint32 topLevel = 0; // the top-level window under the pointer, 0 over the bare root
    };
    static constexpr double claimWindowSeconds = 1.0;

    virtual ~SyntheticScrollPoster() = default;

    // False when the display cannot take synthetic input.
    virtual bool isAvailable() const = 0;
    virtual std::optional<Pointer> pointer() const = 0;

    // Decides, for the pointer of the moment of the click, whether the click may go there.
    using PointerCheck = std::function<bool(const Pointer&)>;
    enum class Outcome { posted, pointerRefused, failed };

    // One click (press and release) at the pointer; `now` is the steady clock in seconds.
    bool post(Direction direction, double now);
    // The same, posted only where `check` accepts the pointer; nothing else moves the pointer
    // between the check and the click.
    Outcome post(Direction direction, double now, const PointerCheck& check);
    // True exactly once for each posted click that a wheel event of `button` reports: the click
    // was posted at most `claimWindowSeconds` before `now`, and the event came from the device
    // that synthetic input uses (a device of 0 is not checked). Any other event is the user's.
    bool claim(int button, int sourceDevice, double now);

    static int button(Direction direction) { return direction == Direction::towardEnd ? 5 : 4; }

    // The one the application installed (a test installs its double); one that posts nothing
    // until then.
    static SyntheticScrollPoster& shared();
    static void setShared(SyntheticScrollPoster* poster);

protected:
    virtual bool postClick(int button) = 0;
    // Checks the pointer and clicks as one step; the plain form leaves a gap between the two.
    virtual Outcome postClickIf(int button, const PointerCheck& check);
    // The input device whose events synthetic clicks arrive as; nullopt when unknown.
    virtual std::optional<int> syntheticDevice() const { return std::nullopt; }

private:
    struct Posted {
        int button;
        double at;
    };
    std::deque<Posted> m_posted;
};
