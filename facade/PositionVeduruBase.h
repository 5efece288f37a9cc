#pragma once
// The base of the position sub-facades: receives the position data parser's set-up and status
// notices on the GUI thread and keeps the description of the sonar's INS.

#include "model/INSSystem.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class INSSetup;
class INSStatus;
class PositionDataParser;

namespace zelk_gui_facade {
namespace ins {

class IINSChangeHandler {
public:
    virtual ~IINSChangeHandler() = default;
    virtual void OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t flags) = 0;
    virtual void OnINSStatusChanged(std::shared_ptr<INSStatus> status, uint64_t flags) = 0;
};

// Lives on the GUI thread without a parent, so that the parser's signals (emitted on a
// processing thread) reach the handler queued on the GUI thread.
class INSChangeReceiver : public QObject {
    Q_OBJECT
public:
    explicit INSChangeReceiver(IINSChangeHandler* handler) : m_handler(handler) {}

    void OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t flags);
    void OnINSStatusChanged(std::shared_ptr<INSStatus> status, uint64_t flags);

private:
    IINSChangeHandler* m_handler;  // not owned
};

}  // namespace ins

class PositionVeduruBase : public ins::IINSChangeHandler {
public:
    PositionVeduruBase();
    ~PositionVeduruBase() override;
    PositionVeduruBase(const PositionVeduruBase&) = delete;
    PositionVeduruBase& operator=(const PositionVeduruBase&) = delete;

    // On the POS system type bit: a new type code brings that IMU's defaults; then
    // OnINSSystemChanged.
    void OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t flags) override;
    void OnINSStatusChanged(std::shared_ptr<INSStatus> status, uint64_t flags) override;
    // Joins the parser's notices; a null parser does nothing.
    virtual void SetParser(PositionDataParser* parser);
    virtual void OnINSSystemChanged() = 0;

    // A new system from the part number's catalogue values; then OnINSSystemChanged.
    void SetPartNumber(QString partNumber);

    const INSSystem& GetSystem() const { return m_system; }

protected:
    virtual void _BeforeParserChange() {}

    ins::INSChangeReceiver* m_receiver;
    INSSystem m_system;
};

}  // namespace zelk_gui_facade
