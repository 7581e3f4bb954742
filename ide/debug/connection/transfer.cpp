// The started operations of the connection: program downloads (hex file, COFF chain), file
// downloads into a memory window (hex, binary) and fills, all as memory writes on a worker.
#include <algorithm>
#include <cstdio>

#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"
#include "platform/cpu_affinity.h"
#include "platform/regular_file.h"

namespace targetconn {

namespace {
// Allowed for each write request, not for the whole transfer.
constexpr int kWriteTimeoutMs = 20000;
// The longest program or memory file read: the hex text of a full 16 MB OrvoN memory space, with
// room to spare. A FIFO or device named as the file is refused, not waited on.
constexpr uint64_t kMaxProgramFileBytes = 128ull << 20;

// Every failure becomes one false, so a missing file, one over the limit and one that is not a
// regular file are all refused with the same words.
bool ReadWholeFile(const std::string& path, std::string& text) {
    return platform::ReadRegularFile(path, text, kMaxProgramFileBytes) == platform::InputError::None;
}

bool IsProgramDownload(int code) { return code == code::kDownloadCoff || code == code::kDownloadHex; }

// Why a task is refused, as the command that started it says so.
constexpr const char* kUnreadableFile = "The file %s cannot be read.";
constexpr const char* kNotIntelHex = "The file %s is not an Intel HEX file.";
// Both ranges are printed with inclusive ends, so the caller takes one off the window's exclusive
// end.
constexpr const char* kOutsideWindow = "The file's data at %Xh-%Xh lies outside the window's range %Xh-%Xh.";
constexpr const char* kOutsideRegisterFile =
    "The program's register-file data at %Xh-%Xh lies outside the register file of %u bytes (0h-%Xh).";
constexpr const char* kNoMemoryForFile = "The load file %s was not loaded: this target has no memory for its data.";
constexpr const char* kUnknownSpace = "The program holds data for a memory this target does not have (space class %u).";
constexpr const char* kNoProgramData = "The program's data could not be read.";
constexpr const char* kFillBackwards = "The fill's end %Xh lies below its start %Xh.";
constexpr const char* kNoRoute = "This target has no memory to write for this window.";
constexpr const char* kWriteRefused = "The target refused the write at %Xh.";

template <class... Args>
std::string Said(const char* format, Args... args) {
    // The first pass only measures. The buffer gets one more byte for the terminator, which is
    // popped at the end. A formatting error (negative n) leaves room for the terminator alone and
    // gives "". The arguments go through C varargs, so strings must be passed as c_str().
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.pop_back();
    return text;
}

// The first unit an image holds and the last (an empty image holds none).
std::pair<uint32_t, uint32_t> Extent(const Image& image) {
    // UINT64_MAX marks that nothing was found, which no 32-bit address can equal. Segments of 10h
    // bytes at 100h and 1 byte at 200h give {100h, 200h}; an empty image gives {0, 0}, the same as
    // a single byte at 0.
    uint64_t first = UINT64_MAX, last = 0;
    for (const Segment& s : image) {
        if (s.bytes.empty()) continue;
        first = std::min<uint64_t>(first, s.address);
        last = std::max<uint64_t>(last, s.address + s.bytes.size() - 1);
    }
    return {static_cast<uint32_t>(first == UINT64_MAX ? 0 : first), static_cast<uint32_t>(last)};
}
}  // namespace

// Returns false so that a failing step can end with "return Refuse(...)". The text is a plain
// string written on the worker, so it may be read only after taskDone_ is set.
bool NrPandexComm::Refuse(std::string why) {
    taskRefusal_ = std::move(why);
    return false;
}

// Empty from the start of a program download until that download is whole; a failed one leaves it
// empty. File downloads into a window and fills leave it as it was.
std::vector<LoadedRun> NrPandexComm::LoadedProgram() const {
    std::lock_guard<std::mutex> lock(loadedLock_);
    return loaded_;
}

std::vector<LoadedRun> NrPandexComm::LoadedProgramData() const {
    std::lock_guard<std::mutex> lock(loadedLock_);
    return loadedData_;
}

std::vector<LoadedRun> NrPandexComm::Runs(const Image& image) {
    std::vector<LoadedRun> runs;
    for (const Segment& s : Normalize(image))
        if (!s.bytes.empty()) runs.push_back({s.address, static_cast<uint32_t>(s.bytes.size())});
    return runs;
}

void NrPandexComm::NoteProgram(const Image& program) { loading_ = Runs(program); }

// Returns 1 when the worker was started, which says nothing of success: that is in taskOk_ once
// taskDone_ is set. The worker reads the application name, data file names, fill and pad settings
// from the members, so they must stay unchanged until then.
int NrPandexComm::StartTask(int code, const DownloadRequest* request) {
    if (!started_ || !linkUp_ || busy_ || running_) return 0;
    // busy_ falls just before the old worker's last store, so that worker may still be ending
    // here. Joining it first keeps its late taskDone_ = true from overwriting the false set below,
    // and assigning to a joinable thread would terminate the program.
    if (worker_.joinable()) worker_.join();
    busy_ = true;
    taskDone_ = false;
    externalBreak_ = 0;
    checksum_ = 0;
    byteCount_ = 0;
    progressStatus_ = 0;
    progressSize_ = 0;
    const DownloadRequest copy = request != nullptr ? *request : DownloadRequest{};
    // Copied on the caller's thread, before this call returns, since the caller may free the chain
    // afterwards.
    std::vector<ChainPiece> chain = code == code::kDownloadCoff ? CopyChain() : std::vector<ChainPiece>{};
    if (IsProgramDownload(code)) {
        std::lock_guard<std::mutex> lock(loadedLock_);
        loaded_.clear();
        loadedData_.clear();
    }
    // No lock is needed for these: the previous worker is joined and the next not yet started, and
    // the readers on other threads only see loaded_ and loadedData_.
    loading_.clear();
    loadingData_.clear();
    taskRefusal_.clear();
    worker_ = std::thread([this, code, copy, chain = std::move(chain), gate = taskStartGate_] {
        if (gate) gate();
        // Hundreds of exchanges in short turns: both ends on one processor.
        const platform::CurrentCpuScope here;
        KeepSimulatorOn(here.Cpu());
        // Whole only when the target acknowledged every byte of the image.
        const bool ok = RunTask(code, copy, chain) && byteCount_ == progressSize_;
        if (ok && IsProgramDownload(code)) {
            std::lock_guard<std::mutex> lock(loadedLock_);
            loaded_ = loading_;
            loadedData_ = loadingData_;
        }
        // The result and the refusal text are in place before the flags change. taskDone_ comes
        // last, so whoever sees it set also finds busy_ cleared and the outcome final.
        taskOk_ = ok;
        busy_ = false;
        taskDone_ = true;
    });
    return 1;
}

std::optional<MemoryRoute> NrPandexComm::ProgramRoute() const { return FindMemoryRoute(family_, code::kWriteCode); }

std::vector<NrPandexComm::ChainPiece> NrPandexComm::CopyChain() const {
    std::vector<ChainPiece> out;
    for (const NrCoffDownloadStructure* piece = chain_; piece != nullptr; piece = piece->next) {
        // Skipped before the data pointer is looked at, so an empty piece without bytes is no
        // error; only a length with a null pointer counts as missing. That is refused later by
        // DownloadChain, on the worker, where the reason can be kept.
        if (piece->length == 0) continue;
        ChainPiece copy;
        copy.segment.address = piece->address;
        copy.spaceClass = piece->spaceClass;
        copy.missing = piece->data == nullptr;
        if (!copy.missing) copy.segment.bytes.assign(piece->data, piece->data + piece->length);
        out.push_back(std::move(copy));
    }
    return out;
}

// Tasks that write one memory only build their image and route in the switch and share the tail,
// which sizes and writes it. Program downloads that may reach several memories return early and
// set their own progress size in WriteProgramParts.
bool NrPandexComm::RunTask(int code, const DownloadRequest& request, const std::vector<ChainPiece>& chain) {
    Image image;
    std::optional<MemoryRoute> route;
    switch (code) {
        case code::kDownloadCoff: return DownloadChain(chain);
        case code::kDownloadHex: {
            std::string text;
            if (!ReadWholeFile(applicationName_, text)) return Refuse(Said(kUnreadableFile, applicationName_.c_str()));
            if (!ParseIntelHex(text, image)) return Refuse(Said(kNotIntelHex, applicationName_.c_str()));
            route = ProgramRoute();
            NoteProgram(image);
            // Only the low byte of the pad value is used: 12FFh pads with FFh. The pad bytes are
            // written, counted and summed like the file's own.
            if (padMode_ != 0) image = Pad(image, programLength_, static_cast<uint8_t>(padValue_));
            if (!dataFileNames_.empty()) return DownloadHexWithDataFiles(std::move(image));
            break;
        }
        case code::kDownloadHexToMemory:
        case code::kDownloadBinaryToMemory: {
            std::string text;
            if (!ReadWholeFile(request.path, text)) return Refuse(Said(kUnreadableFile, request.path.c_str()));
            if (code == code::kDownloadHexToMemory) {
                if (!ParseIntelHex(text, image)) return Refuse(Said(kNotIntelHex, request.path.c_str()));
            } else {
                // A binary file carries no address of its own, so it goes to the load address when
                // one was given and otherwise to the window's start.
                const uint32_t at = request.addressGiven != 0 ? request.loadAddress : request.windowStart;
                image.push_back({at, std::vector<uint8_t>(text.begin(), text.end())});
            }
            // The window's end is exclusive: 100h to 200h admits data up to 1FFh, and the message
            // names 1FFh. The test comes before the padding and before the first write, so a
            // refused file changes nothing in the target.
            if (!Within(image, request.windowStart, request.windowEnd)) {
                const auto [first, last] = Extent(image);
                return Refuse(Said(kOutsideWindow, first, last, request.windowStart,
                                   request.windowEnd > request.windowStart ? request.windowEnd - 1 : request.windowStart));
            }
            route = FindMemoryRoute(family_, static_cast<int>(request.writeCode));
            // Into program memory a file is padded as a program download is: the pad the
            // download's settings chose fills the rest of the program length.
            if (request.writeCode == static_cast<uint32_t>(code::kWriteCode) && padMode_ != 0)
                image = Pad(image, programLength_, static_cast<uint8_t>(padValue_));
            break;
        }
        case code::kFillMemory: {
            if (fill_.end < fill_.start) return Refuse(Said(kFillBackwards, fill_.end, fill_.start));
            // The fill's end is inclusive, unlike a download window's: 10h to 1Fh is 10h bytes,
            // and equal ends fill one byte. The sum is made in 64 bits because 0h to FFFFFFFFh
            // would wrap to 0 in 32.
            const uint64_t n = static_cast<uint64_t>(fill_.end) - fill_.start + 1;
            image.push_back({fill_.start, std::vector<uint8_t>(n, static_cast<uint8_t>(fill_.value))});
            route = FindMemoryRoute(family_, static_cast<int>(fill_.writeCode));
            break;
        }
        default: return false;
    }
    if (!route || route->read) return Refuse(kNoRoute);
    image = Normalize(image);
    // Set before the first write: it is the total that progress is measured against, and StartTask
    // calls the task whole only when byteCount_ reaches it.
    progressSize_ = static_cast<uint32_t>(ByteCount(image));
    return WriteImage(*route, image);
}

bool NrPandexComm::WriteImage(const MemoryRoute& route, const Image& image) {
    for (const Segment& segment : image) {
        for (size_t done = 0; done < segment.bytes.size();) {
            // Looked at between requests, so a break takes effect after the one under way. It
            // leaves no refusal text, and what was already written stays in the target.
            if (externalBreak_ != 0) return false;
            const uint32_t at = segment.address + static_cast<uint32_t>(done);
            // A request ends at the segment's end or at the route's limit, whichever comes first:
            // 20h bytes for Velk registers from F0h send at most 10h, up to FFh, and go on from
            // there. The limit must be at least 1, or the loop would not advance.
            const size_t n = std::min<size_t>(segment.bytes.size() - done, RequestBytesAt(route, at));
            const uint8_t* bytes = segment.bytes.data() + done;
            {
                // Held for one request at a time, so the link is free between chunks of a long
                // transfer.
                std::lock_guard<std::mutex> lock(link_);
                switch (WriteChunk(route, at, bytes, n, kWriteTimeoutMs)) {
                    case Outcome::Ok: break;
                    // A lost link tells itself.
                    case Outcome::Lost: return false;
                    case Outcome::Failed: return Refuse(Said(kWriteRefused, at));
                }
            }
            // A 16-bit sum of the acknowledged bytes that wraps: FF00h plus FFh and 02h gives
            // 0001h. It is built in a local, so readers see it move by whole chunks.
            uint16_t sum = checksum_;
            for (size_t i = 0; i < n; ++i) sum = static_cast<uint16_t>(sum + bytes[i]);
            checksum_ = sum;
            // Both counters grow alike, but progressStatus_ can also be set from outside, so the
            // test for a whole transfer uses byteCount_.
            byteCount_ += static_cast<uint32_t>(n);
            progressStatus_ += static_cast<uint32_t>(n);
            done += n;
        }
    }
    return true;
}

bool NrPandexComm::DownloadChain(const std::vector<ChainPiece>& chain) {
    // The pieces by the memory they go to: everything to one memory on the Orvo targets; on Velk
    // by the space class.
    Image program, programToo, registers;
    // All pieces are sorted before anything is written, so a missing or unknown one is refused
    // with the target untouched.
    for (const ChainPiece& piece : chain) {
        if (piece.missing) return Refuse(kNoProgramData);
        if (family_ != Family::Velk || piece.spaceClass == kSpaceProgram) {
            program.push_back(piece.segment);
        } else if (piece.spaceClass == kSpaceProgramToo) {
            programToo.push_back(piece.segment);
        } else if (piece.spaceClass == kSpaceRegisters) {
            registers.push_back(piece.segment);
        } else {
            return Refuse(Said(kUnknownSpace, static_cast<unsigned>(piece.spaceClass)));
        }
    }
    NoteProgram(program);
    // Only the program memory is padded. WriteProgramParts normalizes the other two parts itself
    // but writes the program as it gets it, so it is made ready here.
    program = padMode_ != 0 ? Pad(program, programLength_, static_cast<uint8_t>(padValue_)) : Normalize(program);
    return WriteProgramParts(program, std::move(programToo), std::move(registers));
}

bool NrPandexComm::DownloadHexWithDataFiles(Image program) {
    Image programToo, registers;
    const uint32_t registerFile = RegisterFileSize();
    for (const std::string& name : dataFileNames_) {
        std::string text;
        Image image;
        if (!ReadWholeFile(name, text)) return Refuse(Said(kUnreadableFile, name.c_str()));
        if (!ParseIntelHex(text, image)) return Refuse(Said(kNotIntelHex, name.c_str()));
        // A data file without bytes is accepted on every family; only real data needs a memory to
        // go to.
        if (ByteCount(image) == 0) continue;
        if (family_ != Family::Velk) return Refuse(Said(kNoMemoryForFile, name.c_str()));
        // Velk's data file holds its register-file and its external-data spaces: the register
        // file's addresses lie below its size, the data memory's (from 8000h) above it; the
        // linker says a link that puts both on the same addresses.
        for (const Segment& s : Normalize(image)) {
            // A segment that crosses the boundary is split. With a register file of 100h, 20h
            // bytes at F0h put 10h into the registers at F0h and 10h into the data memory at 100h.
            // The address test comes first because the subtraction would wrap for a segment above
            // the boundary.
            const size_t inFile =
                s.address >= registerFile ? 0 : std::min<size_t>(s.bytes.size(), registerFile - s.address);
            if (inFile > 0)
                registers.push_back({s.address, std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + inFile)});
            if (inFile < s.bytes.size())
                programToo.push_back({s.address + static_cast<uint32_t>(inFile),
                                      std::vector<uint8_t>(s.bytes.begin() + inFile, s.bytes.end())});
        }
    }
    return WriteProgramParts(Normalize(program), std::move(programToo), std::move(registers));
}

uint32_t NrPandexComm::RegisterFileSize() const {
    // The chip's register file as Connect gave it (VelkPlus: its banks, reached through RP), one
    // bank when none was given; never more than the link can name.
    const uint32_t given = config_.GetRamSize();
    // The cap is 16 banks of 100h, so 2000h gives 1000h, and 0 gives 100h.
    return given == 0 ? kVelkBankSize : std::min(given, kVelkRegisterSpace);
}

bool NrPandexComm::WriteProgramParts(const Image& program, Image programToo, Image registers) {
    programToo = Normalize(programToo);
    registers = Normalize(registers);
    const uint32_t registerFile = RegisterFileSize();
    // Checked before the first write. It matters for COFF chains, whose pieces come by space
    // class; data files were already split at this same size.
    if (!Within(registers, 0, registerFile)) {
        const auto [first, last] = Extent(registers);
        return Refuse(Said(kOutsideRegisterFile, first, last, registerFile, registerFile - 1));
    }
    // One total over the three parts, since the byte count runs on from one WriteImage to the
    // next.
    progressSize_ = static_cast<uint32_t>(ByteCount(program) + ByteCount(programToo) + ByteCount(registers));
    const std::optional<MemoryRoute> main = ProgramRoute();
    if (!main || !WriteImage(*main, program)) return false;
    // Nothing is dropped here: on the other families a chain goes wholly into the program part,
    // and data files holding bytes were refused.
    if (family_ != Family::Velk) return true;
    loadingData_ = Runs(programToo);
    const std::optional<MemoryRoute> too = FindMemoryRoute(family_, code::kWriteData);
    const std::optional<MemoryRoute> file = FindMemoryRoute(family_, code::kWriteRegisterFile);
    // The parts go in order, and one that fails stops those after it.
    return too && file && WriteImage(*too, programToo) && WriteImage(*file, registers);
}

}  // namespace targetconn
