/*
 * Gathers what an exporter needs in a single visit to the machine's thread, so that no other call
 * served by that thread can change the session or the state between two of the reads.
 */
#include "machines/PlaybackSnapshot.h"

#include "Engine/PlaybackStateManager.h"
#include "RecordedSession/RecordedSession.h"
#include "machines/RecordedDataMachine.h"
#include "model/ISonarSetup.h"
#include "model/SystemState.h"

#include <functional>

PlaybackSnapshot ReadPlaybackSnapshot(const std::shared_ptr<RecordedDataMachine>& machine, const char* caller)
{
    PlaybackSnapshot view;
    if (!machine)
        return view;
    std::function<void()> work = [&] {
        RecordedSession* session = machine->GetRecordedSession();
        PlaybackStateManager* state = machine->GetPlaybackStateManager();
        if (!session || !state)
            return;
        view.folder = session->CurrentFolderPath();
        view.privilege = session->GetPrivilege();
        view.orientationOverride = session->GetOrientationAngleOverride();
        view.setup = state->SnapshotSonarSetup();
        view.state = state->SnapshotSystemState();
        // Set last: if one of the reads throws, _RunOnMachineThread only logs it and open stays
        // false.
        view.open = true;
    };
    machine->_RunOnMachineThread(caller, work);
    return view;
}
