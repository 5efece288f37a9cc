#pragma once
// Processes a whole recording file after the fact.

#include <memory>

class IZelkFile;

class IFileProcessor {
public:
    virtual ~IFileProcessor() = default;
    // Takes ownership of an opened recording file.
    virtual void SetFile(std::unique_ptr<IZelkFile> file) = 0;
    virtual bool Process() = 0;
    virtual void Cancel() = 0;
};
