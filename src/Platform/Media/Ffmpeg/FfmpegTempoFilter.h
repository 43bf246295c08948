#pragma once

// Stereo float sound at 48 kHz played faster or slower with its pitch kept: libavfilter's
// rubberband where it is built in, else two atempo in a row (each reaches 0.5…2, together
// 0.25…8). Shared by the player (whose rate changes by filter command) and the export (a fresh
// stage per span). Includes FFmpeg headers: only this folder's .cpp files include it.

#include "FfmpegSupport.h"

#include <QByteArray>
#include <cmath>
#include <vector>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

class FfmpegTempoFilter {
public:
    static constexpr int kRate = 48000;

    explicit operator bool() const { return bool(m_graph); }
    bool isRubberband() const { return m_rubberband; }

    bool build(double rate) {
        reset();
        m_graph.reset(avfilter_graph_alloc());
        if (!m_graph)
            return false;
        m_graph->nb_threads = 1;
        const char* sourceArgs = "time_base=1/48000:sample_rate=48000:sample_fmt=flt:channel_layout=stereo";
        if (avfilter_graph_create_filter(&m_source, avfilter_get_by_name("abuffer"), "in", sourceArgs,
                                         nullptr, m_graph.get()) < 0 ||
            avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                         nullptr, m_graph.get()) < 0)
            return fail();
        const AVSampleFormat formats[] = {AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_NONE};
        const int rates[] = {kRate, -1};
        av_opt_set_int_list(m_sink, "sample_fmts", formats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
        av_opt_set_int_list(m_sink, "sample_rates", rates, -1, AV_OPT_SEARCH_CHILDREN);
        av_opt_set(m_sink, "ch_layouts", "stereo", AV_OPT_SEARCH_CHILDREN);
        std::vector<AVFilterContext*> chain{m_source};
        AVFilterContext* tempo = nullptr;
        if (const AVFilter* rubberband = avfilter_get_by_name("rubberband");
            rubberband &&
            avfilter_graph_create_filter(&tempo, rubberband, "tempo0",
                                         QByteArray("tempo=" + QByteArray::number(rate)).constData(), nullptr,
                                         m_graph.get()) >= 0) {
            m_rubberband = true;
            chain.push_back(tempo);
        } else {
            const QByteArray args = "tempo=" + QByteArray::number(std::sqrt(rate));
            for (const char* name : {"tempo0", "tempo1"}) {
                if (avfilter_graph_create_filter(&tempo, avfilter_get_by_name("atempo"), name,
                                                 args.constData(), nullptr, m_graph.get()) < 0)
                    return fail();
                chain.push_back(tempo);
            }
        }
        chain.push_back(m_sink);
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            if (avfilter_link(chain[i], 0, chain[i + 1], 0) < 0)
                return fail();
        if (avfilter_graph_config(m_graph.get(), nullptr) < 0)
            return fail();
        return true;
    }

    void setRate(double rate) {
        if (!m_graph)
            return;
        if (m_rubberband) {
            avfilter_graph_send_command(m_graph.get(), "tempo0", "tempo",
                                        QByteArray::number(rate).constData(), nullptr, 0, 0);
        } else {
            const QByteArray half = QByteArray::number(std::sqrt(rate));
            avfilter_graph_send_command(m_graph.get(), "tempo0", "tempo", half.constData(), nullptr, 0, 0);
            avfilter_graph_send_command(m_graph.get(), "tempo1", "tempo", half.constData(), nullptr, 0, 0);
        }
    }

    // Takes the frame's samples (it stays the caller's); nullptr ends the input.
    bool push(AVFrame* frame) { return m_graph && av_buffersrc_add_frame(m_source, frame) >= 0; }

    // Interleaved frames as a fresh stereo float frame for `push`.
    static std::unique_ptr<AVFrame, FfmpegSupport::FrameCloser> makeFrame(int64_t count, int64_t pts) {
        std::unique_ptr<AVFrame, FfmpegSupport::FrameCloser> frame(av_frame_alloc());
        if (!frame)
            return frame;
        frame->format = AV_SAMPLE_FMT_FLT;
        frame->sample_rate = kRate;
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&frame->ch_layout, &stereo);
        frame->nb_samples = int(count);
        frame->pts = pts;
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            frame.reset();
        return frame;
    }

    // One frame of what the stage has made into `frame`: 0, AVERROR(EAGAIN) when it needs more
    // input, AVERROR_EOF once the ended input is all out, another error otherwise.
    int pull(AVFrame* frame) { return m_graph ? av_buffersink_get_frame(m_sink, frame) : AVERROR_EOF; }

    void reset() {
        m_graph.reset();
        m_source = m_sink = nullptr;
        m_rubberband = false;
    }

private:
    bool fail() {
        reset();
        return false;
    }

    std::unique_ptr<AVFilterGraph, FfmpegSupport::GraphCloser> m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    bool m_rubberband = false;
};
