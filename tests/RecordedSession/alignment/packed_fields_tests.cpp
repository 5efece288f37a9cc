// Opening, reading and extending containers whose records are packed byte layouts, with the
// alignment check of the sanitizer on.
#include "RecordedSession/PathConversion.h"
#include "RecordedSession/StructuredFileStream.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

TEST(PackedFields, ContainersOpenReadAndGrow)
{
    QTemporaryDir dir;
    const std::wstring path = PathToWide(dir.filePath("packed.zqm").toStdString());
    {
        StructuredFileStream s(ZelkFileIdentifier());
        s.Create(path);
        // Odd names and sizes, so the entries' fields land on every alignment.
        for (const char* name : {"A", "BB", "CCC", "DDDDD", "E"}) {
            auto stream = s.CreateStream(name, 1000 + int(std::strlen(name)));
            stream->WriteAll(name, std::strlen(name));
        }
    }
    for (const bool readOnly : {true, false}) {
        StructuredFileStream s(ZelkFileIdentifier());
        s.Open(path, readOnly);
        for (const char* name : {"A", "BB", "CCC", "DDDDD", "E"}) {
            auto stream = s.GetStream(name);
            EXPECT_EQ(stream->GetPartitionSize(), 1000 + std::int64_t(std::strlen(name)));
            std::string back(std::strlen(name), '\0');
            stream->Seek(0, 0);
            ASSERT_TRUE(stream->ReadExact(back.data(), back.size()));
            EXPECT_EQ(back, name);
        }
        if (!readOnly) s.GetStream("F", true, 333)->WriteAll("F", 1);
    }
    FileAccessor fa(ZelkFileIdentifier());
    fa.Open(path, true);
    EXPECT_EQ(fa.GetStreams().size(), 6u);
}
