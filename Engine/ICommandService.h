#pragma once
// Executor of the text commands that the command service does not handle itself (the data
// machine of a live head). Runs on the data machine's thread.

#include <QString>

class ICommandService {
public:
    virtual ~ICommandService() = default;
    // One received command text (line end included); returns the reply without a final line end.
    virtual QString ExecuteCommand(const QString& text) = 0;
};
