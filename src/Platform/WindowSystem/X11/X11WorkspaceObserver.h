#pragma once

#include "Platform/WindowSystem/WorkspaceObserver.h"

#include <QByteArray>
#include <memory>

// The workspace is the root window's _NET_CURRENT_DESKTOP, watched on a connection of our own;
// waking is logind's PrepareForSleep(false) on the system bus. Without either it stays silent.
class X11WorkspaceObserver final : public WorkspaceObserver {
    Q_OBJECT
public:
    explicit X11WorkspaceObserver(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~X11WorkspaceObserver() override;

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    void drainEvents();
    struct Private;
    std::unique_ptr<Private> d;
};
