// What the plain IDE libraries ask of the user interface: message boxes and
// combo boxes. The Qt front end implements them; tests record them.
#pragma once
#include <string>

namespace nwb {

enum class MsgIcon { None, Error, Warning, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

class UiServices {
public:
    virtual ~UiServices() = default;
    virtual MsgAnswer MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) = 0;
};

// A drop-down list of texts with at most one selected entry.
class ComboBox {
public:
    static constexpr int kNone = -1;  // no entry / no selection

    virtual ~ComboBox() = default;
    virtual void ResetContent() = 0;
    virtual int AddString(const std::string& text) = 0;  // index of the new entry
    virtual int GetCount() const = 0;
    virtual std::string GetText(int index) const = 0;  // index within 0..GetCount()-1
    virtual void SetCurSel(int index) = 0;             // kNone when index is out of range
    virtual int GetCurSel() const = 0;
};

}  // namespace nwb
