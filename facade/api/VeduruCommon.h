#pragma once
// What every sub-facade tells about itself: its protege and its grid export facade.

#include <memory>

namespace zelk_gui_facade {

struct GUIProtege;
class PardoExportVeduru;

class IVeduruCommon {
public:
    virtual ~IVeduruCommon() = default;
    virtual int GetProtegeId() = 0;
    virtual std::shared_ptr<GUIProtege> GetProtege() = 0;
    virtual std::shared_ptr<PardoExportVeduru> CreatePardoExportVeduru() = 0;
};

class VeduruCommonBase : public IVeduruCommon {
public:
    explicit VeduruCommonBase(std::shared_ptr<GUIProtege> protege) : m_protege(std::move(protege)) {}
    ~VeduruCommonBase() override = default;

    // The protege's id; 0 without a protege.
    int GetProtegeId() override;
    std::shared_ptr<GUIProtege> GetProtege() override { return m_protege; }
    // None here; the playback sub-facade makes one.
    std::shared_ptr<PardoExportVeduru> CreatePardoExportVeduru() override { return nullptr; }

protected:
    std::shared_ptr<GUIProtege> m_protege;
};

}  // namespace zelk_gui_facade
