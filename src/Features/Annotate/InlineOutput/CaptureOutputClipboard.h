#pragma once

#include <QString>

// Puts a text on the clipboard as plain text and confirms it with the "Copied to clipboard" toast.
namespace CaptureOutputClipboard {

void copy(const QString& text);

} // namespace CaptureOutputClipboard
