// The project's files: sources kept as file settings and as source nodes in
// step, web files, the dependency list, and relocation of a moved project.
#include <algorithm>
#include <unordered_set>

#include "ide/project/project.h"
#include "ide/project/project_paths.h"
#include "ide/project/text_lines.h"

namespace nwb {
namespace {

constexpr const char* kConvertedFolder = "C Source/";
constexpr const char* kConvertedExtension = ".c";
constexpr const char* kUnreadableText = "NWB can not find or open the following files:";
constexpr const char* kUnreadableSeparator = "\r\r\n";
constexpr const char* kNotStorableText =
    "This file cannot be added to the project: its path holds a line break, a folder or file name that "
    "begins with a blank, or a file name that ends with one.\n\n";

// The converted source of a web file in `folder`.
std::string ConvertedSource(const std::string& folder, const std::string& baseName, const std::string& extension) {
    const std::string bare = extension.empty() ? extension : extension.substr(1);
    return folder + kConvertedFolder + baseName + "_" + bare + kConvertedExtension;
}

}  // namespace

int NrProject::AddFile(std::string& path) {
    if (!ppath::CanBeStored(path)) {
        m_ui.MessageBox(kNotStorableText + path, MsgIcon::Error, MsgButtons::Ok);
        return kFileRefused;
    }
    if (m_frame.HasWebSupport() && m_frame.IsKnownFileType(path))
        return AddWebFile(ppath::Absolute(ppath::FromStored(path), m_projectFolder));
    return AddSourceFile(path);
}

int NrProject::AddSourceFile(std::string& path) {
    path = ppath::Absolute(ppath::FromStored(path), m_projectFolder);
    int result = 1;
    for (const auto& node : m_sources) {
        if (ppath::Absolute(node.path, m_projectFolder) == path) {
            result = 0;
            break;
        }
    }
    if (result == 1) {
        NrSourceFileNode node;
        node.path = path;
        node.fileName = ppath::FileName(path);
        node.baseName = ppath::BaseName(path);
        node.folder = ppath::Folder(path);
        node.relativeFolder =
            ppath::LiesUnder(node.folder, m_projectFolder) ? node.folder.substr(m_projectFolder.size()) : node.folder;
        node.buildNeeded = 1;
        m_sources.push_back(std::move(node));
    }
    RebuildFileSettings(false);
    UpdateDependencies(true);
    return result;
}

int NrProject::AddWebFile(const std::string& path) {
    for (const auto& web : m_webFiles)
        if (web.folder + web.fileName == path) return 0;
    NrFile web;
    web.folder = ppath::Folder(path);
    web.baseName = ppath::BaseName(path);
    web.fileName = ppath::FileName(path);
    web.relativeFolder =
        ppath::LiesUnder(web.folder, m_projectFolder) ? web.folder.substr(m_projectFolder.size()) : web.folder;
    web.path = web.relativeFolder + web.fileName;
    web.conversionNeeded = 1;
    m_webFiles.push_back(std::move(web));
    return 1;
}

int NrProject::RemoveFile(const std::string& path) {
    const std::string native = ppath::FromStored(path);
    if (m_frame.HasWebSupport() && m_frame.IsKnownFileType(native)) {
        // Web files are named by their project-relative path.
        const std::string relative =
            ppath::LiesUnder(native, m_projectFolder) ? native.substr(m_projectFolder.size()) : native;
        return RemoveWebFile(relative);
    }
    const int result = RemoveSourceFile(native);
    UpdateDependencies(true);
    return result;
}

int NrProject::RemoveSourceFile(const std::string& path) {
    const std::string full = ppath::Absolute(ppath::FromStored(path), m_projectFolder);
    int result = 0;
    for (auto it = m_sources.begin(); it != m_sources.end(); ++it) {
        if (it->path == full) {
            m_sources.erase(it);  // the option lists go with their last owner
            result = 1;
            break;
        }
    }
    RebuildFileSettings(false);
    return result;
}

int NrProject::RemoveWebFile(const std::string& path) {
    const std::string native = ppath::FromStored(path);
    auto it = std::find_if(m_webFiles.begin(), m_webFiles.end(), [&](const NrFile& w) { return w.path == native; });
    if (it == m_webFiles.end()) return 0;
    const std::string converted = ConvertedSource(ppath::Folder(native), it->baseName, ppath::Extension(it->fileName));
    m_webFiles.erase(it);
    RemoveFile(converted);
    return 1;
}

void NrProject::SetIncludePaths(const std::string& text) {
    m_includeFolders.clear();
    size_t start = 0;
    while (true) {
        const size_t cut = text.find_first_of(";,", start);
        std::string piece(text::Trim(std::string_view(text).substr(start, cut == std::string::npos ? cut : cut - start)));
        piece = ppath::FromStored(piece);
        if (!piece.empty() && piece.back() != ppath::kSeparator) piece += ppath::kSeparator;
        m_includeFolders.push_back(piece);
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
}

void NrProject::BuildSourceNodes() {
    for (auto& entry : m_fileSettings) {
        NrSourceFileNode node;
        node.path = ppath::Absolute(entry.path, m_projectFolder);
        node.folder = ppath::Folder(node.path);
        node.relativeFolder =
            ppath::LiesUnder(node.folder, m_projectFolder) ? node.folder.substr(m_projectFolder.size()) : node.folder;
        node.fileName = ppath::FileName(node.path);
        node.baseName = ppath::BaseName(node.path);
        node.options = entry.options;
        node.buildNeeded = 1;
        entry.path = node.relativeFolder + node.fileName;
        m_sources.push_back(std::move(node));
    }
}

void NrProject::RebuildFileSettings(bool absolute) {
    m_fileSettings.clear();
    for (const auto& node : m_sources) {
        SRCFILEINFO entry;
        entry.options = node.options;
        if (absolute || !ppath::LiesUnder(node.folder, m_projectFolder))
            entry.path = node.path;
        else
            entry.path = node.folder.substr(m_projectFolder.size()) + node.fileName;
        m_fileSettings.push_back(std::move(entry));
    }
}

std::string NrProject::DependencyForm(const std::string& path, bool absolute) const {
    const std::string folder = ppath::Folder(path);
    if (absolute || !ppath::LiesUnder(folder, m_projectFolder)) return path;
    return folder.substr(m_projectFolder.size()) + ppath::FileName(path);
}

void NrProject::RebuildDependencyList(bool absolute) {
    m_dependencies.clear();
    std::unordered_set<std::string> seen;
    for (const auto& node : m_sources) {
        for (const auto& include : node.includes) {
            std::string entry = DependencyForm(include, absolute);
            if (seen.insert(entry).second) m_dependencies.push_back(std::move(entry));
        }
    }
    // A file that some source includes never stays a source.
    for (auto it = m_sources.begin(); it != m_sources.end();) {
        auto next = std::next(it);
        if (seen.count(DependencyForm(it->path, absolute))) RemoveSourceFile(it->path);
        it = next;
    }
}

bool NrProject::IsDependency(const std::string& name) const {
    return std::find(m_dependencies.begin(), m_dependencies.end(), name) != m_dependencies.end();
}

void NrProject::UpdateDependencies(bool quiet) {
    NrCommonAssembler* assembler = m_tools.GetAssembler();
    if (assembler)
        SetIncludePaths(assembler->GetIncludePath());
    else
        m_includeFolders.clear();
    ScanCache cache;
    ScanContext context{m_projectFolder, assembler && assembler->IsCompatibilityMode(), &cache};
    std::vector<std::string> unreadable;
    for (auto& node : m_sources) {
        node.CollectIncludeFolders(m_cOptions);
        std::vector<std::string> folders = m_includeFolders;
        folders.insert(folders.end(), node.includeFolders.begin(), node.includeFolders.end());
        node.ScanDependencies(folders, unreadable, context);
    }
    for (const auto& web : m_webFiles)
        if (!ppath::FileExists(ppath::Absolute(web.path, m_projectFolder))) unreadable.push_back(web.path);
    RebuildDependencyList(false);
    if (!quiet && !unreadable.empty()) {
        std::string text = kUnreadableText;
        for (const auto& name : unreadable) text += kUnreadableSeparator + name;
        m_ui.ShowFileReadError(text);
    }
}

void NrProject::MoveProject(const std::string& newFolderIn) {
    const std::string oldFolder = m_projectFolder;
    const std::string newFolder = ppath::WithTrailingSeparator(newFolderIn);
    for (auto& node : m_sources) {
        if (!ppath::LiesUnder(node.folder, oldFolder)) continue;
        const std::string rest = node.folder.substr(oldFolder.size());
        node.folder = newFolder + rest;
        node.relativeFolder = rest;
        node.path = newFolder + rest + node.fileName;
    }
    for (auto& web : m_webFiles) {
        if (!ppath::LiesUnder(web.folder, oldFolder)) continue;
        web.folder = newFolder + web.folder.substr(oldFolder.size());
    }
    m_projectFolder = newFolder;
    m_workspacePath = m_projectFolder + m_fileTitle;
    // Breakpoints keep their place in the project's tree.
    for (auto& file : m_frame.GetBreakpointFiles())
        if (ppath::LiesUnder(file.name, oldFolder)) file.name = newFolder + file.name.substr(oldFolder.size());
    RebuildFileSettings(false);
    UpdateDependencies(false);
}

}  // namespace nwb
