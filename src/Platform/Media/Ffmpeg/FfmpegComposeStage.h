#pragma once

// The export's compositing step on worker threads: frames go in in output order, are composed
// side by side and leave in the same order, so the compositor's cost overlaps the decoder's and
// the encoder's. A frame may come as the work that makes it, run by the worker that composes it.
// At most a window of frames is in flight; `submit` waits for room.

#include "Platform/Media/MediaError.h"
#include "Platform/Media/MovieExport.h"

#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class FfmpegComposeStage {
public:
    using Compose = std::function<std::optional<MovieComposedFrame>(const MoviePlanarFrame&, double)>;
    using Emit = std::function<std::expected<void, MediaError>(const MoviePlanarFrame&, int64_t micros)>;
    using Prepare = std::function<std::expected<MovieComposedFrame, MediaError>()>;

    FfmpegComposeStage(Compose compose, Emit emit, int workers)
        : m_compose(std::move(compose)), m_emit(std::move(emit)), m_window(2 * std::max(1, workers) + 2) {
        for (int i = 0; i < std::max(1, workers); ++i)
            m_threads.emplace_back([this] { work(); });
    }

    ~FfmpegComposeStage() {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
            if (!m_error)
                m_error = MediaError{QStringLiteral("The export was stopped")};
        }
        m_wake.notify_all();
        for (auto& t : m_threads)
            if (t.joinable())
                t.join();
    }

    std::expected<void, MediaError> submit(MovieComposedFrame source, int64_t micros) {
        return submit(Job{0, std::move(source), micros, {}});
    }
    std::expected<void, MediaError> submit(Prepare prepare, int64_t micros) {
        return submit(Job{0, {}, micros, std::move(prepare)});
    }

    // Waits until every frame has left, then ends the workers.
    std::expected<void, MediaError> finish() {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_error || m_emitted == m_submitted; });
        m_closing = true;
        const std::optional<MediaError> error = m_error;
        lock.unlock();
        m_wake.notify_all();
        for (auto& t : m_threads)
            t.join();
        if (error)
            return std::unexpected(*error);
        return {};
    }

private:
    struct Job {
        int64_t index = 0;
        MovieComposedFrame frame;
        int64_t micros = 0;
        Prepare prepare;
    };

    std::expected<void, MediaError> submit(Job job) {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_error || m_submitted - m_emitted < m_window; });
        if (m_error)
            return std::unexpected(*m_error);
        job.index = m_submitted++;
        m_jobs.push_back(std::move(job));
        lock.unlock();
        m_wake.notify_one();
        return {};
    }

    void work() {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [&] { return m_error || m_closing || !m_jobs.empty(); });
            if (m_error || m_jobs.empty())
                return;
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            std::optional<MediaError> failed;
            if (job.prepare) {
                if (auto prepared = std::exchange(job.prepare, {})())
                    job.frame = std::move(*prepared);
                else
                    failed = prepared.error();
            }
            if (!failed)
                if (auto composed = m_compose(job.frame.frame, double(job.micros) / 1e6))
                    job.frame = std::move(*composed);
            lock.lock();
            if (failed) {
                if (!m_error)
                    m_error = failed;
                m_room.notify_all();
                m_wake.notify_all();
                return;
            }
            m_done.emplace(job.index, std::move(job));
            if (m_emitting)
                continue; // the thread handing frames on takes this one in its turn
            m_emitting = true;
            for (auto next = m_done.find(m_emitted); !m_error && next != m_done.end();
                 next = m_done.find(m_emitted)) {
                Job ready = std::move(next->second);
                m_done.erase(next);
                lock.unlock();
                auto emitted = m_emit(ready.frame.frame, ready.micros);
                ready = Job{};
                lock.lock();
                if (!emitted)
                    m_error = emitted.error();
                else
                    ++m_emitted;
                m_room.notify_one(); // one thread waits for room: the submitter, or `finish`
            }
            m_emitting = false;
            if (m_error)
                m_wake.notify_all();
        }
    }

    Compose m_compose;
    Emit m_emit;
    const int64_t m_window;
    std::mutex m_mutex;
    std::condition_variable m_wake; // workers: a job, or the end
    std::condition_variable m_room; // the submitter and `finish`: a frame has left
    std::deque<Job> m_jobs;
    std::map<int64_t, Job> m_done;
    int64_t m_submitted = 0;
    int64_t m_emitted = 0;
    bool m_emitting = false;
    bool m_closing = false;
    std::optional<MediaError> m_error;
    std::vector<std::thread> m_threads;
};
