// "-i" and "-l": counts and system components of a recording, and its stored log.
#include "zqm_tool/Commands.h"

#include "RecordedSession/ZelkFileDecorator.h"
#include "zqm_tool/Recording.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace zqm {
namespace {

// Two commands work on one recording: one writes its counts and system component text to standard
// output, the other copies its stored log to a file in the working directory. Both open a local
// decorator through OpenRecording, call CloseQuietly before each return, and turn standard
// exceptions into a message and a false result. The log goes through CopyLog, which writes to a
// stream that ExportLog opens and closes.
const char* const kLogName = "zelkgui.log";
// Size asked of each read, 1 MiB, so a log of 2.5 MiB is fetched in three reads, at offsets 0, 1
// MiB and 2 MiB.
constexpr unsigned kLogPiece = 0x100000;

void PrintCounts(IZelkFile& f, bool secondary)
{
    std::cout << "  Sonar Setup count:\t" << f.GetSegmentCount(secondary) << "\n";
    std::cout << "  Water column count:\t" << f.GetScanCount(secondary) << "\n";
    std::cout << "  Bathymetric count:\t" << f.GetBathyCount(secondary) << "\n";
    std::cout << "  Snippet count:\t" << f.GetSnippetCount(secondary) << "\n";
    std::cout << "  Side scan count:\t" << f.GetSideScanCount(secondary) << "\n";
}

// Copies the log piece by piece; a failure is reported and stops the copy.
bool CopyLog(IZelkFile& f, const std::string& file, std::FILE* out)
{
    const std::string failed = "Error when reading from " + file + " or output to " + kLogName + " failed. ";
    try {
        for (std::int64_t offset = 0; offset < f.GetLogSize(); offset += kLogPiece) {
            const std::string piece = f.ReadLog(offset, kLogPiece);
            // Without this check, a log that ends early would be reported as fully exported.
            if (piece.empty()) throw std::runtime_error("the stored log ends before its size");
            // Flushing each piece makes a full disk show up here, while errno still belongs to
            // this write.
            if (std::fwrite(piece.data(), 1, piece.size(), out) != piece.size() || std::fflush(out) != 0)
                throw OutputError(std::strerror(errno));
            std::cout << "." << std::flush;
        }
    } catch (const OutputError& e) {
        // Write failures have a handler of their own, so their message names the log file and not
        // the recording.
        ReportOutputFailure(std::string(kLogName) + ": " + e.what());
        return false;
    } catch (const std::exception& e) {
        std::cout.flush();
        if (*e.what())
            std::cerr << failed << e.what() << std::endl;
        else
            std::cerr << "Unknown error when reading from file " << file << " or output to " << kLogName << " failed."
                      << std::endl;
        return false;
    } catch (...) {
        std::cout.flush();
        std::cerr << "Unknown error when reading from file " << file << " or output to " << kLogName << " failed."
                  << std::endl;
        return false;
    }
    return true;
}

}  // namespace

bool PrintInfo(const std::string& file)
{
    ZelkFileDecorator f;
    bool ok = true;
    try {
        if (!OpenRecording(f, file)) {
            CloseQuietly(f);
            return false;
        }
        std::cout << file << ":\n";
        PrintCounts(f, false);
        std::cout << "  Has POS:\t\t" << (f.HasPositionData() ? "Yes" : "No") << "\n";
        // The segment count alone decides whether secondary streams are listed.
        if (f.GetSegmentCount(true) > 0) {
            std::cout << "Secondary streams:\n";
            PrintCounts(f, true);
        }
        const auto info = f.ReadSystemComponentsInfo();
        const std::string text = info && info->GetCount() > 0 ? info->Serialize() : std::string();
        if (!text.empty()) {
            std::cout << "\n* System components information dump *\n\n" << text;
        } else {
            // Flushing first keeps the two streams in order on a shared terminal. Absent component
            // information is reported, but the result stays true.
            std::cout.flush();
            std::cerr << "\nThere is no system components information in " << file << std::endl;
        }
    } catch (const std::exception& e) {
        ReportException(file, e.what());
        ok = false;
    }
    std::cout.flush();
    CloseQuietly(f);
    return ok;
}

bool ExportLog(const std::string& file)
{
    ZelkFileDecorator f;
    bool copied = false;
    try {
        if (!OpenRecording(f, file)) {
            CloseQuietly(f);
            return false;
        }
        // Tested before fopen, because mode "w" would already empty a log file left from an
        // earlier export.
        if (f.GetLogSize() == 0) {
            std::cerr << "There is no log saved in the file " << file << std::endl;
            CloseQuietly(f);
            return false;
        }
        std::FILE* out = std::fopen(kLogName, "w");
        if (!out) {
            std::cerr << "Error when reading from " << file << " or output to " << kLogName
                      << " failed. " << std::strerror(errno) << std::endl;
            CloseQuietly(f);
            return false;
        }
        copied = CopyLog(f, file, out);
        if (copied) std::cout << "\n";
        // The stream is closed after a failed copy too, but a close error is reported only when
        // the copy had succeeded, so one failure gives one message.
        if (std::fclose(out) != 0 && copied) {
            ReportOutputFailure(std::string(kLogName) + ": " + std::strerror(errno));
            copied = false;
        }
        if (copied) std::cout << "\nLogfile exported to " << kLogName << std::endl;
    } catch (const std::exception& e) {
        ReportException(file, e.what());
        copied = false;
    }
    std::cout.flush();
    CloseQuietly(f);
    return copied;
}

}  // namespace zqm
