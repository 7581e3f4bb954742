// What the build threads, the build commands and the Settings command ask
// of an assembler or linker driver, whatever its tool family: the maker's
// drivers run qasm32.so and qlink32.so, the Xtensa ones assemble nothing and
// link through NrXtensa.so.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ide/project/records.h"
#include "ide/project/tool_drivers.h"

namespace nwb {

class CSettingsSheet;
class NrProject;

// The counts of the last assembly run.
struct AssemblerRunCounts {
    int32_t errors = 0;
    int32_t warnings = 0;
    int32_t statements = 0;
    int32_t pass = 0;
};

class BuildAssembler {
public:
    virtual ~BuildAssembler() = default;
    // One file; true when it was assembled without a failure of the run.
    // `includes` are the files the source pulls in as the project's scan found
    // them (none for the compiler's output); the run's record names them with it.
    virtual bool AssembleFile(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                              const std::string& baseName, const std::vector<std::string>& includes) = 0;
    // The file a run of `baseName` writes; empty when the driver writes none.
    virtual std::string OutputPath(const TARGETINFO& target, const std::string& projectFolder,
                                   const std::string& baseName) const = 0;
    // Whether the next input is the compiler's output (1) or a source (0).
    virtual void SetCompilerOutput(int mark) = 0;
    virtual void ResetCounters() = 0;
    virtual int32_t ErrorTotal() const = 0;
    virtual int32_t WarningTotal() const = 0;
    virtual const AssemblerRunCounts& LastRun() const = 0;
    virtual int IsSettingsModified() const = 0;
    virtual void SetSettingsChanged(int changed) = 0;
};

// Its settings pages (ToolSettingsPages): the linker's page joins the sheet,
// and after OK the page goes back into the settings (the target's spaces included).
class BuildLinker : public ToolSettingsPages {
public:
    virtual ~BuildLinker() = default;
    // One link of the project; true when the linker ran and returned 0.
    virtual bool Link(NrProject& project) = 0;
    virtual int32_t Errors() const = 0;
    virtual int32_t Warnings() const = 0;
    virtual int IsSettingsModified() const = 0;
    virtual void SetSettingsChanged(int changed) = 0;
};

}  // namespace nwb
