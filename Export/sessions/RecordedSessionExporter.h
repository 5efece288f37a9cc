#pragma once
// Exports a frame range of the recording a playback machine has open: numbered image files, raw
// PGM files of the water-column samples, or one video file. Each exporter reads a session of its
// own (the folder, privilege and orientation override of the playback), pushes one frame per
// event-loop turn through a private export graph set up like the playback display, and writes
// what the off-screen export view renders. The playback and its position are left alone.
// GUI thread only. Log category "RecordedSessionExporter".

#include "RecordedSession/SessionFiles.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class ExportBuilder;
class QFile;
class FFMpegWrapper;
class ISonarSetup;
class PlaybackStateManager;
class RecordedDataMachine;
class RecordedSession;
struct ProcessedWaterColData;
struct VideoCodecInfo;

namespace zelk_gui_facade {
class ExportImageAndInfoView;
}

class RecordedSessionExporter : public QObject {
    Q_OBJECT
public:
    // Reads the playback's folder, privilege, orientation override and state once on the machine
    // thread and opens its own session of the folder. Without a machine or a recording the
    // exporter has no session and every export ends with exportImageError.
    explicit RecordedSessionExporter(std::shared_ptr<RecordedDataMachine> machine);
    ~RecordedSessionExporter() override;

    // Queues the first frame step and returns at once; frames are the session's absolute frames.
    // Refused (false) while an export runs.
    bool StartExport(uint32_t firstFrame, uint32_t lastFrame);
    bool IsExporting() const { return m_exporting; }
    // What the closing message of the last export adds (the pings without attitude); empty when nothing.
    QString GetClosingNote() const { return m_closingNote; }

    // The exporter's own session (null without a recording), its renderer and its graph.
    RecordedSession* GetSession() const { return m_session.get(); }
    zelk_gui_facade::ExportImageAndInfoView* GetExportView() const { return m_view.get(); }
    ExportBuilder* GetBuilder() const { return m_builder.get(); }

    // The percentage after frame current of begin..end: truncated, 100 for a single frame.
    static int Percent(uint32_t begin, uint32_t current, uint32_t end);

signals:
    void updateProgress(int done);
    void exportImageError(QString filename);
    void Finished();

public slots:
    void cancelExport();
    virtual void OnWaterColumnDataReady(std::shared_ptr<ProcessedWaterColData> dta);
    void onEndOfStream();
    void OnSonarSetupChanged(std::shared_ptr<ISonarSetup> setup);
    void _ProcessImage(uint32_t begin, uint32_t current, uint32_t end);

protected:
    virtual void _FinishExport();
    virtual void _ExportFrame(uint32_t frame);

    void _ApplyPlaybackState(PlaybackStateManager& state);
    void _SetColorMap(QString name);
    void _SendPositionData(double time);
    // The session, or std::logic_error.
    RecordedSession& _Session() const;
    // A frame that could not be written: the export stops at its next step. With a file, the
    // message names it and the reason.
    void _FrameError(const char* operation, int ping, const QString& file = QString(), const QString& reason = QString());
    // The setup the session reports now (null without a session).
    std::shared_ptr<ISonarSetup> _CurrentSetup() const;

    bool m_stop = false;

private:
    // Seek back, _FinishExport, Finished.
    void _EndExport();

    std::unique_ptr<RecordedSession> m_session;
    std::unique_ptr<ExportBuilder> m_builder;
    std::unique_ptr<zelk_gui_facade::ExportImageAndInfoView> m_view;
    uint32_t m_savedFrame = 0;
    double m_positionTime = 0.0;
    QString m_closingNote;
    bool m_exporting = false;
};

// Numbered image files ("%05d.<format>" by ping), or with the format "PGM" the raw samples of each
// frame as "<ping>-<ping>.PGM".
class ImageRecordedSessionExporter : public RecordedSessionExporter {
    Q_OBJECT
public:
    explicit ImageRecordedSessionExporter(std::shared_ptr<RecordedDataMachine> machine);
    ~ImageRecordedSessionExporter() override;

    // The folder must exist. Refused (false) while an export runs.
    bool Initialize(QString folder, QString format, QSize size);

public slots:
    void OnWaterColumnDataReady(std::shared_ptr<ProcessedWaterColData> dta) override;

protected:
    void _ExportFrame(uint32_t frame) override;

private:
    void _WritePGM(uint32_t frame);
    // Opens the file for writing; false (the error reported) when it cannot take the frame.
    bool _OpenTarget(QFile& file, const char* operation, int ping);

    QString m_format;
    QString m_folder;
    SessionFiles m_sessionFiles;
};

// One video file; frames are spaced at 1 / frame rate, the rate being the recording's ping rate.
class VideoRecordedSessionExporter : public RecordedSessionExporter {
    Q_OBJECT
public:
    explicit VideoRecordedSessionExporter(std::shared_ptr<RecordedDataMachine> machine);
    ~VideoRecordedSessionExporter() override;

    // Opens the video writer (codec: an identifier of GetCodecs); a failed open is reported with
    // exportImageError and returns false. Refused (false) while an export runs. A writer with an
    // open file is finished before it is replaced.
    bool Initialize(QString file, QSize size, int codec);
    const std::vector<VideoCodecInfo>& GetCodecs() const;
    int GetFrameRate() const { return m_frameRate; }

    // Frames per second for a ping rate: its magnitude truncated when above 1, otherwise 1.
    static int FrameRateFor(double pingRate);

public slots:
    void OnWaterColumnDataReady(std::shared_ptr<ProcessedWaterColData> dta) override;

protected:
    void _FinishExport() override;

private:
    std::unique_ptr<FFMpegWrapper> m_writer;
    uint32_t m_frameCounter = 0;
    int m_frameRate = 1;
    QSize m_size;
    QString m_file;              // the video file being written
    bool m_writeFailed = false;  // a frame could not be written: the file is removed at the end
};
