// ScreenCaptureManager: image saving, encoding and verification.
#include "CaptureRowHolds.h"
#include "CaptureRowJournal.h"
#include "ScreenCaptureManager.h"
#include "Services/FileAccess/WebPEncoderService.h"

#include "Platform/Foundation/FileOperations.h"
#include "Platform/Foundation/PngEncoding.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/CGRectMath.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QThread>
#include <QtConcurrentRun>
#include <cmath>
#include <filesystem>

namespace {

const QString kSavingLogger = QStringLiteral("ScreenCaptureManager");
constexpr double kWebPQuality = 0.85;

struct EncodedWrite {
    std::optional<QUrl> url;
    QString failureReason;
    QString keptPath; // a failed save's image, written to the kept-captures folder instead
};

bool sameFolder(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return ca.isEmpty() || cb.isEmpty() ? QDir::cleanPath(a) == QDir::cleanPath(b) : ca == cb;
}

// The encoded image of a save its folder refused, under the same name in `keptFolder`: nothing
// is lost. Empty when that folder refuses it too, or is the one that failed.
QString keepRefusedCapture(const QString& keptFolder, const QUrl& directory, const QString& baseName,
                           const QString& extension, const std::optional<QByteArray>& bytes) {
    if (!bytes || keptFolder.isEmpty() || sameFolder(keptFolder, directory.toLocalFile()))
        return {};
    // Sub-folders of the name template belong to the export folder: the kept copy takes the leaf.
    const QString leaf = QFileInfo(baseName).fileName();
    if (!QDir().mkpath(keptFolder))
        return {};
    const auto kept = CaptureOutputNaming::writeUniqueFileURL(
        QUrl::fromLocalFile(keptFolder), leaf.isEmpty() ? baseName : leaf, extension, *bytes);
    return kept ? kept->toLocalFile() : QString();
}

// Reads back what landed on disk: a file whose bytes are not exactly the encoded ones is no save.
bool verifyFileWritten(const QString& path, int maxAttempts, quint64 delayMs, const QByteArray& expected) {
    const QString name = QFileInfo(path).fileName();
    for (int attempt = 1; attempt <= std::max(1, maxAttempts); ++attempt) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() == expected.size() && file.readAll() == expected) {
            captureSystemLog(DiagnosticLogLevel::debug, kSavingLogger,
                             QStringLiteral("File verified on attempt %1: %2 (%3 bytes)")
                                 .arg(attempt)
                                 .arg(name)
                                 .arg(expected.size()));
            return true;
        }
        if (attempt == maxAttempts) {
            captureSystemLog(
                DiagnosticLogLevel::error, kSavingLogger,
                QStringLiteral("File verification failed after %1 attempts: %2").arg(maxAttempts).arg(name));
            return false;
        }
        QThread::msleep(delayMs);
    }
    return false;
}

std::optional<QByteArray> encodeCapture(const QImage& image, const ImageFormat& format, double density) {
    const int dpm = ScreenCaptureManager::pngPixelsPerMeter(density);
    // Captures take the threaded writer; whatever it does not take goes through Qt.
    if (format.kind() == ImageFormat::Kind::png && PngEncoding::supportsFormat(image.format())) {
        PngEncoding::Options options;
        options.dotsPerMeter = dpm;
        return PngEncoding::encode(image, options);
    }
    QImage toWrite = image;
    toWrite.setDotsPerMeterX(dpm);
    toWrite.setDotsPerMeterY(dpm);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.kind() == ImageFormat::Kind::jpeg ? "jpeg" : "png");
    if (format.kind() == ImageFormat::Kind::jpeg) {
        writer.setQuality(int(std::lround(std::clamp(format.quality(), 0.0, 1.0) * 100)));
        // JPEG has no alpha: flatten onto black as an opaque capture would show.
        if (toWrite.hasAlphaChannel()) {
            QImage flat(toWrite.size(), QImage::Format_RGB32);
            flat.fill(Qt::black);
            QPainter(&flat).drawImage(0, 0, toWrite);
            flat.setDotsPerMeterX(dpm);
            flat.setDotsPerMeterY(dpm);
            toWrite = flat;
        }
    }
    if (!writer.canWrite())
        return std::nullopt;
    if (!writer.write(toWrite))
        return std::nullopt;
    return bytes;
}

} // namespace

double ScreenCaptureManager::imageDensity(std::optional<double> scaleFactor) {
    if (!scaleFactor)
        return 72;
    return 72 * std::max(1.0, *scaleFactor);
}

int ScreenCaptureManager::pngPixelsPerMeter(double density) {
    return int(std::round(density / 0.0254));
}

QCoro::Task<CaptureResult>
ScreenCaptureManager::saveProcessedImage(QImage image, QUrl directory, std::optional<QString> fileName,
                                         ImageFormat format, std::optional<double> scaleFactor,
                                         bool emitCompletion, CaptureContext context) {
    auto save = saveImage(image, directory, fileName, format, scaleFactor, emitCompletion, context);
    CaptureResult result = co_await save;
    co_return result;
}

QCoro::Task<CaptureResult>
ScreenCaptureManager::saveImage(QImage image, QUrl directory, std::optional<QString> fileName,
                                ImageFormat format, std::optional<double> scaleFactor, bool emitCompletion,
                                CaptureContext context, bool owesRow) {
    // Once a quit is certain no new file is started (its row could not follow it in time), but
    // for one the quit itself keeps.
    if (!AppTermination::shared().admitsSaves()) {
        logInfo(DiagnosticLogCategory::capture,
                QStringLiteral("Capture not saved; the application is quitting"));
        co_return CaptureResult::failure(CaptureError::cancelled());
    }
    AppTermination::Hold saving = CaptureRowHolds::forSave();
    // No sandbox here: the folder is reached as it is.
    const QString baseName = CaptureOutputNaming::resolveBaseName(
        fileName && !fileName->isEmpty() ? fileName : std::nullopt, CaptureOutputKind::screenshot,
        QDateTime::currentDateTime(), context, *m_deps.defaults);
    const QString extension = format.fileExtension();
    captureSystemLog(DiagnosticLogLevel::info, kSavingLogger,
                     QStringLiteral("Saving capture to %1/%2.%3")
                         .arg(QFileInfo(directory.toLocalFile()).fileName(), baseName, extension));
    const bool isWebP = extension == QLatin1String("webp");
    const double density = imageDensity(scaleFactor);

    const QString keptFolder = m_deps.keptCapturesFolder;
    // The row is journalled before the file has its name, so a kill between the two leaves it owed.
    CaptureRowJournal* const journal = emitCompletion || owesRow ? m_deps.rowJournal : nullptr;
    const QDateTime takenAt = QDateTime::currentDateTimeUtc();
    QFuture<EncodedWrite> write = QtConcurrent::run([=]() -> EncodedWrite {
        QString journalled;
        const auto journalRow = [&](const QString& path) {
            // A journal that cannot be written costs the row at worst, never the capture.
            (void)journal->owe({{path, CaptureType::screenshot, takenAt}}, journalled);
            journalled = path;
        };
        const auto forgetRow = [&] {
            if (!journalled.isEmpty())
                journal->settle(journalled);
        };
        std::optional<QByteArray> bytes;
        const auto refused = [&](QString reason) {
            return EncodedWrite{std::nullopt, std::move(reason),
                                keepRefusedCapture(keptFolder, directory, baseName, extension, bytes)};
        };
        bytes =
            isWebP ? WebPEncoderService::encode(image, kWebPQuality) : encodeCapture(image, format, density);
        if (!bytes)
            return {std::nullopt,
                    isWebP ? CaptureErrorText::webpEncodingFailed()
                           : CaptureErrorText::couldNotCreateImageDestination(),
                    {}};
        // The base name may hold sub-folders: create the file's parent folder first.
        const QString folder =
            QFileInfo(CaptureOutputNaming::makeUniqueFileURL(directory, baseName, extension).toLocalFile())
                .path();
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(folder.toStdString()), ec);
        if (ec)
            return refused(CaptureErrorText::couldNotCreateDirectory(QString::fromLocal8Bit(ec.message())));
        // The name is taken when the whole file is written: a concurrent save takes the next one, and
        // a crash leaves no empty or partial file under a capture's name.
        const auto written =
            CaptureOutputNaming::writeUniqueFileURL(directory, baseName, extension, *bytes,
                                                    journal ? std::function<void(const QString&)>(journalRow)
                                                            : std::function<void(const QString&)>());
        if (!written) {
            forgetRow();
            return refused(CaptureErrorText::failedToWriteImageToDisk(written.error().message));
        }
        const QString path = written->toLocalFile();
        if (!verifyFileWritten(path, 3, 50, *bytes)) {
            QFile::remove(path);
            forgetRow();
            return refused(CaptureErrorText::fileWriteVerificationFailed(QFileInfo(path).fileName()));
        }
        return {*written, {}, {}};
    });
    const EncodedWrite outcome = co_await write;

    if (!outcome.url) {
        CaptureError::Kept kept{outcome.keptPath, false};
        if (kept.path.isEmpty()) {
            auto copying = m_deps.copyToClipboard(image, scaleFactor.value_or(1));
            kept.onClipboard = co_await copying;
        }
        const CaptureError error = CaptureError::saveFailed(outcome.failureReason).keptAs(kept);
        logErrorMessage(DiagnosticLogCategory::capture,
                        QStringLiteral("Save failed: ") + error.localizedDescription());
        captureSystemLog(DiagnosticLogLevel::error, kSavingLogger,
                         QStringLiteral("Save failed: ") + error.localizedDescription());
        co_return CaptureResult::failure(error);
    }
    // The quit waits for the row while the journal owes it: one record of what is owed.
    if (journal)
        journal->holdQuitFor(outcome.url->toLocalFile(), std::move(saving));
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Capture saved: ") + outcome.url->fileName());
    if (emitCompletion)
        Q_EMIT captureCompleted(*outcome.url);
    co_return CaptureResult::success(*outcome.url);
}
