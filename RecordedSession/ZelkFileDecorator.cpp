/*
 * Chooses the implementation for a recording file and replaces the held one. Open probes the
 * version numbers, closes the probe, and only then installs and opens the matching reader; Create
 * skips the probe and starts a ZelkFile_V7.
 */
#include "RecordedSession/ZelkFileDecorator.h"

#include "RecordedSession/PathConversion.h"
#include "RecordedSession/StructuredFileStream.h"
#include "RecordedSession/ZelkFileAdaptor.h"
#include "RecordedSession/ZelkFile_V705.h"

#include <log4cpp/Category.hh>

namespace {
log4cpp::Category& s_zelkFileDecoratorLog = log4cpp::Category::getInstance("ZelkFileDecorator");
}

ZelkFileDecorator::ZelkFileDecorator() : m_impl(std::make_unique<ZelkFile_V7>()) {}

// An exception that leaves a destructor ends the program, so a std::exception from Close is logged
// and goes no further.
ZelkFileDecorator::~ZelkFileDecorator()
{
    try {
        if (m_impl) m_impl->Close();
    } catch (const std::exception& e) {
        s_zelkFileDecoratorLog.errorStream() << "ZelkFileDecorator::~ZelkFileDecorator : " << e.what();
    }
}

// The minor version counts only for format 7: 7 with minor 4 gives V704, 5 gives V705, 6 gives V7,
// while format 6 gives Adaptor whatever its minor version.
ZelkFileDecorator::Kind ZelkFileDecorator::SelectKind(std::uint32_t format, std::uint32_t minorVersion)
{
    if (format != 7) return Kind::Adaptor;
    if (minorVersion < 5) return Kind::V704;
    if (minorVersion == 5) return Kind::V705;
    return Kind::V7;
}

void ZelkFileDecorator::Create(const std::string& path)
{
    // The old implementation is destroyed first, so whatever it holds is released before the new
    // file is created.
    m_impl.reset();
    m_impl = std::make_unique<ZelkFile_V7>();
    m_kind = Kind::V7;
    m_impl->Create(path);
}

bool ZelkFileDecorator::Open(const std::string& path, bool readOnly)
{
    std::uint32_t format = 0, minor = 0;
    {
        // Always a read-only look: the version numbers need no write access, and a writable
        // probe would correct a cut-short file before the caller has decided to.
        StructuredFileStream probe(ZelkFileIdentifier());
        probe.Open(PathToWide(path), true);
        format = probe.GetFormat();
        minor = probe.GetMinorVersion();
        probe.Close();
    }
    const Kind kind = SelectKind(format, minor);
    std::unique_ptr<IZelkFile> next;
    switch (kind) {
    case Kind::V7: next = std::make_unique<ZelkFile_V7>(); break;
    case Kind::V705: next = std::make_unique<ZelkFile_V705>(); break;
    case Kind::V704: next = std::make_unique<ZelkFile_V704>(); break;
    case Kind::Adaptor: next = std::make_unique<ZelkFileAdaptor>(); break;
    }
    // An exception from the probe leaves the held implementation and m_kind as they were. From
    // here on the old one is gone, even if the open below fails.
    m_impl = std::move(next);
    m_kind = kind;
    return m_impl->Open(path, readOnly);
}
