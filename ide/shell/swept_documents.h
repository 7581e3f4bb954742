// The frame's documents as every command opens them (File > Open, the recent
// files, the command line, the project's files, a build message, the
// debugger): before a file's document opens, what killed saves left for it is
// cleared or said, so the user hears of a part-written file before typing into
// it, and a later save never drops a kept copy the user was not told of.
#pragma once
#include <functional>
#include <string>

#include "ide/shell/frame_window.h"

namespace nwb {

class SweptDocuments final : public DocumentList {
public:
    // `sweep` clears and says what was left for the one file at its path.
    SweptDocuments(DocumentList* inner, std::function<void(const std::string&)> sweep)
        : inner_(inner), sweep_(std::move(sweep)) {}
    void SetInner(DocumentList* inner) { inner_ = inner; }

    int Count() const override { return inner_->Count(); }
    std::string PathAt(int index) const override { return inner_->PathAt(index); }
    int ActiveIndex() const override { return inner_->ActiveIndex(); }
    bool IsModified(int index) const override { return inner_->IsModified(index); }
    bool Save(int index) override { return inner_->Save(index); }
    bool SaveModifiedQuery(int index) override { return inner_->SaveModifiedQuery(index); }
    std::string SaveFailure(int index) const override { return inner_->SaveFailure(index); }
    void Close(int index) override { inner_->Close(index); }
    // A document already open is only brought forward: its file was swept when it opened.
    bool Open(const std::string& path) override;
    bool IsChangedOnDisk(int index) override { return inner_->IsChangedOnDisk(index); }
    bool IsReadOnly(int index) const override { return inner_->IsReadOnly(index); }
    std::string ActiveSelection() const override { return inner_->ActiveSelection(); }
    void ReloadSettings(int index) override { inner_->ReloadSettings(index); }

private:
    DocumentList* inner_;
    std::function<void(const std::string&)> sweep_;
};

}  // namespace nwb
