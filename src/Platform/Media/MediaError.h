#pragma once

#include <QString>

// Why a movie could not be read: the library's own text, for logs and error lines.
struct MediaError {
    QString message;
    int code = 0; // the decoder's error number, 0 when none applies

    QString localizedDescription() const { return message; }
};
