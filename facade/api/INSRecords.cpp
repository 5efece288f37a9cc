/*
 * Compares, tests and pre-fills plain records of the facade, without locks or signals. Equality
 * goes field by field, and the status record gets its initial texts on construction.
 */
#include "facade/api/IINSVeduru.h"
#include "facade/api/NTRIPVeduru.h"

namespace zelk_gui_facade {

// Every field of the record takes part. A field added to the struct must be added here too, or two
// records that differ only in it compare equal.
bool INSConnectionInfo::operator==(const INSConnectionInfo& o) const
{
    return providerType == o.providerType && firmwareMajor == o.firmwareMajor && firmwareMinor == o.firmwareMinor &&
           firmwareBuild == o.firmwareBuild && firmwareSupported == o.firmwareSupported &&
           statusBarEnabled == o.statusBarEnabled && integratedControl == o.integratedControl &&
           statusBarShown == o.statusBarShown && insDataConnected == o.insDataConnected &&
           posAnswering == o.posAnswering &&
           tss1Active == o.tss1Active && tss1Port == o.tss1Port && tss1BaudRate == o.tss1BaudRate;
}

bool NtripSettings::HasAccessData() const
{
    // Port, user and password are not tested: a caster that needs no login passes, while input
    // type 0 (none) fails even with server and mount point set.
    return !server.isEmpty() && !mountPoint.isEmpty() && inputType != 0;
}

}  // namespace zelk_gui_facade

#include "facade/api/IApplanixStatusVeduru.h"
#include "facade/api/IApplanixVeduru.h"

namespace zelk_gui_facade {

bool NmeaOutput::operator==(const NmeaOutput& o) const
{
    return talker == o.talker && formulaBits == o.formulaBits && updateRate == o.updateRate &&
           rollSense == o.rollSense && pitchSense == o.pitchSense && heaveSense == o.heaveSense;
}

ApplanixStatusInfo::ApplanixStatusInfo()
{
    parts[Faults].text = QStringLiteral("No faults detected");
    parts[Faults].colour = 8;
    lbandStatus = lbandFrequency = lbandBitRate = lbandEngineMode = QStringLiteral("Not Ready");
    lbandSnr = QStringLiteral("Not Available");
    lbandLibraryActive = QStringLiteral("Not Active");
    lbandSubscriptionStart = lbandSubscriptionExpiry = lbandSubscribedEngineMode = lbandReceiverOperationMode =
        lbandMarineStarOperationMode = QStringLiteral("N/A");
}

}  // namespace zelk_gui_facade
