#include "Export/sessions/FFMpegWrapper.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <iostream>

namespace {

// The program's codec identifiers and the library's codecs they stand for.
struct CodecEntry {
    int id;
    AVCodecID codec;
    const char* name;
    const char* extension;
};

const CodecEntry kCodecTable[] = {
    {FFMpegWrapper::kVP8, AV_CODEC_ID_VP8, "VP8", "webm"},
    {FFMpegWrapper::kX264, AV_CODEC_ID_H264, "x264", "mkv"},
    {FFMpegWrapper::kFFV1, AV_CODEC_ID_FFV1, "FFV1", "mkv"},
};

const CodecEntry* FindCodec(int id)
{
    for (const CodecEntry& e : kCodecTable)
        if (e.id == id)
            return &e;
    return nullptr;
}

std::string ErrorText(int result)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(result, text, sizeof text);
    return text;
}

}  // namespace

// ---- VideoPicture

VideoPicture::~VideoPicture() { Free(); }

void VideoPicture::Free()
{
    av_frame_free(&frame);
    buffer.clear();
}

bool VideoPicture::Allocate(int pixelFormat, int width, int height)
{
    Free();
    const AVPixelFormat format = AVPixelFormat(pixelFormat);
    const int size = av_image_get_buffer_size(format, width, height, 1);
    if (size <= 0)
        return false;
    buffer.resize(size_t(size));
    frame = av_frame_alloc();
    if (!frame)
        return false;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    const int result = av_image_fill_arrays(frame->data, frame->linesize, buffer.data(), format, width, height, 1);
    std::cout << "Fill picture: " << result << std::endl;
    return result >= 0;
}

// ---- FFMpegWrapper

FFMpegWrapper::FFMpegWrapper()
{
    // The library registers its formats and codecs itself.
    for (const CodecEntry& e : kCodecTable)
        m_codecs.push_back({e.id, QString::fromLatin1(e.name), QString::fromLatin1(e.extension)});
}

FFMpegWrapper::~FFMpegWrapper()
{
    if (IsOpen())
        Finish();
}

void FFMpegWrapper::test() { std::cout << "FFMpegWrapper::test" << std::endl; }

bool FFMpegWrapper::Open(const std::string& file, int width, int height, int framesPerSecond, int codec)
{
    if (IsOpen())
        Finish();
    m_file = file;
    m_width = width;
    m_height = height;
    m_frameRate = framesPerSecond;
    m_lastPts = -1;
    if (width <= 0 || height <= 0 || framesPerSecond <= 0) {
        std::cout << "Invalid video size " << width << " x " << height << " at " << framesPerSecond << " fps"
                  << std::endl;
        return false;
    }
    const CodecEntry* entry = FindCodec(codec);
    if (!entry) {
        std::cout << "Unknown video codec " << codec << std::endl;
        return false;
    }

    if (!m_outputPicture.Allocate(AV_PIX_FMT_YUV420P, width, height)) {
        _Release();
        return false;
    }
    std::cout << "YUY Picture size: " << m_outputPicture.buffer.size() << std::endl;

    m_outputFormat = av_guess_format(nullptr, file.c_str(), nullptr);
    if (!m_outputFormat) {
        std::cout << "No container for " << file << std::endl;
        _Release();
        return false;
    }
    m_formatContext = avformat_alloc_context();
    if (!m_formatContext) {
        _Release();
        return false;
    }
    m_formatContext->oformat = m_outputFormat;
    m_formatContext->url = av_strdup(file.substr(0, 1023).c_str());

    std::cout << "Output video codec: " << int(m_outputFormat->video_codec) << std::endl;
    m_stream = avformat_new_stream(m_formatContext, nullptr);
    if (!m_stream) {
        _Release();
        return false;
    }
    m_stream->id = 0;
    std::cout << "Stream video codec: " << int(m_stream->codecpar->codec_id) << std::endl;

    const AVCodec* encoder = avcodec_find_encoder(entry->codec);
    if (!encoder) {
        std::cout << "No encoder for " << entry->name << std::endl;
        _Release();
        return false;
    }
    m_encoder = avcodec_alloc_context3(encoder);
    if (!m_encoder) {
        _Release();
        return false;
    }
    m_encoder->codec_type = AVMEDIA_TYPE_VIDEO;
    m_encoder->codec_id = entry->codec;
    m_encoder->bit_rate = int64_t(m_outputPicture.buffer.size()) * 10;
    m_encoder->width = width;
    m_encoder->height = height;
    m_encoder->time_base = AVRational{1, framesPerSecond};
    m_encoder->framerate = AVRational{framesPerSecond, 1};
    m_encoder->gop_size = 120;
    m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    if (codec == kX264) {
        m_encoder->qmin = 11;
        m_encoder->qmax = 51;
    } else if (codec == kFFV1) {
        m_encoder->gop_size = 1;
    }
    if (m_outputFormat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    m_stream->time_base = m_encoder->time_base;

    int result = avcodec_open2(m_encoder, encoder, nullptr);
    std::cout << "avcodec_open: " << result << std::endl;
    if (result < 0) {
        std::cout << "Cannot open the " << entry->name << " encoder: " << ErrorText(result) << std::endl;
        _Release();
        return false;
    }
    result = avcodec_parameters_from_context(m_stream->codecpar, m_encoder);
    if (result < 0) {
        _Release();
        return false;
    }
    av_dump_format(m_formatContext, 0, file.c_str(), 1);

    if (!(m_outputFormat->flags & AVFMT_NOFILE)) {
        // Write-only truncates: read-write would leave the tail of a longer file it replaces.
        // Through the file protocol alone: a name such as "pipe:1" or "tcp://..." stays a file name.
        const std::string url = "file:" + file;
        result = avio_open(&m_formatContext->pb, url.c_str(), AVIO_FLAG_WRITE);
        std::cout << "avio_open: " << result << std::endl;
        if (result < 0) {
            std::cout << "Cannot open " << file << ": " << ErrorText(result) << std::endl;
            _Release();
            return false;
        }
        m_fileOpen = true;
    }
    result = avformat_write_header(m_formatContext, nullptr);
    std::cout << "av_write_header: " << result << std::endl;
    if (result < 0) {
        _Release();
        return false;
    }
    m_headerWritten = true;

    if (!m_inputPicture.Allocate(AV_PIX_FMT_BGRA, width, height)) {
        _Release();
        return false;
    }
    m_scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                              nullptr, nullptr, nullptr);
    if (!m_scaler) {
        std::cout << "No scaler for " << width << " x " << height << std::endl;
        _Release();
        return false;
    }
    return true;
}

bool FFMpegWrapper::WriteFrame(const uint8_t* pixels, double seconds)
{
    if (!IsOpen() || !m_scaler || !pixels)
        return false;
    std::memcpy(m_inputPicture.buffer.data(), pixels, size_t(m_width) * size_t(m_height) * 4);
    AVFrame* in = m_inputPicture.frame;
    AVFrame* out = m_outputPicture.frame;
    const int scaled = sws_scale(m_scaler, in->data, in->linesize, 0, m_height, out->data, out->linesize);
    if (scaled < 0) {
        std::cout << "Scale: " << scaled << std::endl;
        return false;
    }
    // Rounded: 1/49 s at 49 fps is 0.9999999999999999 frames.
    const double product = double(m_frameRate) * seconds;
    const int64_t stamp = std::isfinite(product) && std::fabs(product) < 9e15 ? int64_t(std::llround(product)) : -1;
    if (stamp <= m_lastPts) {
        std::cout << "Time stamp " << product << " does not follow " << m_lastPts << std::endl;
        return false;
    }
    out->pts = stamp;
    m_lastPts = out->pts;
    return _Encode(out);
}

bool FFMpegWrapper::_Encode(AVFrame* frame)
{
    int result = avcodec_send_frame(m_encoder, frame);
    if (result < 0 && !(frame == nullptr && result == AVERROR_EOF)) {
        std::cout << "avcodec_send_frame: " << ErrorText(result) << std::endl;
        return false;
    }
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    bool ok = true;
    bool any = false;
    while (true) {
        result = avcodec_receive_packet(m_encoder, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0) {
            std::cout << "avcodec_receive_packet: " << ErrorText(result) << std::endl;
            ok = false;
            break;
        }
        any = true;
        ok = _WritePacket(packet) && ok;
        av_packet_unref(packet);
    }
    if (!any && frame)
        std::cout << "Encoded bytes: 0 - pts: " << frame->pts << std::endl;
    av_packet_free(&packet);
    return ok;
}

bool FFMpegWrapper::_WritePacket(AVPacket* packet)
{
    av_packet_rescale_ts(packet, m_encoder->time_base, m_stream->time_base);
    packet->stream_index = m_stream->index;
    const int bytes = packet->size;
    const int64_t pts = packet->pts;
    const int64_t dts = packet->dts;
    const int result = av_interleaved_write_frame(m_formatContext, packet);
    std::cout << "Encoded bytes: " << bytes << " - write: " << result << " - pts: " << pts << " - dts: " << dts
              << std::endl;
    return result >= 0;
}

bool FFMpegWrapper::Finish()
{
    if (!IsOpen())
        return false;
    bool ok = true;
    if (m_headerWritten && m_encoder) {
        std::cout << "Flushing buffered frames ..." << std::endl;
        ok = _Encode(nullptr);
        std::cout << "Finished flushing." << std::endl;
        const int result = av_write_trailer(m_formatContext);
        std::cout << "av_write_trailer: " << result << std::endl;
        ok = ok && result >= 0;
    }
    if (m_fileOpen) {
        const int result = avio_closep(&m_formatContext->pb);
        std::cout << "avoi_close: " << result << std::endl;
        ok = ok && result >= 0;
        m_fileOpen = false;
    }
    _Release();
    return ok;
}

void FFMpegWrapper::_Release()
{
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    avcodec_free_context(&m_encoder);
    m_inputPicture.Free();
    m_outputPicture.Free();
    if (m_formatContext) {
        if (m_fileOpen)
            avio_closep(&m_formatContext->pb);
        avformat_free_context(m_formatContext);  // frees the stream too
    }
    m_fileOpen = false;
    m_headerWritten = false;
    m_formatContext = nullptr;
    m_stream = nullptr;
    m_outputFormat = nullptr;
}
