/*
 * Declares an input grab over X11 whose state sits behind Impl; since Impl is incomplete here, the
 * destructor must be defined where Impl is complete.
 */
#pragma once

#include "Platform/Input/CaptureInputGrab.h"

#include <memory>

class X11CaptureInputGrab : public CaptureInputGrab {
    Q_OBJECT
public:
    explicit X11CaptureInputGrab(QObject* parent = nullptr);
    ~X11CaptureInputGrab() override;

    bool isAvailable() override;
    StartResult start(const std::vector<std::uint32_t>& keyCodes,
                      std::vector<std::uint32_t>& refusedKeys) override;
    void stop() override;
    bool regrab() override;

private:
    void readEvents();
    struct Impl;
    std::unique_ptr<Impl> d;
};
