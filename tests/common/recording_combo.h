// A combo box that only keeps its entries and selection, for the device
// database's list queries in tests.
#pragma once
#include <string>
#include <vector>

#include "ide/project/ui_services.h"

namespace nwbtest {

class RecordingCombo : public nwb::ComboBox {
public:
    void ResetContent() override {
        items.clear();
        selected = kNone;
    }
    int AddString(const std::string& text) override {
        items.push_back(text);
        return static_cast<int>(items.size()) - 1;
    }
    int GetCount() const override { return static_cast<int>(items.size()); }
    std::string GetText(int index) const override { return items.at(static_cast<size_t>(index)); }
    void SetCurSel(int index) override { selected = index; }
    int GetCurSel() const override { return selected; }

    std::vector<std::string> items;
    int selected = kNone;
};

}  // namespace nwbtest
