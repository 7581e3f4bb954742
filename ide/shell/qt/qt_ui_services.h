// The frame's message boxes as Qt boxes. A box asked from a worker thread is
// shown by the UI thread while the worker waits for the answer.
#pragma once
#include <QString>

#include "ide/project/ui_services.h"

namespace nwb::qt {

class QtUiServices : public UiServices {
public:
    explicit QtUiServices(QString caption = "NWB") : caption_(std::move(caption)) {}
    MsgAnswer MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) override;
    // "File Reading Errors" with the list of files the reader could not open.
    void ShowFileReadError(const std::string& text) override;

private:
    QString caption_;
};

}  // namespace nwb::qt
