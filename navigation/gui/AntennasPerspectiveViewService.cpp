/*
 * Turns lever arms from the body frame into the horizontal and vertical coordinates of three
 * projections and hands them to two dialogs. The plan view has a dialog of its own; profile and
 * rear share the second one, and each SetSideView call chooses between them. Setting a view only
 * updates its dialog, and showing it is a separate call.
 */
#include "navigation/gui/AntennasPerspectiveViewService.h"

#include "navigation/gui/AntennasPerspectiveView.h"

#include <cmath>

namespace {

// The coordinates stay at 0 until a Set call fills them; names, picture and its size in metres are
// fixed here.
std::unique_ptr<PerspectiveViewDescription> Description(const char* title, const char* h, const char* v,
                                                        const char* picture, double width, double height)
{
    auto d = std::make_unique<PerspectiveViewDescription>();
    d->title = QString::fromLatin1(title);
    d->horizontalAxisName = QString::fromLatin1(h);
    d->verticalAxisName = QString::fromLatin1(v);
    d->picture = QString::fromLatin1(picture);
    d->pictureWidth = width;
    d->pictureHeight = height;
    return d;
}

// Antennas closer than this fore and aft are shown from astern.
constexpr double kSameForeAft = 0.1;

}  // namespace

AntennasPerspectiveViewService::AntennasPerspectiveViewService(QWidget* parent)
    : plan(Description("Plan View", "Stbd", "Fwd", ":/iZelk_top", 0.25, 0.35)),
      planDialog(std::make_unique<AntennasPerspectiveViewDialog>(parent)),
      profile(Description("Profile View", "Fwd", "Up", ":/iZelk_side", 0.35, 0.23)),
      rear(Description("Rear View", "Stbd", "Up", ":/iZelk_rear", 0.25, 0.23)),
      sideDialog(std::make_unique<AntennasPerspectiveViewDialog>(parent))
{
}

// Defined here because the header only declares the held types, and unique_ptr needs them complete
// to delete them.
AntennasPerspectiveViewService::~AntennasPerspectiveViewService() = default;

// Starboard runs to the right and forward runs up: x = 2, y = -1 is drawn 1 m left of and 2 m
// above the reference.
void AntennasPerspectiveViewService::SetPlanView(const AntennaLeverArm& primary, const AntennaLeverArm& secondary)
{
    plan->primaryH = primary.y;
    plan->primaryV = primary.x;
    plan->secondaryH = secondary.y;
    plan->secondaryV = secondary.x;
    planDialog->SetView(*plan);
}

void AntennasPerspectiveViewService::SetSideView(const AntennaLeverArm& primary, const AntennaLeverArm& secondary)
{
    // z points down and the view's vertical axis up, hence the minus: z = -3 is drawn 3 m up.
    profile->primaryH = primary.x;
    profile->primaryV = -primary.z;
    profile->secondaryH = secondary.x;
    profile->secondaryV = -secondary.z;
    rear->primaryH = primary.y;
    rear->primaryV = -primary.z;
    rear->secondaryH = secondary.y;
    rear->secondaryV = -secondary.z;
    // In profile, antennas at nearly one x would stand in one vertical line. So x = 1.00 and 1.05
    // give the rear view, 1.0 and 3.0 the profile.
    sideDialog->SetView(std::fabs(primary.x - secondary.x) < kSameForeAft ? *rear : *profile);
}

void AntennasPerspectiveViewService::ShowPlanView()
{
    planDialog->show();
}

void AntennasPerspectiveViewService::ShowSideView()
{
    sideDialog->show();
}

void AntennasPerspectiveViewService::CloseViews()
{
    planDialog->close();
    sideDialog->close();
}

#include "moc_AntennasPerspectiveViewService.cpp"
