// The memory dialogs' face as a user answers it: the Fill dialog given a record, the
// Download and Upload dialogs cancelled.
#pragma once
#include <optional>
#include <string>
#include <utility>

#include "ide/views/memory_dialogs.h"

namespace windowtest {

class FillAnswer final : public nwb::MemoryDialogs {
public:
    FillAnswer() = default;
    explicit FillAnswer(nwb::FillRecord r) : record(std::move(r)) {}
    std::optional<nwb::FillRecord> RunFillDialog(const nwb::FillRecord&, uint32_t, uint32_t, int) override {
        return record;
    }
    std::optional<nwb::DownloadRecord> RunDownloadDialog(const nwb::DownloadRecord&, int, bool) override {
        return std::nullopt;
    }
    std::optional<nwb::UploadRecord> RunUploadDialog(const nwb::UploadRecord&, uint32_t, uint32_t,
                                                     const std::string&) override {
        return std::nullopt;
    }
    nwb::FillRecord record;
};

}  // namespace windowtest
