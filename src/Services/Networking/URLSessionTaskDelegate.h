#pragma once

#include <QtGlobal>

// Hears how far the body of one exchange has been sent, as the transport reports it.
class URLSessionTaskDelegate {
public:
    virtual ~URLSessionTaskDelegate() = default;
    // `totalBytesExpectedToSend` is 0 or less when the transport does not know the total.
    virtual void didSendBodyData(qint64 bytesSent, qint64 totalBytesSent,
                                 qint64 totalBytesExpectedToSend) = 0;
};
