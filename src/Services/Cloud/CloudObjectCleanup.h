#pragma once

#include <QCoroTask>
#include <QString>
#include <expected>

// After an upload made a new object for a capture, its earlier object goes: the deletion runs on
// its own, the upload never waits for it, and a failure is only logged (cloud category, as
// `failureMessage`), keeping the new link.
QCoro::Task<void> deleteReplacedCloudObject(QCoro::Task<std::expected<void, QString>> deleting,
                                            QString failureMessage);
