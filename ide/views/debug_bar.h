// What the main frame asks of every debugger window alike: forget the
// changed-value marks, take the shown values as valid, go offline or online,
// read and show anew, and keep whether it was open when a session ended.
// The windows implement all seven; a window with nothing to compare or refresh
// implements that operation as empty on purpose. A window whose cells the
// user edits also keeps whom to tell after an edit wrote the target.
#pragma once

namespace nwb {

class TargetWrites;

class DebugBar {
public:
    virtual ~DebugBar() = default;
    virtual void ClearValues() = 0;
    virtual void SetValuesValid(bool valid) = 0;
    virtual void SetOffline(bool offline) = 0;
    virtual void Refresh() = 0;
    virtual void SetShowInDebug(bool show) = 0;
    virtual bool GetShowInDebug() const = 0;
    // Whom to tell after each of the user's edits that wrote the target (null: nobody); a window
    // that writes nothing itself keeps none, on purpose.
    virtual void SetTargetWrites(TargetWrites* writes) = 0;
};

}  // namespace nwb
