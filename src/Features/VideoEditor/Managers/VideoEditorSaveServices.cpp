/*
 * Passes the save flows' movie exports and GIF resizes on to the exporter and resizer, awaiting
 * each one and handing its result or error back unchanged.
 */
#include "VideoEditorSaveServices.h"

#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "VideoEditorSaveSheets.h"

VideoEditorSaveSheets& VideoEditorExportingSaveServices::sheets() {
    return VideoEditorSaveSheets::shared();
}

QCoro::Task<std::expected<void, VideoEditorExporter::ExportError>>
VideoEditorExportingSaveServices::exportTrimmed(const VideoEditorState& state, QUrl outputURL,
                                                VideoEditorExporter::ProgressCallback progress,
                                                std::stop_token stop) {
    // The state is read only here, before the first suspension, so edits made while the export
    // runs are not picked up by this coroutine.
    auto exporting =
        VideoEditorExporter::exportTrimmed(state.exportJobForSave(), outputURL, std::move(progress), stop);
    co_return co_await exporting;
}

QCoro::Task<std::expected<void, VideoEditorExporter::ExportError>>
VideoEditorExportingSaveServices::replaceOriginal(const VideoEditorState& state,
                                                  VideoEditorExporter::ProgressCallback progress,
                                                  std::stop_token stop) {
    // No output URL goes in: the job taken from the state is all that tells the exporter which
    // file to replace.
    auto exporting =
        VideoEditorExporter::replaceOriginal(state.exportJobForSave(), std::move(progress), stop);
    co_return co_await exporting;
}

QCoro::Task<std::expected<void, GIFResizeError>>
VideoEditorExportingSaveServices::resizeGIF(QUrl source, QSizeF targetSize, QUrl output,
                                            GIFResizer::ProgressCallback progress) {
    // Unlike the two exports, this takes no stop token, so a stop request does not reach the
    // resizer through this call.
    auto resizing = GIFResizer::resize(source, targetSize, output, std::move(progress));
    co_return co_await resizing;
}
