#include "URLError.h"

QString URLError::localizedDescription() const {
    QString text;
    switch (code) {
    case Code::cancelled:
        text = QStringLiteral("The operation was cancelled.");
        break;
    case Code::badURL:
        text = QStringLiteral("The URL is not valid.");
        break;
    case Code::unsupportedURL:
        text = QStringLiteral("The URL is not supported.");
        break;
    case Code::timedOut:
        text = QStringLiteral("The request timed out.");
        break;
    case Code::cannotFindHost:
        text = QStringLiteral("A server with the specified hostname could not be found.");
        break;
    case Code::cannotConnectToHost:
        text = QStringLiteral("Could not connect to the server.");
        break;
    case Code::networkConnectionLost:
        text = QStringLiteral("The network connection was lost.");
        break;
    case Code::secureConnectionFailed:
        text = QStringLiteral("A secure connection to the server could not be made.");
        break;
    case Code::cannotOpenFile:
        text = QStringLiteral("The file to send could not be opened.");
        break;
    case Code::dataLengthExceedsMaximum:
        text = QStringLiteral("The answer is larger than allowed.");
        break;
    case Code::redirectRefused:
        return QStringLiteral("The server redirected the request to %1; it was not followed.").arg(detail);
    case Code::httpTooManyRedirects:
        text = QStringLiteral("Too many HTTP redirects occurred.");
        break;
    case Code::unknown:
        text = QStringLiteral("An unknown network error occurred.");
        break;
    }
    if (code == Code::unknown && !detail.isEmpty())
        return text + QLatin1Char(' ') + detail;
    return text;
}
