// What the build command group uses of the main frame: the program folder,
// message boxes, the dispatcher and the stop flag; the build pane and the
// tool pane; the worker slots; the documents it saves, opens and takes the
// current file from; the connection and session its update rules ask, and
// the window's Build toolbar. The frame implements it; the group sees
// nothing else of the frame.
#pragma once
#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "ide/project/frame_dispatcher.h"
#include "ide/project/ui_services.h"
#include "ide/shell/frame_window.h"
#include "ide/shell/frame_worker.h"

namespace nwb {

class BuildFrame {
public:
    virtual ~BuildFrame() = default;

    // ---- program, user and thread ----
    virtual const std::string& GetProgramFolder() const = 0;
    virtual UiServices& GetUi() = 0;
    virtual FrameDispatcher& GetDispatcher() = 0;
    virtual std::atomic<int>& StopBuildFlag() = 0;
    // The chip's web-file support, when no project's services answer it.
    virtual int HasWebSupport() const = 0;

    // ---- panes (any thread) ----
    virtual void OutputBuild(const std::string& text) = 0;
    virtual void ClearBuildOutput() = 0;
    virtual void OutputToolText(const std::string& text) = 0;

    // ---- workers ----
    virtual void StartWorker(Worker which, std::function<void()> body) = 0;
    virtual bool IsBuildRunning() const = 0;
    // UI thread: pumps until none of the workers runs, then joins them.
    virtual void WaitForWorkers(std::initializer_list<Worker> which) = 0;

    // ---- documents ----
    // Saves every modified document; answers those whose edits stay unsaved
    // (the user cancelled, or the write failed: then why).
    virtual std::vector<UnsavedDocument> SaveModifiedDocuments() = 0;
    virtual bool OpenSourceFile(std::string& path) = 0;
    virtual void GetCurrentFilePath(std::string& path) const = 0;

    // ---- the debug group's state and the window (null without one) ----
    virtual bool IsConnected() const = 0;
    virtual bool IsDebugSession() const = 0;
    virtual FrameWindow* Window() = 0;
};

}  // namespace nwb
