#include "AtspiAccessibility.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <atspi/atspi.h>

#include <QRect>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace {

constexpr int callTimeoutMs = 3000;
constexpr int maximumDescent = 64;
constexpr qint64 trustCacheMs = 1000;

const QString statusService = QStringLiteral("org.a11y.Bus");
const QString statusPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");

struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder() {
        if (error)
            g_error_free(error);
    }
    GError** out() { return &error; }
    bool failed() const { return error != nullptr; }
};

// Owns one reference of a GObject.
template <typename T> struct Ref {
    T* object = nullptr;
    Ref() = default;
    explicit Ref(T* adopted) : object(adopted) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        std::swap(object, other.object);
        return *this;
    }
    ~Ref() {
        if (object)
            g_object_unref(object);
    }
    T* get() const { return object; }
    T* release() { return std::exchange(object, nullptr); }
    explicit operator bool() const { return object != nullptr; }
};

std::optional<QRect> extents(AtspiAccessible* accessible) {
    Ref<AtspiComponent> component(atspi_accessible_get_component_iface(accessible));
    if (!component)
        return std::nullopt;
    GErrorHolder error;
    AtspiRect* rect = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error.out());
    if (error.failed() || !rect) {
        g_free(rect);
        return std::nullopt;
    }
    const QRect result(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    return result;
}

std::optional<QString> roleName(AtspiAccessible* accessible) {
    GErrorHolder error;
    const AtspiRole role = atspi_accessible_get_role(accessible, error.out());
    if (error.failed())
        return std::nullopt;
    gchar* name = atspi_role_get_name(role);
    if (!name)
        return std::nullopt;
    QString result = QString::fromUtf8(name);
    g_free(name);
    return result;
}

bool hasStates(AtspiAccessible* accessible, std::initializer_list<AtspiStateType> states) {
    Ref<AtspiStateSet> set(atspi_accessible_get_state_set(accessible));
    if (!set)
        return false;
    for (AtspiStateType state : states)
        if (!atspi_state_set_contains(set.get(), state))
            return false;
    return true;
}

} // namespace

// One thread with its own GLib main context on which every libatspi call runs. libatspi keeps
// process-wide state, so there is one for the process, started on first use and never ended.
class AtspiThread {
public:
    AtspiThread() {
        std::promise<bool> ready;
        auto readyFuture = ready.get_future();
        std::thread([this, &ready] { run(ready); }).detach();
        m_available = readyFuture.get();
    }

    bool available() const { return m_available; }
    bool isCurrent() const { return std::this_thread::get_id() == m_id; }

    void post(std::function<void()> job) {
        auto* heapJob = new std::function<void()>(std::move(job));
        g_main_context_invoke_full(
            m_context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            heapJob, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    // Runs `job` on the thread and waits for it; nothing when it did not finish in time.
    template <typename R> std::optional<R> call(std::function<R()> job) {
        if (isCurrent())
            return job();
        auto promise = std::make_shared<std::promise<R>>();
        auto future = promise->get_future();
        post([promise, job = std::move(job)] { promise->set_value(job()); });
        if (future.wait_for(std::chrono::milliseconds(callTimeoutMs)) != std::future_status::ready)
            return std::nullopt;
        return future.get();
    }

private:
    void run(std::promise<bool>& ready) {
        m_id = std::this_thread::get_id();
        m_context = g_main_context_new();
        g_main_context_push_thread_default(m_context);
        GMainLoop* loop = g_main_loop_new(m_context, FALSE);
        // atspi_init answers 0 on the first successful start; it reaches the bus through
        // AT_SPI_BUS_ADDRESS, the root window's AT_SPI_BUS property or org.a11y.Bus.
        const int initResult = atspi_init();
        const bool available = initResult <= 1 && atspi_get_a11y_bus() != nullptr;
        if (available)
            atspi_set_main_context(m_context);
        ready.set_value(available);
        g_main_loop_run(loop);
    }

    std::thread::id m_id;
    GMainContext* m_context = nullptr;
    bool m_available = false;
};

namespace {

// An element and the top-level window that holds it (null for an application or the desktop).
// Both references are given back on the libatspi thread.
class AtspiElement : public AccessibleElement {
public:
    AtspiElement(std::shared_ptr<AtspiThread> thread, AtspiAccessible* adopted, AtspiAccessible* window)
        : m_thread(std::move(thread)), m_accessible(adopted),
          m_window(window ? static_cast<AtspiAccessible*>(g_object_ref(window)) : nullptr) {}

    ~AtspiElement() override {
        AtspiAccessible* accessible = m_accessible;
        AtspiAccessible* window = m_window;
        m_thread->post([accessible, window] {
            g_object_unref(accessible);
            if (window)
                g_object_unref(window);
        });
    }

    // The jobs take the pointers, not `this`: a job that outlives its wait still runs before the
    // destructor's release job, which is queued behind it.
    AccessibleElementDescription describe() override {
        return m_thread
            ->call<AccessibleElementDescription>([accessible = m_accessible, window = m_window] {
                AccessibleElementDescription d;
                d.role = roleName(accessible);
                if (const auto frame = extents(accessible)) {
                    d.position = QPointF(frame->topLeft());
                    d.size = QSizeF(frame->size());
                }
                if (window)
                    if (const auto frame = extents(window))
                        d.windowSize = QSizeF(frame->size());
                return d;
            })
            .value_or(AccessibleElementDescription{});
    }

    std::shared_ptr<AccessibleElement> parent() override {
        auto thread = m_thread;
        return m_thread
            ->call<std::shared_ptr<AccessibleElement>>([accessible = m_accessible, window = m_window,
                                                        thread]() -> std::shared_ptr<AccessibleElement> {
                GErrorHolder error;
                AtspiAccessible* parent = atspi_accessible_get_parent(accessible, error.out());
                if (error.failed() || !parent) {
                    if (parent)
                        g_object_unref(parent);
                    return nullptr;
                }
                // Above the window lies the application, which no window holds.
                return std::make_shared<AtspiElement>(thread, parent,
                                                      accessible == window ? nullptr : window);
            })
            .value_or(nullptr);
    }

private:
    std::shared_ptr<AtspiThread> m_thread;
    AtspiAccessible* m_accessible;
    AtspiAccessible* m_window;
};

struct HitResult {
    Ref<AtspiAccessible> element;
    Ref<AtspiAccessible> window;
    AccessibilityError error = AccessibilityError::noValue;
};

// The showing window of the applications (all, or the one with `processID`) under the point;
// the active one first, as AT-SPI knows no stacking order.
HitResult hitTest(QPoint point, std::optional<qint32> processID) {
    HitResult result;
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) {
        result.error = AccessibilityError::failure;
        return result;
    }
    Ref<AtspiAccessible> found;
    bool foundActive = false;
    GErrorHolder countError;
    const int applications = atspi_accessible_get_child_count(desktop.get(), countError.out());
    for (int i = 0; i < applications && !foundActive; ++i) {
        GErrorHolder error;
        Ref<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, error.out()));
        if (!app)
            continue;
        // Trees change while we look; cached children would name windows that are gone.
        atspi_accessible_set_cache_mask(app.get(), ATSPI_CACHE_NONE);
        if (processID) {
            GErrorHolder pidError;
            const guint pid = atspi_accessible_get_process_id(app.get(), pidError.out());
            if (pidError.failed() || qint32(pid) != *processID)
                continue;
        }
        GErrorHolder windowsError;
        const int windows = atspi_accessible_get_child_count(app.get(), windowsError.out());
        for (int w = 0; w < windows; ++w) {
            GErrorHolder childError;
            Ref<AtspiAccessible> window(atspi_accessible_get_child_at_index(app.get(), w, childError.out()));
            if (!window || !hasStates(window.get(), {ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE}))
                continue;
            const auto frame = extents(window.get());
            if (!frame || !frame->contains(point))
                continue;
            const bool active = hasStates(window.get(), {ATSPI_STATE_ACTIVE});
            if (!found || (active && !foundActive)) {
                found = std::move(window);
                foundActive = active;
                if (active)
                    break;
            }
        }
    }
    if (!found)
        return result;

    Ref<AtspiAccessible> current(static_cast<AtspiAccessible*>(g_object_ref(found.get())));
    for (int depth = 0; depth < maximumDescent; ++depth) {
        Ref<AtspiComponent> component(atspi_accessible_get_component_iface(current.get()));
        if (!component)
            break;
        GErrorHolder error;
        Ref<AtspiAccessible> child(atspi_component_get_accessible_at_point(
            component.get(), point.x(), point.y(), ATSPI_COORD_TYPE_SCREEN, error.out()));
        if (error.failed() || !child || child.get() == current.get())
            break;
        current = std::move(child);
    }
    result.element = std::move(current);
    result.window = std::move(found);
    return result;
}

} // namespace

AtspiAccessibility::AtspiAccessibility() = default;
AtspiAccessibility::~AtspiAccessibility() = default;

std::shared_ptr<AtspiThread> AtspiAccessibility::thread() {
    // Leaked on purpose: jobs may still run while static objects are destroyed at exit.
    static auto* const process = new std::shared_ptr<AtspiThread>(std::make_shared<AtspiThread>());
    return *process;
}

bool AtspiAccessibility::isTrusted() {
    {
        QMutexLocker lock(&m_mutex);
        if (m_trusted && m_trustedAge.isValid() && m_trustedAge.elapsed() < trustCacheMs)
            return *m_trusted;
    }
    bool trusted = thread()->available();
    if (trusted) {
        auto message = QDBusMessage::createMethodCall(statusService, statusPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
        message << statusInterface << QStringLiteral("IsEnabled");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 500);
        trusted = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                  qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
    }
    QMutexLocker lock(&m_mutex);
    m_trusted = trusted;
    m_trustedAge.start();
    return trusted;
}

void AtspiAccessibility::requestTrust() {
    auto message = QDBusMessage::createMethodCall(
        statusService, statusPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    message << statusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    QDBusConnection::sessionBus().call(message, QDBus::NoBlock);
    QMutexLocker lock(&m_mutex);
    m_trusted.reset();
}

std::expected<std::shared_ptr<AccessibleElement>, AccessibilityError>
AtspiAccessibility::elementAtPosition(QPointF rootPoint, std::optional<qint32> processID) {
    auto worker = thread();
    if (!worker->available())
        return std::unexpected(AccessibilityError::apiDisabled);
    using Outcome = std::expected<std::shared_ptr<AccessibleElement>, AccessibilityError>;
    const QPoint point = rootPoint.toPoint();
    const auto outcome = worker->call<Outcome>([worker, point, processID]() -> Outcome {
        HitResult hit = hitTest(point, processID);
        if (!hit.element)
            return std::unexpected(hit.error);
        return std::make_shared<AtspiElement>(worker, hit.element.release(), hit.window.get());
    });
    if (!outcome)
        return std::unexpected(AccessibilityError::cannotComplete);
    return *outcome;
}
