/*
 * Turns the exporter's signals into one state record for the dialog and sends PardoExportChanged
 * after each update. StartExport resets the record, announces it and hands the ping range to the
 * exporter, whose signals then fill in progress, waiting text, result or error. The handlers are
 * connected before the recording is set, so what the exporter reports while taking it reaches the
 * record.
 */
#include "facade/PardoExportVeduru.h"

#include "facade/api/UserNotice.h"
#include "remote/GridDbExporter.h"

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& PardoExportVeduruLog() { return log4cpp::Category::getInstance("PardoExportVeduru"); }
}  // namespace

PardoExportVeduru::PardoExportVeduru(const QString& recordingFile, IBranchProvider* context)
    : IPardoExportVeduru(nullptr), m_exporter(std::make_unique<GridDbExporter>(context))
{
    GridDbExporter* e = m_exporter.get();
    connect(e, &GridDbExporter::Done, this, [this, e] {
        m_state.done = true;
        emit PardoExportChanged();
        const QString note = e->GetClosingNote();
        // A closing note goes to the user as a notice on top of the done state; an empty one posts
        // nothing.
        if (!note.isEmpty())
            PostUserNotice({QString(), QStringLiteral("Grid database export"), note});
    });
    connect(e, &GridDbExporter::ExportFailed, this, [this](QString error) {
        m_state.done = false;
        m_state.error = error;
        emit PardoExportChanged();
    });
    connect(e, &GridDbExporter::Waiting, this, [this](QString text) {
        m_state.waiting = text;
        emit PardoExportChanged();
    });
    connect(e, &GridDbExporter::ExportStatus, this, [this](bool exporting) {
        m_state.exporting = exporting;
        // The waiting text belongs to a running export, so it goes when the export ends, whatever
        // the outcome.
        if (!exporting)
            m_state.waiting.clear();
        emit PardoExportChanged();
    });
    connect(e, &GridDbExporter::PingNumber, this, [this](uint32_t first, uint32_t last) {
        m_state.firstPing = first;
        m_state.lastPing = last;
        emit PardoExportChanged();
    });
    connect(e, &GridDbExporter::UpdateProgress, this, [this](int percent) {
        m_state.progress = percent;
        emit PardoExportChanged();
    });
    e->SetRecording(recordingFile);
}

PardoExportVeduru::~PardoExportVeduru() = default;

void PardoExportVeduru::StartExport(uint32_t firstPing, uint32_t lastPing, double gridSize)
{
    if (!m_exporter)
        return;
    // Checked before the record is reset, so a refused start leaves the running export's progress
    // and range untouched.
    if (m_exporter->IsRunning()) {
        PardoExportVeduruLog().error("PardoExportVeduru::StartExport: an export is running");
        return;
    }
    m_state.exporting = true;
    m_state.done = false;
    m_state.error.clear();
    m_state.waiting.clear();
    m_state.progress = 0;
    m_state.firstPing = firstPing;
    m_state.lastPing = lastPing;
    // Announced before the run too, so the dialog shows the running export from its start.
    emit PardoExportChanged();
    // Ping numbers travel on as the processor's range (compared unsigned there).
    m_exporter->StartExport(int(firstPing), int(lastPing), gridSize);
    // Announced again after the call, by when the exporter's handlers may have changed the record.
    emit PardoExportChanged();
}

void PardoExportVeduru::CancelExport()
{
    if (m_exporter)
        m_exporter->CancelExport();
    m_state.cancelled = true;
    emit PardoExportChanged();
}

}  // namespace zelk_gui_facade

#include "moc_PardoExportVeduru.cpp"
