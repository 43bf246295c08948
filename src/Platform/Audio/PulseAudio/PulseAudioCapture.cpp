/*
 * Records and plays sound through PulseAudio's threaded main loop. connection() yields a
 * Connection, a server context with its own loop thread, reused while it is ready and kept alive
 * by the streams and watch tokens made from it. Callers work on streams under the loop's lock;
 * PulseAudio's callbacks run on the loop thread with that lock already held and signal the loop to
 * wake a waiting caller. The lock also guards the sample counters and the watcher lists. It must
 * not be taken on the loop thread, so onChunk, onFailure and removal watchers must not stop a
 * stream or release a token.
 */
#include "PulseAudioCapture.h"

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <pulse/pulseaudio.h>
#include <vector>

namespace {

int64_t monotonicMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int kRate = 48000;
constexpr int kChannels = 2;

} // namespace

// One context on one main-loop thread, shared by the streams made from it.
struct PulseAudioCapture::Connection {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    QString error;

    // The loop's thread is stopped first, so that no callback runs while the context is taken
    // down, and the loop is freed last because the context uses its API. Either pointer may be
    // null after an open() that failed midway. Stopping waits for the thread to end, so the last
    // reference must not be dropped on that thread or with the lock held.
    ~Connection() {
        if (loop)
            pa_threaded_mainloop_stop(loop);
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop)
            pa_threaded_mainloop_free(loop);
    }

    // Holds the loop's lock for a scope. pa_threaded_mainloop_wait() gives it up while asleep and
    // has it again on return, so callbacks can run while a holder waits.
    struct Lock {
        pa_threaded_mainloop* loop;
        explicit Lock(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
    };

    // Runs `op` and waits (the lock held by the caller) until it completes.
    void wait(pa_operation* op) {
        // No operation means that the request could not be made, so no callback would ever wake
        // us.
        if (!op)
            return;
        // The loop has one signal for everything that goes on in it, so a wake-up may be meant for
        // something else and the state is tested again.
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop);
        pa_operation_unref(op);
    }

    // Waits (the lock held by the caller) until `stream` is connected.
    std::expected<void, QString> awaitReady(pa_stream* stream) {
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream);
            if (state == PA_STREAM_READY)
                return {};
            // A stream that failed or was terminated will never become ready; without this test
            // the wait would not end.
            if (!PA_STREAM_IS_GOOD(state))
                return std::unexpected(QString::fromUtf8(pa_strerror(pa_context_errno(context))));
            pa_threaded_mainloop_wait(loop);
        }
    }

    // The stream's queue dropped, and then its timing asked anew.
    void refresh(pa_stream* stream) {
        const auto signal = [](pa_stream*, int, void* l) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0);
        };
        // The flush comes first because timing asked before it would still count the dropped
        // queue. The callback's only work is to wake wait().
        wait(pa_stream_flush(stream, signal, loop));
        wait(pa_stream_update_timing_info(stream, signal, loop));
    }

    // Stops at the first step that fails and leaves what was made so far to the destructor.
    // `error` stays empty where the context has no reason to give; connection() then puts a
    // general text in its place.
    bool open() {
        loop = pa_threaded_mainloop_new();
        if (!loop)
            return false;
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Zelk Rovozizoro");
        if (!context)
            return false;
        pa_context_set_state_callback(
            context,
            [](pa_context*, void* self) {
                pa_threaded_mainloop_signal(static_cast<Connection*>(self)->loop, 0);
            },
            this);
        // With this flag the call does not start a sound server that is not running; it fails
        // instead.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            error = QString::fromUtf8(pa_strerror(pa_context_errno(context)));
            return false;
        }
        if (pa_threaded_mainloop_start(loop) < 0)
            return false;
        // Until the thread was started nothing else could touch the context; from here on the
        // state is read under the lock, and the state callback's signal ends each wait.
        Lock lock(loop);
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) {
                watchRemovals();
                return true;
            }
            if (!PA_CONTEXT_IS_GOOD(state)) {
                error = QString::fromUtf8(pa_strerror(pa_context_errno(context)));
                return false;
            }
            pa_threaded_mainloop_wait(loop);
        }
    }

    struct ServerNames {
        QByteArray defaultSink, defaultSource;
    };
    // Takes the lock itself, so inputDevices() asks before it takes its own. The query lives on
    // this stack frame, which is sound only because wait() returns after the callback has run. If
    // the server gives no answer, both names stay empty.
    ServerNames serverNames() {
        struct Query {
            Connection* connection;
            ServerNames names;
        } query{this, {}};
        Lock lock(loop);
        wait(pa_context_get_server_info(
            context,
            [](pa_context*, const pa_server_info* info, void* data) {
                auto* q = static_cast<Query*>(data);
                if (info) {
                    q->names.defaultSink = info->default_sink_name ? info->default_sink_name : "";
                    q->names.defaultSource = info->default_source_name ? info->default_source_name : "";
                }
                pa_threaded_mainloop_signal(q->connection->loop, 0);
            },
            &query));
        return query.names;
    }

    // Streams told when a source goes away, and the watchers of microphone removals; touched with
    // the loop's lock held.
    std::vector<std::pair<void*, std::function<void(uint32_t)>>> removalWatchers;
    std::vector<std::pair<int, std::function<void(const QString&)>>> inputWatchers;
    // Counts up and is not wound back, so a token's id matches its own watcher and no later one.
    int nextInputWatcher = 0;
    // The names of the sources that are not monitors, by index: a removal tells only the index.
    std::map<uint32_t, QByteArray> inputNames;

    // Called once for each source of a listing and once more with eol set, when there is no info
    // to read. Monitors are left out, so their removal is not told to the input watchers.
    static void rememberSource(pa_context*, const pa_source_info* info, int eol, void* self) {
        if (eol || !info || info->monitor_of_sink != PA_INVALID_INDEX)
            return;
        static_cast<Connection*>(self)->inputNames[info->index] = info->name;
    }

    void watchRemovals() {
        pa_context_set_subscribe_callback(
            context,
            [](pa_context* context, pa_subscription_event_type_t type, uint32_t index, void* data) {
                auto* self = static_cast<Connection*>(data);
                if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SOURCE)
                    return;
                const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
                // The event carries only an index, so the new source's name is asked for now; once
                // the source is gone the server can no longer tell it.
                if (kind == PA_SUBSCRIPTION_EVENT_NEW) {
                    if (pa_operation* op = pa_context_get_source_info_by_index(
                            context, index, &Connection::rememberSource, self))
                        pa_operation_unref(op);
                    return;
                }
                if (kind != PA_SUBSCRIPTION_EVENT_REMOVE)
                    return;
                // A copy is walked, so that the loop stays valid whatever a watcher does to the
                // list.
                const auto streams = self->removalWatchers;
                for (const auto& w : streams)
                    w.second(index);
                const auto name = self->inputNames.find(index);
                if (name == self->inputNames.end())
                    return; // a monitor, or a source we never saw
                const QString id = QString::fromUtf8(name->second);
                // The entry goes with its source, so a repeated event for this index tells nobody
                // twice.
                self->inputNames.erase(name);
                const auto inputs = self->inputWatchers;
                for (const auto& w : inputs)
                    w.second(id);
            },
            this);
        // Subscribing comes before listing: a source that appears between the two is then still
        // told as new. In the reverse order it would be missed, and its removal would go by
        // without a name.
        if (pa_operation* op = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr))
            pa_operation_unref(op);
        if (pa_operation* op = pa_context_get_source_info_list(context, &Connection::rememberSource, this))
            pa_operation_unref(op);
    }
};

namespace {

// A record stream of one source. Chunk times count samples from the first chunk, anchored to the
// monotonic clock at its capture (the arrival less the stream's latency), so they never jitter.
class PulseAudioStream final : public AudioCaptureStream {
public:
    PulseAudioStream(std::shared_ptr<PulseAudioCapture::Connection> connection, QByteArray device)
        : m_connection(std::move(connection)), m_device(std::move(device)) {}
    ~PulseAudioStream() override { stop(); }

    QString deviceID() const override { return QString::fromUtf8(m_device); }

    std::expected<void, QString> start() override {
        auto& c = *m_connection;
        PulseAudioCapture::Connection::Lock lock(c.loop);
        if (m_stream)
            return {};
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, kChannels};
        m_stream = pa_stream_new(c.context, "Recording", &spec, nullptr);
        if (!m_stream)
            return std::unexpected(QString::fromUtf8(pa_strerror(pa_context_errno(c.context))));
        pa_stream_set_read_callback(m_stream, &PulseAudioStream::onRead, this);
        pa_stream_set_state_callback(m_stream, &PulseAudioStream::onState, this);
        // Keyed by `this`, so that stop() can take out exactly this stream's entry. Until the
        // stream is connected m_sourceIndex is PA_INVALID_INDEX, which matches no source.
        c.removalWatchers.emplace_back(this, [this](uint32_t index) {
            if (index == m_sourceIndex)
                failOnce(QStringLiteral("The sound source was removed"));
        });
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        // 10 ms at 48 kHz are 480 frames of 8 bytes each, so 3840 bytes.
        attr.fragsize = uint32_t(pa_usec_to_bytes(10'000, &spec)); // 10 ms chunks
        // PA_STREAM_DONT_MOVE ties the stream to its source: the server may not carry it over to
        // another one, so m_sourceIndex and deviceID() stay true for the whole recording.
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                             PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_DONT_MOVE);
        // A null name lets the server choose its default source.
        if (pa_stream_connect_record(m_stream, m_device.isEmpty() ? nullptr : m_device.constData(), &attr,
                                     flags) < 0)
            return std::unexpected(QString::fromUtf8(pa_strerror(pa_context_errno(c.context))));
        if (auto ready = c.awaitReady(m_stream); !ready)
            return ready;
        // Timing known before the first chunk, so that it is anchored with its real latency; what
        // the server held from before the start is not ours.
        c.refresh(m_stream);
        // The server settles the device while connecting, so its index and name can be read only
        // now. The name replaces the requested one, which may have been empty.
        m_sourceIndex = pa_stream_get_device_index(m_stream);
        if (const char* name = pa_stream_get_device_name(m_stream))
            m_device = name;
        // Set last: until then onRead() hands out no chunk and failOnce() stays silent, so a
        // failure during the start is told by the returned error alone.
        m_running = true;
        return {};
    }

    // Having the lock means that no callback is in progress, and with the callbacks cleared none
    // follows; this is how no chunk comes after the return. They are cleared before the disconnect
    // because PulseAudio may hold the stream a little longer than this object lives. A second
    // call, such as the destructor's, finds m_stream null and does nothing more.
    void stop() override {
        auto& c = *m_connection;
        PulseAudioCapture::Connection::Lock lock(c.loop);
        m_running = false;
        if (!m_stream)
            return;
        std::erase_if(c.removalWatchers, [this](const auto& w) { return w.first == this; });
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }

private:
    static void onState(pa_stream* s, void* self) {
        auto* stream = static_cast<PulseAudioStream*>(self);
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            stream->failOnce(QStringLiteral("The sound source went away"));
        // Wakes awaitReady(), which start() waits in; every change is signalled, not only
        // failures.
        pa_threaded_mainloop_signal(stream->m_connection->loop, 0);
    }

    void failOnce(const QString& why) {
        // A removed source can be noticed both by the subscription and by the stream's own state;
        // the exchange lets only the first of them through.
        if (!m_running || m_failed.exchange(true))
            return;
        if (onFailure)
            onFailure(why);
    }

    static void onRead(pa_stream* s, size_t, void* self) {
        auto* stream = static_cast<PulseAudioStream*>(self);
        const void* data = nullptr;
        size_t bytes = 0;
        size_t readable = 0;
        // Takes all that is waiting, fragment by fragment. size_t(-1) is PulseAudio's error value
        // and must not be taken for a huge amount.
        while ((readable = pa_stream_readable_size(s)) > 0 && readable != size_t(-1)) {
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0)
                return;
            const size_t frames = bytes / (sizeof(float) * kChannels);
            if (stream->m_firstTime < 0) {
                pa_usec_t latency = 0;
                int negative = 0;
                // Without a usable latency the anchor rests on the arrival time and the waiting
                // samples alone.
                if (pa_stream_get_latency(s, &latency, &negative) < 0 || negative)
                    latency = 0;
                // The last sample readable now was captured the stream's own buffering ago; the
                // source's latency beyond that (a null sink reports seconds of it) is not when it
                // was heard. Everything readable came before it: a first read that comes late, on a
                // loaded machine, finds more than this chunk waiting, and a start counted from this
                // chunk alone would put the whole recording's sound that much after its pictures.
                const int64_t buffered = std::min<int64_t>(int64_t(latency), 50'000);
                const int64_t waiting = int64_t(readable / (sizeof(float) * kChannels));
                // For example, at 10,000,000 µs with a reported latency of 2 s, capped to 50,000
                // µs, and 7680 bytes waiting, which are 960 frames or 20,000 µs, the first sample
                // is placed at 9,930,000 µs.
                stream->m_firstTime = monotonicMicros() - buffered - waiting * 1'000'000 / kRate;
            }
            // Worked out from the total count each time, so rounding does not add up: with 480
            // frames before it, a chunk lies 480 * 1,000,000 / 48,000 = 10,000 µs after the first.
            const int64_t time = stream->m_firstTime + stream->m_samples * 1'000'000 / kRate;
            stream->m_samples += int64_t(frames);
            // Null data with a size is a gap in the stream. It is not handed out, but its frames
            // were counted above, so the chunks after it keep their right times.
            if (data && stream->m_running && stream->onChunk) {
                AudioCaptureChunk chunk;
                // The span points into PulseAudio's own buffer and is valid only until the drop
                // below; a receiver that needs the samples later must copy them.
                chunk.samples = std::span<const float>(static_cast<const float*>(data), frames * kChannels);
                chunk.timeMicros = time;
                stream->onChunk(chunk);
            }
            // Also needed for gaps and for chunks nobody received: without the drop the next peek
            // would return the same fragment.
            pa_stream_drop(s);
        }
    }

    std::shared_ptr<PulseAudioCapture::Connection> m_connection;
    QByteArray m_device;
    pa_stream* m_stream = nullptr;
    uint32_t m_sourceIndex = PA_INVALID_INDEX;
    // Negative until the first fragment sets the anchor.
    int64_t m_firstTime = -1;
    int64_t m_samples = 0;
    bool m_running = false;
    std::atomic<bool> m_failed{false};
};

// A playback stream to the default sink. Its clock is the frames written since the last reset
// less the stream's latency (what is queued in the server and the sink), so it stands while the
// output is corked or starved.
class PulseAudioPlayback final : public AudioPlaybackStream {
public:
    explicit PulseAudioPlayback(std::shared_ptr<PulseAudioCapture::Connection> connection)
        : m_connection(std::move(connection)) {}
    // Also cleans up after a start() that failed, with or without a stream made. The callback is
    // cleared first, as the disconnect changes the state once more.
    ~PulseAudioPlayback() override {
        auto& c = *m_connection;
        PulseAudioCapture::Connection::Lock lock(c.loop);
        if (!m_stream)
            return;
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }

    std::expected<void, QString> start() {
        auto& c = *m_connection;
        PulseAudioCapture::Connection::Lock lock(c.loop);
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, kChannels};
        m_stream = pa_stream_new(c.context, "Movie preview", &spec, nullptr);
        if (!m_stream)
            return std::unexpected(QString::fromUtf8(pa_strerror(pa_context_errno(c.context))));
        pa_stream_set_state_callback(
            m_stream,
            [](pa_stream*, void* loop) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
            },
            c.loop);
        // A short buffer keeps seeks and pauses prompt; playing starts once 20 ms are queued.
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        // 150 ms are 7200 frames or 57,600 bytes, and the 20 ms below are 960 frames or 7680
        // bytes. The fields set to uint32_t(-1) are left to the server.
        attr.tlength = uint32_t(pa_usec_to_bytes(150'000, &spec));
        attr.prebuf = uint32_t(pa_usec_to_bytes(20'000, &spec));
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(-1);
        // The stream starts corked, so samples can be queued at once but nothing is heard before
        // setPaused(false).
        const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                             PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
        if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
            return std::unexpected(QString::fromUtf8(pa_strerror(pa_context_errno(c.context))));
        return c.awaitReady(m_stream);
    }

    size_t write(std::span<const float> samples) override {
        PulseAudioCapture::Connection::Lock lock(m_connection->loop);
        const size_t writable = pa_stream_writable_size(m_stream);
        if (writable == size_t(-1))
            return 0;
        // Both limits are turned into whole frames: 1000 samples are 500 frames, but with 2000
        // bytes writable only 250 are taken. A single sample left over at the end is not written.
        const size_t frames = std::min(samples.size() / kChannels, writable / kFrameBytes);
        // With no free callback given, PulseAudio copies the samples, so the caller may reuse its
        // buffer on return. A result of 0 stands for a full queue as well as for an error.
        if (frames == 0 ||
            pa_stream_write(m_stream, samples.data(), frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return 0;
        // Only frames that PulseAudio accepted are counted; playedSeconds() would otherwise run
        // ahead of the sound.
        m_written += int64_t(frames);
        return frames;
    }

    void setPaused(bool paused) override {
        auto& c = *m_connection;
        PulseAudioCapture::Connection::Lock lock(c.loop);
        // The request is sent without waiting for the server to carry it out; the unref gives up
        // only our handle on it.
        if (pa_operation* op = pa_stream_cork(m_stream, paused ? 1 : 0, nullptr, nullptr))
            pa_operation_unref(op);
    }

    void reset() override {
        auto& c = *m_connection;
        PulseAudioCapture::Connection::Lock lock(c.loop);
        // Until the server has dropped the queue, the latency it reports is the old one.
        c.refresh(m_stream);
        m_written = 0;
    }

    double playedSeconds() override {
        PulseAudioCapture::Connection::Lock lock(m_connection->loop);
        const double written = double(m_written) / kRate;
        pa_usec_t latency = 0;
        int negative = 0;
        // No timing has arrived from the server yet, so nothing is known to have been heard.
        if (pa_stream_get_latency(m_stream, &latency, &negative) < 0)
            return 0;
        const double queued = negative ? -double(latency) / 1e6 : double(latency) / 1e6;
        // With 48,000 frames written and 150,000 µs of latency the clock reads 1.0 - 0.15 = 0.85
        // s. The clamp keeps it at 0 while the latency exceeds what was written, and at the
        // written time when the latency is negative.
        return std::clamp(written - queued, 0.0, written);
    }

private:
    static constexpr size_t kFrameBytes = sizeof(float) * kChannels;
    std::shared_ptr<PulseAudioCapture::Connection> m_connection;
    pa_stream* m_stream = nullptr;
    int64_t m_written = 0; // frames since the last reset; touched with the loop's lock held
};

} // namespace

PulseAudioCapture::PulseAudioCapture() = default;
PulseAudioCapture::~PulseAudioCapture() = default;

// A context that is no longer ready is replaced by a new connection, while streams made from the
// old one keep that alive through their own reference. The member is set only after open() has
// succeeded, so a failed attempt is simply tried again by the next request. The call blocks until
// the server has accepted or refused.
std::expected<std::shared_ptr<PulseAudioCapture::Connection>, QString> PulseAudioCapture::connection() {
    if (m_connection && pa_context_get_state(m_connection->context) == PA_CONTEXT_READY)
        return m_connection;
    auto connection = std::make_shared<Connection>();
    if (!connection->open())
        return std::unexpected(connection->error.isEmpty() ? QStringLiteral("No sound server")
                                                           : connection->error);
    m_connection = connection;
    return connection;
}

std::expected<std::unique_ptr<AudioCaptureStream>, QString> PulseAudioCapture::systemAudioStream() {
    auto c = connection();
    if (!c)
        return std::unexpected(c.error());
    const auto names = (*c)->serverNames();
    if (names.defaultSink.isEmpty())
        return std::unexpected(QStringLiteral("The sound server has no output"));
    // PulseAudio names the source that carries a sink's output after the sink, so "speakers" is
    // recorded from "speakers.monitor". The sink is chosen here, and a later change of the default
    // does not move the stream. The caller still has to start it.
    return std::make_unique<PulseAudioStream>(*c, names.defaultSink + ".monitor");
}

std::expected<std::unique_ptr<AudioCaptureStream>, QString>
PulseAudioCapture::microphoneStream(const std::optional<QString>& deviceID) {
    auto c = connection();
    if (!c)
        return std::unexpected(c.error());
    QByteArray device = deviceID ? deviceID->toUtf8() : QByteArray();
    // An empty id counts as none. If the server names no default either, the empty name reaches
    // start(), which leaves the choice to the server.
    if (device.isEmpty())
        device = (*c)->serverNames().defaultSource;
    return std::make_unique<PulseAudioStream>(*c, device);
}

// Finding out means connecting, so a server that answers leaves a connection ready for the next
// request.
std::optional<QString> PulseAudioCapture::serverProblem() {
    auto c = connection();
    return c ? std::nullopt : std::optional<QString>(c.error());
}

std::vector<AudioInputDevice> PulseAudioCapture::inputDevices() {
    auto c = connection();
    if (!c)
        return {};
    Connection& connection = **c;
    const QByteArray defaultSource = connection.serverNames().defaultSource;
    struct Listing {
        Connection* connection;
        std::vector<AudioInputDevice> devices;
    } listing{&connection, {}};
    Connection::Lock lock(connection.loop);
    connection.wait(pa_context_get_source_info_list(
        connection.context,
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
            auto* l = static_cast<Listing*>(data);
            // Reached at the end of the list and also on an error; either way wait() must be
            // woken, and what was collected so far is returned.
            if (eol || !info) {
                pa_threaded_mainloop_signal(l->connection->loop, 0);
                return;
            }
            if (info->monitor_of_sink != PA_INVALID_INDEX)
                return; // what an output plays is not a microphone
            l->devices.push_back({QString::fromUtf8(info->name),
                                  QString::fromUtf8(info->description ? info->description : info->name),
                                  false});
        },
        &listing));
    // Ids are compared as the server's bytes. If the default's name is unknown, no device is
    // marked.
    for (AudioInputDevice& d : listing.devices)
        d.isDefault = d.id.toUtf8() == defaultSource;
    return listing.devices;
}

AudioCapture::WatchToken
PulseAudioCapture::watchInputRemovals(std::function<void(const QString&)> onRemoved) {
    auto c = connection();
    if (!c)
        return nullptr;
    std::shared_ptr<Connection> connection = *c;
    Connection::Lock lock(connection->loop);
    const int id = connection->nextInputWatcher++;
    connection->inputWatchers.emplace_back(id, std::move(onRemoved));
    // The token owns the watcher's id, and its deleter holds the connection, so the loop outlives
    // it. The deleter takes the lock, so once the token is released onRemoved is neither running
    // nor called again.
    return std::shared_ptr<int>(new int(id), [connection](int* token) {
        Connection::Lock held(connection->loop);
        std::erase_if(connection->inputWatchers, [token](const auto& w) { return w.first == *token; });
        delete token;
    });
}

std::expected<std::unique_ptr<AudioPlaybackStream>, QString> PulseAudioCapture::playbackStream() {
    auto c = connection();
    if (!c)
        return std::unexpected(c.error());
    // Unlike the capture streams, this one is connected before it is handed out; when that fails,
    // the unique_ptr's destructor releases the half-made stream.
    auto stream = std::make_unique<PulseAudioPlayback>(*c);
    if (auto started = stream->start(); !started)
        return std::unexpected(started.error());
    return stream;
}
