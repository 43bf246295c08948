#pragma once

#include "SessionManagerClient.h"

#include <memory>

// SessionManagerClient over XSMP (libSM, libICE). The library's own error handlers would end the
// process on a broken connection; ours close that connection and report it.
class XsmpSessionManagerClient final : public SessionManagerClient {
    Q_OBJECT
public:
    explicit XsmpSessionManagerClient(QObject* parent = nullptr);
    ~XsmpSessionManagerClient() override;

    void connectTo(const QString& address, const QString& previousId,
                   std::chrono::milliseconds bound) override;
    bool isConnected() const override;
    QString clientId() const override;
    void setRestartCommand(const QStringList& command) override;
    void requestInteraction() override;
    void interactionDone(bool cancelShutdown) override;
    void saveDone(bool success) override;

private:
    class Impl;
    std::unique_ptr<Impl> m;
};
