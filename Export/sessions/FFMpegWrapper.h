#pragma once
// Writes one video file from 32-bit BGRA images of one size: WebM with VP8, Matroska with H.264
// or FFV1, through libavformat, libavcodec and libswscale. Each step prints a diagnostic line on
// standard output; Open, WriteFrame and Finish also report whether they succeeded. One thread.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVOutputFormat;
struct AVPacket;
struct AVStream;
struct SwsContext;

// A codec the writer offers: the program's own identifier (what Open takes), its name and the
// extension of the container it goes into.
struct VideoCodecInfo {
    int codec = 0;
    QString name;
    QString extension;
};

// A frame record of the library over a pixel buffer of its own.
struct VideoPicture {
    VideoPicture() = default;
    ~VideoPicture();
    VideoPicture(const VideoPicture&) = delete;
    VideoPicture& operator=(const VideoPicture&) = delete;

    // Sizes the buffer for the pixel format (an AVPixelFormat) and size, and attaches it to a new
    // frame record; false when the library refuses.
    bool Allocate(int pixelFormat, int width, int height);
    void Free();

    AVFrame* frame = nullptr;
    std::vector<uint8_t> buffer;
};

class FFMpegWrapper {
public:
    // The program's codec identifiers.
    static constexpr int kVP8 = 145;
    static constexpr int kX264 = 28;
    static constexpr int kFFV1 = 34;

    FFMpegWrapper();
    // An open file is finished first, so that it stays a valid video.
    ~FFMpegWrapper();
    FFMpegWrapper(const FFMpegWrapper&) = delete;
    FFMpegWrapper& operator=(const FFMpegWrapper&) = delete;

    // VP8 (webm), x264 (mkv), FFV1 (mkv), in this order; the first is the default.
    const std::vector<VideoCodecInfo>& GetCodecs() const { return m_codecs; }

    // Chooses the container from the file name, sets up the encoder, opens the file and writes
    // the header. False (with nothing left open) when the container, the codec, the encoder or
    // the file fails; an open writer is finished first.
    bool Open(const std::string& file, int width, int height, int framesPerSecond, int codec);
    bool IsOpen() const { return m_formatContext != nullptr; }

    // One image of width × height × 4 bytes (BGRA, rows without padding) at a time in seconds;
    // the time stamp is framesPerSecond × seconds, rounded. False when the writer is not open or
    // the frame cannot be encoded or written.
    bool WriteFrame(const uint8_t* pixels, double seconds);

    // Drains the encoder, writes the trailer and closes the file; false when the trailer or the
    // close fails, or nothing is open.
    bool Finish();

    // Why the last Open, WriteFrame or Finish failed (the system's or the library's words);
    // empty when it did not.
    const std::string& LastError() const { return m_error; }

    // Empty when the container the file name chooses can hold the codec; otherwise which
    // container the codec needs.
    static std::string ContainerProblem(const std::string& file, int codec);

    static void test();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetFrameRate() const { return m_frameRate; }

private:
    bool _WritePacket(AVPacket* packet);
    // Encodes the frame (null: drains) and writes what comes out.
    bool _Encode(AVFrame* frame);
    void _Release();
    // Records the first failure of a step.
    void _SetError(const std::string& error);

    int m_width = 0;
    int m_height = 0;
    int m_frameRate = 0;
    std::string m_file;
    std::vector<VideoCodecInfo> m_codecs;
    VideoPicture m_inputPicture;
    VideoPicture m_outputPicture;
    int64_t m_lastPts = -1;
    const AVOutputFormat* m_outputFormat = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVStream* m_stream = nullptr;
    AVFormatContext* m_formatContext = nullptr;
    SwsContext* m_scaler = nullptr;
    bool m_fileOpen = false;
    bool m_headerWritten = false;
    bool m_fileCreated = false;  // the file was made by this Open: a failed Open removes it
    std::string m_error;
};
