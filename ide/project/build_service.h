// What the debug commands and the project model ask of the build side: the
// build command and its threads, the error totals and settings-changed tests
// of the tool drivers, and the editor-marker and file-opening helpers of the
// build command group. The build integration implements it; tests script it.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace nwb {

class BuildService {
public:
    // OpenFileAtLine's markers.
    static constexpr int kNoMarker = 0;
    static constexpr int kCurrentPositionMarker = 1;

    virtual ~BuildService() = default;

    // Starts the compile-project and/or link thread (or the library thread)
    // and returns at once; mode 0 is the run commands' build check.
    virtual void BuildProject(int mode) = 0;
    // True while any of the four build threads (compile project, link,
    // compile one file, build library) runs.
    virtual bool IsBuildThreadRunning() const = 0;

    // Error totals of the last build; 0 for a driver the target lacks.
    virtual int GetCompilerErrorCount() const = 0;
    virtual int GetAssemblerErrorCount() const = 0;
    virtual int GetLinkerErrorCount() const = 0;

    // Settings changed since the last build, per driver (false without one).
    virtual bool IsCompilerSettingsModified() const = 0;
    virtual bool IsAssemblerSettingsModified() const = 0;
    virtual bool IsLinkerSettingsModified() const = 0;

    // Which drivers the target has (the run commands need linker and assembler).
    virtual bool HasCompiler() const { return false; }
    virtual bool HasAssembler() const { return true; }
    virtual bool HasLinker() const { return true; }
    // The values the linker and assembler drivers hand to the project's
    // out-of-date test: the run commands and Build run the same test.
    virtual void GetOutOfDateValues(bool& hexOutput, bool& absoluteAssembly, bool& bothOutputs) const = 0;
    // An application whose link would read no object or library: the build says so and links
    // nothing, and a debug command has nothing to download.
    virtual bool NothingToLink() const = 0;

    // The linker driver's overlay switch (the one that writes "-v" and the bank
    // vector) and its symbol definitions (name, value text) in list order; off
    // and none for a target without the maker's linker.
    virtual bool LinkerOverlaySupport() const = 0;
    virtual std::vector<std::pair<std::string, std::string>> LinkerSymbolDefinitions() const = 0;

    // Editor markers of every open view.
    virtual void ClearSourceMarkers() = 0;
    virtual void ClearErrorMarkers() = 0;
    // Opens path at the 0-based line with the given marker; searches the
    // assembler's include folders when path does not exist as given.
    virtual void OpenFileAtLine(std::string& path, int line0, int marker) = 0;
};

}  // namespace nwb
