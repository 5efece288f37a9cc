/*
 * Encodes BGRA pictures into a video file through FFmpeg libraries that are loaded at run time and
 * called through one table of function pointers. Open prepares encoder, container and scaler;
 * WriteFrame then converts a picture to YUV 4:2:0 and sends it to the encoder, and the packets
 * that come out go into the container. Finish drains the encoder, writes the trailer and closes
 * the file; without it the video is incomplete. _Release returns the object to its closed state
 * from any stage, while the first recorded error stays readable until the next Open.
 */
#include "Export/sessions/FFMpegWrapper.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// The libraries are opened at the first video a writer opens, not when the program starts: linked
// in, they and the hundred libraries they bring add about 80 ms to every start of the program.
#define ZELK_VIDEO_FUNCTIONS(X)                                                                          \
    X(av_dump_format) X(av_frame_alloc) X(av_frame_free) X(av_guess_format) X(av_image_fill_arrays)       \
    X(av_image_get_buffer_size) X(av_interleaved_write_frame) X(av_packet_alloc) X(av_packet_free)        \
    X(av_packet_rescale_ts) X(av_packet_unref) X(av_strdup) X(av_strerror) X(av_write_trailer)            \
    X(avformat_query_codec) X(avcodec_alloc_context3) X(avcodec_find_encoder) X(avcodec_free_context) X(avcodec_open2)            \
    X(avcodec_parameters_from_context) X(avcodec_receive_packet) X(avcodec_send_frame)                    \
    X(avformat_alloc_context) X(avformat_free_context) X(avformat_new_stream) X(avformat_write_header)    \
    X(avio_closep) X(avio_open) X(sws_freeContext) X(sws_getContext) X(sws_scale)

// The function list expands to one pointer per name, typed from the library's own header, so calls
// are checked as if linked. decltype does not evaluate its operand and so creates no link
// dependency. A further function needs only its name in the list.
struct VideoLibraries {
// The leading :: is needed, since the member has the same name as the function it is typed after.
#define ZELK_VIDEO_POINTER(name) decltype(&::name) name = nullptr;
    ZELK_VIDEO_FUNCTIONS(ZELK_VIDEO_POINTER)
#undef ZELK_VIDEO_POINTER
    bool loaded = false;
};

// Library "x" with major 2 gives "libx.so.2". The major number matters because this code reads and
// writes the library's structs directly, and their layout is fixed by the headers it was compiled
// with.
std::string SharedName(const char* library, int major)
{
    return "lib" + std::string(library) + ".so." + std::to_string(major);
}

// Returns a table whose loaded flag is set only when every library opened and every listed
// function was found. The first library that fails ends the loading and leaves the pointers null.
VideoLibraries LoadVideoLibraries()
{
    VideoLibraries libraries;
    // The versions the program was built with; dependencies first.
    const std::string files[] = {SharedName("avutil", LIBAVUTIL_VERSION_MAJOR),
                                 SharedName("swscale", LIBSWSCALE_VERSION_MAJOR),
                                 SharedName("avcodec", LIBAVCODEC_VERSION_MAJOR),
                                 SharedName("avformat", LIBAVFORMAT_VERSION_MAJOR)};
    std::vector<void*> handles;
    for (const std::string& file : files) {
        // RTLD_NOW makes an unresolved symbol fail here, with a message, and not at some later
        // call. RTLD_LOCAL keeps the symbols out of the global scope, which is why they are looked
        // up by handle.
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // Read once into a variable: dlerror clears the message as it returns it and may give
            // null.
            const char* error = dlerror();
            std::cout << "Cannot load " << file << ": " << (error ? error : "unknown error") << std::endl;
            return libraries;
        }
        handles.push_back(handle);  // kept open for the program's life
    }
    bool all = true;
    // The list does not say which library a function belongs to, so the handles are tried in turn.
    // A miss does not stop the search, and the log names all missing functions in one run.
    auto find = [&](const char* name) -> void* {
        for (void* handle : handles)
            if (void* symbol = dlsym(handle, name))
                return symbol;
        std::cout << "No " << name << " in the video libraries" << std::endl;
        all = false;
        return nullptr;
    };
// The name serves three times: as the member, as its type and, through #name, as the text to look
// up.
#define ZELK_VIDEO_RESOLVE(name) libraries.name = reinterpret_cast<decltype(&::name)>(find(#name));
    ZELK_VIDEO_FUNCTIONS(ZELK_VIDEO_RESOLVE)
#undef ZELK_VIDEO_RESOLVE
    libraries.loaded = all;
    return libraries;
}

// The static is filled once, at the first call, and C++ guards that against concurrent callers. A
// failed load is kept too and not tried again. The pointers may be null, so loaded has to be
// tested before the first library call.
const VideoLibraries& Av()
{
    static const VideoLibraries libraries = LoadVideoLibraries();
    return libraries;
}


// The program's codec identifiers and the library's codecs they stand for.
struct CodecEntry {
    // The identifier callers pass as codec; the extension below carries no dot.
    int id;
    AVCodecID codec;
    const char* name;
    const char* extension;
};

// The constructor copies the rows in this order into m_codecs, so a new codec is one more row here
// plus any encoder settings in Open.
const CodecEntry kCodecTable[] = {
    {FFMpegWrapper::kVP8, AV_CODEC_ID_VP8, "VP8", "webm"},
    {FFMpegWrapper::kX264, AV_CODEC_ID_H264, "x264", "mkv"},
    {FFMpegWrapper::kFFV1, AV_CODEC_ID_FFV1, "FFV1", "mkv"},
};

// Returns a pointer into the static table, which the caller does not own, or null for an unknown
// identifier.
const CodecEntry* FindCodec(int id)
{
    for (const CodecEntry& e : kCodecTable)
        if (e.id == id)
            return &e;
    return nullptr;
}

// Goes through the function table, so it may be called only once the libraries are loaded.
std::string ErrorText(int result)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    Av().av_strerror(result, text, sizeof text);
    return text;
}

}  // namespace

// ---- VideoPicture

VideoPicture::~VideoPicture() { Free(); }

// The frame's data pointers lead into buffer, which the frame does not own, so the two are
// released separately. av_frame_free also nulls the pointer, and a second call does nothing.
void VideoPicture::Free()
{
    if (frame)
        Av().av_frame_free(&frame);
    buffer.clear();
}

// A 1920 x 1080 picture takes 3,110,400 bytes in YUV420P and 8,294,400 in BGRA. After a failure
// the picture may be half set up; Free or the next Allocate clears that.
bool VideoPicture::Allocate(int pixelFormat, int width, int height)
{
    Free();
    if (!Av().loaded)
        return false;
    const AVPixelFormat format = AVPixelFormat(pixelFormat);
    // Alignment 1 means rows without padding, which WriteFrame relies on when it copies a whole
    // picture in one piece.
    const int size = Av().av_image_get_buffer_size(format, width, height, 1);
    if (size <= 0)
        return false;
    buffer.resize(size_t(size));
    frame = Av().av_frame_alloc();
    if (!frame)
        return false;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // Points the frame's planes into buffer, so the buffer must not be resized afterwards.
    const int result = Av().av_image_fill_arrays(frame->data, frame->linesize, buffer.data(), format, width, height, 1);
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

// A video still open is finished, not just dropped, so that it gets its trailer; the result of
// that is lost.
FFMpegWrapper::~FFMpegWrapper()
{
    if (IsOpen())
        Finish();
}

void FFMpegWrapper::test() { std::cout << "FFMpegWrapper::test" << std::endl; }

// Returns false with the object closed again when a step fails. m_error is filled only for a
// failed file open or header; the other failures are only printed.
bool FFMpegWrapper::Open(const std::string& file, int width, int height, int framesPerSecond, int codec)
{
    if (IsOpen())
        Finish();
    m_file = file;
    m_error.clear();
    m_fileCreated = false;
    m_width = width;
    m_height = height;
    m_frameRate = framesPerSecond;
    // One below the first valid stamp, so that a frame at 0 seconds passes the test in WriteFrame.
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
    // Comes before the first library call below, since the pointers are null when loading failed.
    if (!Av().loaded) {
        std::cout << "The video libraries are not available" << std::endl;
        return false;
    }

    if (!m_outputPicture.Allocate(AV_PIX_FMT_YUV420P, width, height)) {
        _Release();
        return false;
    }
    std::cout << "YUY Picture size: " << m_outputPicture.buffer.size() << std::endl;

    // The container follows from the file name's extension, by the same guess ContainerProblem
    // makes beforehand.
    m_outputFormat = Av().av_guess_format(nullptr, file.c_str(), nullptr);
    if (!m_outputFormat) {
        std::cout << "No container for " << file << std::endl;
        _Release();
        return false;
    }
    m_formatContext = Av().avformat_alloc_context();
    if (!m_formatContext) {
        _Release();
        return false;
    }
    m_formatContext->oformat = m_outputFormat;
    // The context frees this string itself, so it has to come from the library's allocator. It is
    // cut to 1023 characters, while avio_open below gets the full name.
    m_formatContext->url = Av().av_strdup(file.substr(0, 1023).c_str());

    std::cout << "Output video codec: " << int(m_outputFormat->video_codec) << std::endl;
    m_stream = Av().avformat_new_stream(m_formatContext, nullptr);
    if (!m_stream) {
        _Release();
        return false;
    }
    m_stream->id = 0;
    std::cout << "Stream video codec: " << int(m_stream->codecpar->codec_id) << std::endl;

    const AVCodec* encoder = Av().avcodec_find_encoder(entry->codec);
    if (!encoder) {
        std::cout << "No encoder for " << entry->name << std::endl;
        _Release();
        return false;
    }
    m_encoder = Av().avcodec_alloc_context3(encoder);
    if (!m_encoder) {
        _Release();
        return false;
    }
    m_encoder->codec_type = AVMEDIA_TYPE_VIDEO;
    m_encoder->codec_id = entry->codec;
    // Ten bits per second for each byte of a YUV picture: 1920 x 1080 gives 3,110,400 x 10 =
    // 31,104,000 bit/s, whatever the frame rate. The cast comes first so that large pictures do
    // not overflow an int.
    m_encoder->bit_rate = int64_t(m_outputPicture.buffer.size()) * 10;
    m_encoder->width = width;
    m_encoder->height = height;
    // One tick is one frame, so a time stamp is simply a frame number; WriteFrame computes it that
    // way.
    m_encoder->time_base = AVRational{1, framesPerSecond};
    m_encoder->framerate = AVRational{framesPerSecond, 1};
    m_encoder->gop_size = 120;
    m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    if (codec == kX264) {
        m_encoder->qmin = 11;
        m_encoder->qmax = 51;
    } else if (codec == kFFV1) {
        // Makes every FFV1 picture a key frame that decodes without its neighbours.
        m_encoder->gop_size = 1;
    } else if (codec == kVP8) {
        // libvpx splits a picture's macroblock rows between threads: as many as the process may
        // run on (0: FFmpeg counts them), as the ffmpeg program encodes; one alone halves the rate.
        m_encoder->thread_count = 0;
    }
    // Some containers want the codec's headers once, in the file header. The flag has to be set
    // before the encoder opens, which is when it produces them.
    if (m_outputFormat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Only a wish: avformat_write_header may choose another time base, and _WritePacket converts
    // for that reason.
    m_stream->time_base = m_encoder->time_base;

    int result = Av().avcodec_open2(m_encoder, encoder, nullptr);
    std::cout << "avcodec_open: " << result << std::endl;
    if (result < 0) {
        std::cout << "Cannot open the " << entry->name << " encoder: " << ErrorText(result) << std::endl;
        _Release();
        return false;
    }
    // Has to follow the opening, which fills in the codec headers, and precede the file header,
    // which is written from these parameters.
    result = Av().avcodec_parameters_from_context(m_stream->codecpar, m_encoder);
    if (result < 0) {
        _Release();
        return false;
    }
    Av().av_dump_format(m_formatContext, 0, file.c_str(), 1);

    // Formats with this flag do their own input and output, and pb stays null; the later checks of
    // pb->error allow for that.
    if (!(m_outputFormat->flags & AVFMT_NOFILE)) {
        // Write-only truncates: read-write would leave the tail of a longer file it replaces.
        // Through the file protocol alone: a name such as "pipe:1" or "tcp://..." stays a file name.
        const std::string url = "file:" + file;
        // Asked before avio_open, which creates the file; afterwards the answer would always be
        // yes.
        const bool existed = ::access(file.c_str(), F_OK) == 0;
        result = Av().avio_open(&m_formatContext->pb, url.c_str(), AVIO_FLAG_WRITE);
        std::cout << "avio_open: " << result << std::endl;
        if (result < 0) {
            std::cout << "Cannot open " << file << ": " << ErrorText(result) << std::endl;
            _SetError(ErrorText(result));
            _Release();
            return false;
        }
        m_fileOpen = true;
        m_fileCreated = !existed;
    }
    result = Av().avformat_write_header(m_formatContext, nullptr);
    std::cout << "av_write_header: " << result << std::endl;
    // The file is closed by _Release before it is removed, and it is removed only if this call
    // created it. m_fileCreated is still valid then, as _Release leaves it alone.
    if (result < 0) {
        _SetError(ErrorText(result));
        _Release();
        if (m_fileCreated)
            std::remove(file.c_str());
        return false;
    }
    // Finish drains the encoder and writes a trailer only with this set, because a trailer without
    // a header is not allowed.
    m_headerWritten = true;

    if (!m_inputPicture.Allocate(AV_PIX_FMT_BGRA, width, height)) {
        _Release();
        return false;
    }
    // Both sizes are equal, so nothing is resized: the scaler only converts the colours and thins
    // out the colour planes.
    m_scaler = Av().sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                              nullptr, nullptr, nullptr);
    if (!m_scaler) {
        std::cout << "No scaler for " << width << " x " << height << std::endl;
        _Release();
        return false;
    }
    return true;
}

// Expects width x height x 4 bytes without row padding. The time counts from the start of the
// video and becomes a frame number: 2.5 s at 20 fps is stamp 50.
bool FFMpegWrapper::WriteFrame(const uint8_t* pixels, double seconds)
{
    if (!IsOpen() || !m_scaler || !pixels)
        return false;
    std::memcpy(m_inputPicture.buffer.data(), pixels, size_t(m_width) * size_t(m_height) * 4);
    AVFrame* in = m_inputPicture.frame;
    AVFrame* out = m_outputPicture.frame;
    const int scaled = Av().sws_scale(m_scaler, in->data, in->linesize, 0, m_height, out->data, out->linesize);
    if (scaled < 0) {
        std::cout << "Scale: " << scaled << std::endl;
        return false;
    }
    // Rounded: 1/49 s at 49 fps is 0.9999999999999999 frames.
    const double product = double(m_frameRate) * seconds;
    // NaN, infinity and values from 9e15 up become -1, which the next test refuses. The limit
    // keeps llround in range and lies below 2^53, up to which a double holds every whole number.
    const int64_t stamp = std::isfinite(product) && std::fabs(product) < 9e15 ? int64_t(std::llround(product)) : -1;
    // Stamps must rise strictly. At 20 fps, 0.50 s and 0.52 s both round to frame 10, and the
    // second picture is refused.
    if (stamp <= m_lastPts) {
        std::cout << "Time stamp " << product << " does not follow " << m_lastPts << std::endl;
        return false;
    }
    out->pts = stamp;
    m_lastPts = out->pts;
    // The picture has no reference-counted buffer, so the encoder copies what it keeps and the
    // same picture can take the next frame. The stamp is used up even if encoding fails.
    return _Encode(out);
}

// Sends one picture and collects whatever packets are ready. A null frame starts the flush, after
// which the encoder hands out everything it still holds.
bool FFMpegWrapper::_Encode(AVFrame* frame)
{
    int result = Av().avcodec_send_frame(m_encoder, frame);
    // End of file on a null frame means the encoder was flushed before, which is no error.
    if (result < 0 && !(frame == nullptr && result == AVERROR_EOF)) {
        std::cout << "avcodec_send_frame: " << ErrorText(result) << std::endl;
        return false;
    }
    AVPacket* packet = Av().av_packet_alloc();
    if (!packet)
        return false;
    bool ok = true;
    bool any = false;
    // One picture can yield no packet or several. EAGAIN means the encoder wants more input,
    // AVERROR_EOF that it is empty; both end the loop normally.
    while (true) {
        result = Av().avcodec_receive_packet(m_encoder, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0) {
            std::cout << "avcodec_receive_packet: " << ErrorText(result) << std::endl;
            ok = false;
            break;
        }
        any = true;
        // The write stands before ok on purpose: after one failed packet the following ones are
        // still written.
        ok = _WritePacket(packet) && ok;
        Av().av_packet_unref(packet);
    }
    if (!any && frame)
        std::cout << "Encoded bytes: 0 - pts: " << frame->pts << std::endl;
    Av().av_packet_free(&packet);
    return ok;
}

bool FFMpegWrapper::_WritePacket(AVPacket* packet)
{
    // Converts from frames to the container's ticks: from 1/20 s to 1/1000 s, stamp 3 becomes 150.
    Av().av_packet_rescale_ts(packet, m_encoder->time_base, m_stream->time_base);
    packet->stream_index = m_stream->index;
    // Size and stamps are copied for the log because av_interleaved_write_frame takes over the
    // packet and leaves it blank.
    const int bytes = packet->size;
    const int64_t pts = packet->pts;
    const int64_t dts = packet->dts;
    int result = Av().av_interleaved_write_frame(m_formatContext, packet);
    std::cout << "Encoded bytes: " << bytes << " - write: " << result << " - pts: " << pts << " - dts: " << dts
              << std::endl;
    // A buffered write fails later: the file's own error tells it.
    if (result >= 0 && m_formatContext->pb && m_formatContext->pb->error < 0)
        result = m_formatContext->pb->error;
    if (result < 0)
        _SetError(ErrorText(result));
    return result >= 0;
}

// True only when the flush, the trailer and the close all succeeded; a call without an open video
// returns false.
bool FFMpegWrapper::Finish()
{
    if (!IsOpen())
        return false;
    bool ok = true;
    if (m_headerWritten && m_encoder) {
        std::cout << "Flushing buffered frames ..." << std::endl;
        ok = _Encode(nullptr);
        std::cout << "Finished flushing." << std::endl;
        // Follows the flush, since no packet may come after the trailer. It is written even when
        // the flush failed.
        int result = Av().av_write_trailer(m_formatContext);
        std::cout << "av_write_trailer: " << result << std::endl;
        if (result >= 0 && m_formatContext->pb && m_formatContext->pb->error < 0)
            result = m_formatContext->pb->error;
        if (result < 0)
            _SetError(ErrorText(result));
        ok = ok && result >= 0;
    }
    if (m_fileOpen) {
        // Closing writes out the remaining buffer, so a full disk may show only here, and the
        // result counts towards the return value.
        const int result = Av().avio_closep(&m_formatContext->pb);
        std::cout << "avoi_close: " << result << std::endl;
        if (result < 0)
            _SetError(ErrorText(result));
        ok = ok && result >= 0;
        m_fileOpen = false;
    }
    _Release();
    return ok;
}

// Keeps the first error, the likely cause, and ignores those that follow from it.
void FFMpegWrapper::_SetError(const std::string& error)
{
    if (m_error.empty())
        m_error = error;
}

// Opens no file. x264 into a .webm name gives "the x264 codec needs a .mkv file (the webm
// container cannot hold it)".
std::string FFMpegWrapper::ContainerProblem(const std::string& file, int codec)
{
    const CodecEntry* entry = FindCodec(codec);
    if (!entry || !Av().loaded)
        return std::string();
    const AVOutputFormat* format = Av().av_guess_format(nullptr, file.c_str(), nullptr);
    const std::string needs = std::string("the ") + entry->name + " codec needs a ." + entry->extension + " file";
    if (!format)
        return needs + " (no container is known for this file name)";
    // 0: the container cannot hold it; below 0: the library does not know, and Open finds out.
    if (Av().avformat_query_codec(format, entry->codec, FF_COMPLIANCE_NORMAL) == 0)
        return needs + " (the " + format->name + " container cannot hold it)";
    return std::string();
}

// Callable at any stage of Open, since each resource is tested before it is freed. The file has to
// be closed before the context goes, because its handle is stored there.
void FFMpegWrapper::_Release()
{
    if (m_scaler)
        Av().sws_freeContext(m_scaler);
    m_scaler = nullptr;
    if (m_encoder)
        Av().avcodec_free_context(&m_encoder);
    m_inputPicture.Free();
    m_outputPicture.Free();
    if (m_formatContext) {
        if (m_fileOpen)
            Av().avio_closep(&m_formatContext->pb);
        Av().avformat_free_context(m_formatContext);  // frees the stream too
    }
    // The flags and pointers are reset for the next Open, while m_error and m_fileCreated keep
    // their values for whoever asks after a failure.
    m_fileOpen = false;
    m_headerWritten = false;
    m_formatContext = nullptr;
    m_stream = nullptr;
    m_outputFormat = nullptr;
}
