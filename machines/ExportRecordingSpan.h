#pragma once
// Copies a stretch of a recorded session (its frames first..last, with the tags that lie in
// it) into a new recorded session below a target folder. Reads the session a second time,
// independently of any playback, and feeds it to a recorder of its own. Runs to the end on the
// calling thread.

#include <QString>

#include <cstdint>

// True when the new session was written; its folder goes to *writtenFolder when given. A
// failure (no such session, no frames, a refused start or write) is logged and gives false.
bool ExportRecordingSpan(QString sessionFolder, QString targetFolder, uint32_t firstFrame, uint32_t lastFrame,
                         QString* writtenFolder = nullptr);
