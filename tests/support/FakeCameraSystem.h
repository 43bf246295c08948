#pragma once

#include "Platform/Camera/CameraSystem.h"

#include <QColor>
#include <QPainter>
#include <QSet>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Cameras for tests: a list the test sets, streams that paint a moving pattern on a thread of
// their own at 30 frames a second, scripted unplugging and replugging, and a device that one
// stream at a time may hold, as a real one.
class FakeCameraSystem final : public CameraSystem {
public:
    static constexpr QSize frameSize{640, 360};
    // Magenta on the left, cyan on the right, a black bar sweeping across: easy to find in a movie.
    static QImage pattern(int frame) {
        QImage image(frameSize, QImage::Format_RGB32);
        QPainter p(&image);
        p.fillRect(0, 0, frameSize.width() / 2, frameSize.height(), QColor(255, 0, 255));
        p.fillRect(frameSize.width() / 2, 0, frameSize.width() / 2, frameSize.height(), QColor(0, 255, 255));
        p.fillRect((frame * 8) % frameSize.width(), 0, 24, frameSize.height(), Qt::black);
        return image;
    }
    static bool isPatternColour(QRgb c) {
        const bool magenta = qRed(c) > 180 && qBlue(c) > 180 && qGreen(c) < 90;
        const bool cyan = qGreen(c) > 180 && qBlue(c) > 180 && qRed(c) < 90;
        return magenta || cyan;
    }

    std::vector<CameraDevice> list;
    CameraAuthorization access = CameraAuthorization::authorized;
    QHash<QString, CameraError> openErrors; // by unique id
    int opens = 0;                          // successful opens so far
    std::function<void()> onOpen;           // runs inside each successful open

    ~FakeCameraSystem() override = default;

    std::vector<CameraDevice> devices() override { return list; }
    CameraAuthorization authorization() override { return access; }
    std::expected<std::unique_ptr<CameraStream>, CameraError> open(const CameraDevice& device) override {
        if (const auto e = openErrors.constFind(device.uniqueID); e != openErrors.constEnd())
            return std::unexpected(*e);
        if (!isConnected(device.uniqueID))
            return std::unexpected(CameraError{CameraError::Kind::notFound, QStringLiteral("unplugged")});
        if (m_held->contains(device.uniqueID))
            return std::unexpected(CameraError{CameraError::Kind::busy, QStringLiteral("held")});
        ++opens;
        auto stream = std::make_unique<Stream>(device.uniqueID, m_held);
        if (onOpen)
            onOpen();
        return stream;
    }

    // Pictures handed to a sink so far: a stream skips the frames nobody is ready for.
    int framesDelivered() const { return m_held->delivered.load(); }
    // Devices held open now (by streams not yet destroyed).
    int openDevices() const { return int(m_held->size()); }
    bool isConnected(const QString& id) const {
        return std::any_of(list.begin(), list.end(), [&](const CameraDevice& d) { return d.uniqueID == id; });
    }

    // The cable comes out: the device leaves the list, its stream fails as a read would, and the
    // hot-plug notification follows.
    void unplug(const QString& id) {
        std::erase_if(list, [&](const CameraDevice& d) { return d.uniqueID == id; });
        m_held->unplugged.insert(id);
        Q_EMIT deviceDisconnected(id);
    }
    void replug(const CameraDevice& device) {
        m_held->unplugged.remove(device.uniqueID);
        list.push_back(device);
        Q_EMIT deviceConnected(device);
    }

private:
    struct Held {
        std::mutex mutex;
        QSet<QString> ids;
        QSet<QString> unplugged;
        std::atomic<int> delivered{0};
        bool contains(const QString& id) {
            std::lock_guard lock(mutex);
            return ids.contains(id);
        }
        size_t size() {
            std::lock_guard lock(mutex);
            return size_t(ids.size());
        }
        bool isUnplugged(const QString& id) {
            std::lock_guard lock(mutex);
            return unplugged.contains(id);
        }
    };

    class Stream final : public CameraStream {
    public:
        Stream(QString id, std::shared_ptr<Held> held) : m_id(std::move(id)), m_held(std::move(held)) {
            std::lock_guard lock(m_held->mutex);
            m_held->ids.insert(m_id);
        }
        ~Stream() override {
            stop();
            std::lock_guard lock(m_held->mutex);
            m_held->ids.remove(m_id);
        }
        std::expected<void, CameraError> start(CameraFrameSink* sink,
                                               std::function<void(CameraError)> onError) override {
            if (m_thread.joinable())
                return {};
            m_stop = false;
            m_running = true;
            m_thread = std::thread([this, sink, onError = std::move(onError)] {
                for (int frame = 0; !m_stop; ++frame) {
                    if (m_held->isUnplugged(m_id)) {
                        m_running = false;
                        if (onError)
                            onError(CameraError{CameraError::Kind::disconnected, QStringLiteral("ENODEV")});
                        return;
                    }
                    if (sink->wantsFrame()) {
                        sink->deliver(pattern(frame));
                        ++m_held->delivered;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(33));
                }
            });
            return {};
        }
        void stop() override {
            m_stop = true;
            if (m_thread.joinable())
                m_thread.join();
            m_running = false;
        }
        bool isRunning() const override { return m_running; }

    private:
        QString m_id;
        std::shared_ptr<Held> m_held;
        std::thread m_thread;
        std::atomic<bool> m_stop{false};
        std::atomic<bool> m_running{false};
    };

    std::shared_ptr<Held> m_held = std::make_shared<Held>();
};
