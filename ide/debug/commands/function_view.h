// The project bar's function view: its tab shown and hidden, its tree filled
// from the debug target's file and function lists.
// The program implements it; NullFunctionView is for tests that want silence.
#pragma once

namespace nwb {

class FunctionView {
public:
    virtual ~FunctionView() = default;
    virtual void ShowFunctionViewTab() = 0;
    virtual void FillFunctionTree() = 0;
    virtual void HideFunctionViewTab() = 0;
};

class NullFunctionView : public virtual FunctionView {
public:
    void ShowFunctionViewTab() override {}
    void FillFunctionTree() override {}
    void HideFunctionViewTab() override {}
};

}  // namespace nwb
