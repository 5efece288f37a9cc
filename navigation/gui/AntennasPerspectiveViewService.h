#pragma once
// The antenna views of the INS set-up: a plan view and a side view (profile, or rear when the
// antennas sit at one fore-aft position), fed with the antennas' lever arms.

#include <QObject>

#include <memory>

class AntennasPerspectiveViewDialog;
struct PerspectiveViewDescription;

// A lever arm in metres in the POS body frame: x forward, y starboard, z down.
struct AntennaLeverArm {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class AntennasPerspectiveViewService : public QObject {
    Q_OBJECT
public:
    explicit AntennasPerspectiveViewService(QWidget* parent);
    ~AntennasPerspectiveViewService() override;

    void SetPlanView(const AntennaLeverArm& primary, const AntennaLeverArm& secondary);
    void SetSideView(const AntennaLeverArm& primary, const AntennaLeverArm& secondary);
    void ShowPlanView();
    void ShowSideView();
    void CloseViews();

    AntennasPerspectiveViewDialog* PlanDialog() const { return planDialog.get(); }
    AntennasPerspectiveViewDialog* SideDialog() const { return sideDialog.get(); }

private:
    std::unique_ptr<PerspectiveViewDescription> plan;
    std::unique_ptr<AntennasPerspectiveViewDialog> planDialog;
    std::unique_ptr<PerspectiveViewDescription> profile;
    std::unique_ptr<PerspectiveViewDescription> rear;
    std::unique_ptr<AntennasPerspectiveViewDialog> sideDialog;
};
