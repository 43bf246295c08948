/*
 * Turns a transport failure into the text shown to a person. The code picks the sentence, and for
 * redirectRefused the refusal picks it instead, with the detail passed in as the address where the
 * sentence takes one.
 */
#include "URLError.h"

#include "Shared/Localization/Texts/CloudOperation.h"
#include "Shared/Localization/Texts/NetworkError.h"

QString URLError::localizedDescription() const {
    QString text;
    // There is no default label: a code added to the enum without a case here yields an empty
    // text.
    switch (code) {
    case Code::cancelled:
        text = L10n::NetworkError::cancelled();
        break;
    case Code::badURL:
        text = L10n::NetworkError::badURL();
        break;
    case Code::unsupportedURL:
        text = L10n::NetworkError::unsupportedURL();
        break;
    case Code::timedOut:
        text = L10n::NetworkError::timedOut();
        break;
    case Code::cannotFindHost:
        text = L10n::NetworkError::cannotFindHost();
        break;
    case Code::cannotConnectToHost:
        text = L10n::NetworkError::cannotConnectToHost();
        break;
    case Code::networkConnectionLost:
        text = L10n::NetworkError::networkConnectionLost();
        break;
    case Code::secureConnectionFailed:
        text = L10n::NetworkError::secureConnectionFailed();
        break;
    case Code::cannotOpenFile:
        text = L10n::NetworkError::cannotOpenFile();
        break;
    case Code::dataLengthExceedsMaximum:
        text = L10n::NetworkError::dataLengthExceedsMaximum();
        break;
    case Code::redirectRefused:
        // These cases return at once, so the detail goes into the sentence and is not appended
        // below.
        switch (refusal) {
        case Refusal::otherAddress:
            return L10n::CloudOperation::redirectRefused(detail);
        case Refusal::plainHTTP:
            return L10n::CloudOperation::redirectRefusedPlainHTTP(detail);
        case Refusal::droppedBody:
            return L10n::CloudOperation::redirectRefusedDroppedBody();
        case Refusal::movedSession:
            return L10n::CloudOperation::uploadSessionMoved();
        case Refusal::unusableAddress:
            return L10n::CloudOperation::hostedCloudAddressUnusable(detail);
        }
        break;
    case Code::httpTooManyRedirects:
        text = QStringLiteral("Too many HTTP redirects occurred.");
        break;
    case Code::unknown:
        text = L10n::NetworkError::unknown();
        break;
    }
    // The detail is appended for unknown alone, where the general sentence says nothing of the
    // cause; cannotOpenFile, for example, carries a detail that is not shown.
    if (code == Code::unknown && !detail.isEmpty())
        return text + QLatin1Char(' ') + detail;
    return text;
}
