#pragma once
// ffprobe's view of a video file, for the writer and exporter tests.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/RunPython.h"

#include <gtest/gtest.h>

#include <vector>

namespace exporttest {

struct Probe {
    bool ok = false;
    QString error;
    QString format;  // container names, e.g. "matroska,webm"
    QString codec;
    int width = 0;
    int height = 0;
    int readFrames = -1;
    std::vector<double> times;  // presentation times of the frames, seconds
    std::vector<int> keyFrames;
};

inline Probe ProbeVideo(const QString& path)
{
    Probe p;
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-count_frames", "-show_entries",
                   "stream=codec_name,width,height,nb_read_frames:format=format_name:frame=best_effort_timestamp_time,"
                   "key_frame",
                   "-of", "json", path});
    if (!ffprobe.waitForFinished(60000)) {
        p.error = "ffprobe did not end";
        return p;
    }
    p.error = QString::fromUtf8(ffprobe.readAllStandardError());
    if (ffprobe.exitCode() != 0)
        return p;
    const QJsonObject o = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    const QJsonArray streams = o.value("streams").toArray();
    if (streams.size() != 1) {
        p.error += QStringLiteral("streams: %1").arg(streams.size());
        return p;
    }
    const QJsonObject s = streams.at(0).toObject();
    p.codec = s.value("codec_name").toString();
    p.width = s.value("width").toInt();
    p.height = s.value("height").toInt();
    p.readFrames = s.value("nb_read_frames").toString().toInt();
    p.format = o.value("format").toObject().value("format_name").toString();
    for (const QJsonValue& f : o.value("frames").toArray()) {
        p.times.push_back(f.toObject().value("best_effort_timestamp_time").toString().toDouble());
        p.keyFrames.push_back(f.toObject().value("key_frame").toInt());
    }
    p.ok = true;
    return p;
}

// ffprobe of FFmpeg 5.1 refuses Matroska files without a cluster, also those its own ffmpeg
// program writes; a video without frames is checked by its elements instead: the EBML header,
// a segment whose size the trailer has set to the bytes that follow it, and the track's codec.
inline bool IsFinishedEmptyMatroska(const QString& path, const std::string& codecId)
{
    const std::string script = "PATH = '" + path.toStdString() + "'\nCODEC = b'" + codecId + R"('
def vint(d, i, strip):
    first = d[i]
    n = 1
    while n <= 8 and not (first & (0x80 >> (n - 1))):
        n += 1
    v = first & ((0x80 >> (n - 1)) - 1) if strip else first
    for k in range(1, n):
        v = (v << 8) | d[i + k]
    return v, i + n
d = open(PATH, 'rb').read()
eid, i = vint(d, 0, False)
size, i = vint(d, i, True)
ok = eid == 0x1A45DFA3
i += size
eid, i = vint(d, i, False)
size, i = vint(d, i, True)
ok = ok and eid == 0x18538067 and i + size == len(d) and CODEC in d and b'\x1f\x43\xb6\x75' not in d
print('finished' if ok else 'broken')
)";
    return RunPython(script, "matroska_check.py").find("finished") == 0;
}

}  // namespace exporttest
