#include "LocalFileName.h"

#include <QStringDecoder>
#include <algorithm>

namespace LocalFileName {

bool isUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes); // the decoder works only when its text is taken
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

QByteArray bytesOf(const QUrl& url) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

std::optional<QString> fromUrl(const QUrl& url) {
    if (!url.isLocalFile() || !isUtf8(bytesOf(url)))
        return std::nullopt;
    return url.toLocalFile();
}

QString shown(QByteArrayView bytes) {
    // Sequence by sequence: one that does not decode shows its first byte as \xNN and the walk
    // goes on at the next byte.
    QString text;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const QByteArrayView piece = bytes.sliced(i, std::min(length, bytes.size() - i));
        if (lead >= 0x80 && (length == 1 || piece.size() < length || !isUtf8(piece))) {
            text += QStringLiteral("\\x%1").arg(lead, 2, 16, QLatin1Char('0'));
            ++i;
            continue;
        }
        text += QString::fromUtf8(piece);
        i += piece.size();
    }
    return text;
}

} // namespace LocalFileName
