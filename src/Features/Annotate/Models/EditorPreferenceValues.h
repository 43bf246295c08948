#pragma once

#include <QVariant>
#include <optional>

// A stored value read as a Boolean only when it is one exactly: a Boolean, or the number 0 or 1.
// Anything else counts as absent.
std::optional<bool> exactBool(const QVariant& value);
