#pragma once

#include "CloudProvider.h"
#include "Services/Networking/URLSessionTaskDelegate.h"

#include <algorithm>

// Turns the body progress of one request into the fraction sent, capped at 1; a transport that does
// not know the total reports nothing.
class CloudUploadProgressDelegate final : public URLSessionTaskDelegate {
public:
    explicit CloudUploadProgressDelegate(CloudProgressHandler progress) : m_progress(std::move(progress)) {}
    void didSendBodyData(qint64, qint64 sent, qint64 expected) override {
        if (expected > 0 && m_progress)
            m_progress(std::min(double(sent) / double(expected), 1.0));
    }

private:
    CloudProgressHandler m_progress;
};
