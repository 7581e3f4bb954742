// The run's questions and messages as message boxes over the sheet's owner.
#pragma once
#include "kernelgen/generator.h"

class QWidget;

namespace kernelgen::qt {

class QtKernelPrompts final : public KernelPrompts {
public:
    explicit QtKernelPrompts(QWidget* owner) : owner_(owner) {}
    bool AskYesNo(const std::string& text) override;
    void Show(const std::string& text, NoticeIcon icon) override;

private:
    QWidget* owner_;
};

}  // namespace kernelgen::qt
