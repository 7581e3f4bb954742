#include "ide/debug/connection/sim_comm.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/start_words.h"
#include "ide/debug/target_comm.h"
#include "link/protocol.h"
#include "platform/cpu_affinity.h"

namespace targetconn {

namespace {

using simlink::Bytes;
using simlink::LinkError;

constexpr const char* kLoopback = "127.0.0.1";
// Start: connect every 100 ms for up to 5 s while the simulator lives; the greeting's answer
// within a command's time-out (a loaded machine or a held simulator answers late, not never; the
// user-interface thread's window is pumped meanwhile).
constexpr int kConnectEveryMs = 100;
constexpr int kConnectForMs = 5000;
constexpr int kHandshakeMs = nwb::kCommandTimeoutMs;
// Stop: the simulator ends by itself when the link closes; TERM after 2 s, KILL 1 s later.
constexpr int kEndWaitMs = 2000;
constexpr int kKillWaitMs = 1000;
// A request frame the simulator refused (NAK) is sent again, three tries in all. One that is only
// late is never sent again: the stream loses nothing, so the first copy may still arrive and a
// second would be run twice.
constexpr int kRequestTries = 3;
// Runs: a poll every 2 ms. The simulator's answer to a poll, to a stop's poll and to the PC read
// after a stop is waited for as long as a command's (a stalled machine answers late, not never).
constexpr auto kPollEvery = std::chrono::milliseconds(2);
// How often a thread that finds the link held by another tries again.
constexpr auto kHoldRetry = std::chrono::milliseconds(1);
constexpr int kAnswerWaitMs = nwb::kCommandTimeoutMs;
// A simulator whose link closed is seen to have ended within this (a killed program's socket
// closes just before its end).
constexpr int kEndSeenMs = 1000;
// A step is one instruction.
constexpr uint32_t kOneInstruction = 1;
// The longest breakpoint list followed page by page.
constexpr int kMaxBreakpointPages = 4096;

// True when something else holds the port: a bind fails though the address may be reused.
bool PortInUse(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    const bool inUse = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE;
    close(fd);
    return inUse;
}

void PutNumber(Bytes& out, uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t Number(const Bytes& data, size_t at, int n) { return simlink::GetBigEndian(data.data() + at, n); }

// A working-register read answers PC (2) and RP (1) before the 16 registers of the RP's group.
constexpr size_t kWorkingReplyHead = 3;
constexpr uint32_t kGroupSize = 16;
constexpr uint8_t kGroupMask = 0xF0;
// The group whose working registers are the bank's window E0h-EFh: a write there mirrors onto itself.
constexpr uint8_t kWindowGroup = 0xE0;
constexpr uint8_t kVelkRp = 0xFD;

// True when the units lie in what the request's address field can name (on Velk, what the
// register banks reach), so that no address is cut short on the wire.
bool Fits(const MemoryRoute& route, uint32_t address, uint64_t n) {
    if (route.kind == MemoryKind::RegisterPointer) return true;
    if (route.kind == MemoryKind::RegisterRange || route.kind == MemoryKind::RegisterBlock)
        return address + n <= kVelkRegisterSpace;
    const uint64_t space = route.addressBytes >= 4 ? (1ull << 32) : (1ull << (8 * route.addressBytes));
    return address + n <= space;
}

// True when a read reply is the answer to the request: as long as the request asks for, and,
// where the prefix echoes the request, naming the address and count asked for. Anything else is a
// peer out of step, whose bytes must not be shown as the memory asked for.
bool AnswersRead(const MemoryRoute& route, uint32_t address, uint32_t n, const Bytes& reply) {
    if (reply.size() != route.prefixBytes + static_cast<size_t>(n)) return false;
    if (!route.echoes) return true;
    const int countAt = route.addressBytes;
    return Number(reply, 0, route.addressBytes) == (address & route.echoAddressMask) &&
           Number(reply, countAt, route.prefixBytes - countAt) == n - 1 + route.echoCountBias;
}

// True when a register read's reply echoes the mask asked for and holds the registers of that
// mask, no more and no fewer (`extraBytes` those of bits beyond the set's): values are taken by
// position.
bool AnswersRegisters(const RegisterSet& set, uint32_t mask, const Bytes& reply, size_t extraBytes = 0) {
    constexpr size_t kMaskBytes = 4;
    size_t length = kMaskBytes + extraBytes;
    for (int bit = 0; bit < set.count; ++bit) {
        if ((mask & (1u << bit)) != 0) length += set.widths[static_cast<size_t>(bit)];
    }
    return reply.size() == length && Number(reply, 0, kMaskBytes) == mask;
}

// OrvoB's byte registers come before its word registers.
constexpr int kOrvoBByteRegisters = 18;
const RegisterSet& OrvoBSet() { return *FindRegisterSet(Family::OrvoB); }

// The OrvoB record's fields by mask bit.
uint16_t* OrvoBWord(tagOrvoBRegs& r, int bit) {
    switch (bit) {
        case 18: return &r.ix;
        case 19: return &r.iy;
        case 20: return &r.sp;
        default: return &r.pc;
    }
}
uint8_t* OrvoBByte(tagOrvoBRegs& r, int bit) {
    uint8_t* bytes[kOrvoBByteRegisters] = {&r.a,  &r.f,  &r.b,  &r.c,  &r.d,  &r.e,  &r.h,  &r.l, &r.a2,
                                           &r.f2, &r.b2, &r.c2, &r.d2, &r.e2, &r.h2, &r.l2, &r.i, &r.r};
    return bytes[bit];
}

}  // namespace

uint32_t RequestBytesAt(const MemoryRoute& route, uint32_t address) {
    const auto most = static_cast<uint32_t>(MaxRequestBytes(route));
    if (route.kind != MemoryKind::RegisterRange && route.kind != MemoryKind::RegisterBlock) return most;
    return std::min(most, kVelkBankSize - address % kVelkBankSize);
}

NrPandexComm::NrPandexComm() : programFolder_(platform::ProgramFolder()) {
    client_.SetTap([this](bool sent, const uint8_t* data, size_t n) { log_.Write(sent, data, n); });
}

NrPandexComm::~NrPandexComm() { StopComm(); }

int NrPandexComm::Connect(uint16_t port, bool whileChildLives) {
    // Held for the tries and the greeting: on the waiting thread the window is pumped between
    // them, and a StopComm from there (the user gave the connect up) ends them at once.
    abandon_ = false;
    const LinkHold hold(*this);
    if (!hold) return 0;
    const bool pumping = OnWaitingThread();
    bool connected = false;
    // On the link's clock, which a test may hold still.
    const simlink::Deadline deadline = client_.DeadlineIn(kConnectForMs);
    while (!deadline.Passed() && !abandon_) {
        if (whileChildLives && !child_.Alive()) break;
        // Taken before the try: what the simulator says after it (it says that it listens as
        // soon as it does) is a reason to try again at once.
        const uint64_t said = whileChildLives ? output_.BytesSaid() : 0;
        if (client_.Connect(kLoopback, port, kConnectEveryMs) == LinkError::None) {
            connected = true;
            break;
        }
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectEveryMs);
        do {
            if (pumping) ProcessMsgWhileWaiting();
            if (abandon_) break;
            const int slice = pumping ? simlink::kWaitSliceMs : kConnectEveryMs;
            // A simulator of ours is tried again as it speaks; the tries' pace backs up one
            // that says nothing (and a server this program did not start).
            if (whileChildLives) {
                if (output_.WaitForMore(said, slice)) break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(slice));
            }
        } while (std::chrono::steady_clock::now() < next);
    }
    if (!connected || abandon_) return 0;
    return Greet();
}

int NrPandexComm::Greet() {
    // Within Connect's hold, or a hold of its own (an adopted connection).
    if (!HoldsLink()) abandon_ = false;
    const LinkHold hold(*this);
    if (!hold && !HoldsLink()) return 0;
    // The answer is awaited in the hold's wait hook on the waiting thread: the window is pumped,
    // and the hook's time is given back to the greeting's deadline when the answer came meanwhile.
    client_.SetTimeout(kHandshakeMs);
    if (client_.Handshake("") != LinkError::None || abandon_) {
        // Given up from inside the wait, the close is the hold's as it unwinds.
        if (!abandon_) CloseClient();
        return 0;
    }
    started_ = true;
    linkUp_ = true;
    taskOk_ = true;
    LinkOpened();
    return 1;
}

int NrPandexComm::StartComm() {
    // Not from inside a wait of this thread's: the link it waits on stays until it unwinds.
    if (HoldsLink()) return 0;
    StopComm();
    commError_ = kCommErrorFailed;
    const std::optional<Family> family = FamilyOfEmulatorType(config_.GetEmulatorType());
    // Only the simulators' side exists: the serial emulator is not reached from here.
    if (emulatorMode_ || !family) return 0;
    family_ = *family;
    const int port = config_.GetSimulatorPort();
    const std::string& exe = config_.GetSimulatorExe();
    if (port <= 0 || port > 0xFFFF || exe.empty() || exe.find('/') != std::string::npos) return 0;
    if (PortInUse(static_cast<uint16_t>(port))) {
        commError_ = kCommErrorPortInUse;
        return 0;
    }
    // The simulator leads a process group of its own. In this process's group, a simulator held
    // stopped (a debugger's or a test's SIGSTOP) is a stopped job there: once that group is
    // orphaned (the shell or runner that started this program ends) the system hangs up the whole
    // group, and the held simulator dies of it. Its own group keeps this process as its link.
    // Its output and error share one pipe, read for its whole life: what it says at its start
    // beyond a plain start (a plug-in it could not load) is handed on.
    platform::ChildOptions options;
    options.newGroup = true;
    options.output = platform::ChildStream::Pipe();
    options.error = platform::ChildStream::Pipe();
    if (!child_.Start(programFolder_ + "/" + exe, {std::to_string(port), config_.GetSimulatorMachine()}, options))
        return 0;
    output_.Begin(child_.ReleaseOutput());
    if (Connect(static_cast<uint16_t>(port), true) == 0) {
        if (abandon_) commError_ = kCommErrorGivenUp;
        child_.Stop(0, kKillWaitMs);
        output_.End();
        return 0;
    }
    // Connected, the simulator listened: its start's output is in the pipe or read already.
    startWords_ = StartWords(output_.Text());
    return 1;
}

int NrPandexComm::AttachToServer(uint16_t port) {
    // Not from inside a wait of this thread's: the link it waits on stays until it unwinds.
    if (HoldsLink()) return 0;
    StopComm();
    commError_ = kCommErrorFailed;
    const std::optional<Family> family = FamilyOfEmulatorType(config_.GetEmulatorType());
    if (!family) return 0;
    family_ = *family;
    return Connect(port, false);
}

int NrPandexComm::AdoptConnection(platform::TcpConnection connection) {
    // Not from inside a wait of this thread's: the link it waits on stays until it unwinds.
    if (HoldsLink()) return 0;
    StopComm();
    commError_ = kCommErrorFailed;
    const std::optional<Family> family = FamilyOfEmulatorType(config_.GetEmulatorType());
    if (!family) return 0;
    family_ = *family;
    client_.Adopt(std::move(connection));
    return Greet();
}

void NrPandexComm::StopComm() {
    // Stopped from inside one of this thread's own waits (the user ended the session while a
    // command waited for a silent target): that wait is given up, and it closes the link as it
    // unwinds; the link is not taken here, where it is held up the stack.
    const bool fromInsideWait = HoldsLink();
    // Whatever waits on the link ends now instead of at its deadline, and tells no loss.
    abandon_ = true;
    InterruptClient();
    EndWatcher(false);
    if (worker_.joinable()) {
        externalBreak_ = 1;
        worker_.join();
    }
    if (!fromInsideWait) {
        std::lock_guard<std::mutex> lock(link_);
        CloseClient();
    }
    LinkClosed();
    // A stopped simulator is let go on first, so that it sees the link's end or takes TERM.
    child_.Signal(SIGCONT);
    if (GetLinkLoss() == LinkLoss::kNone && !fromInsideWait) {
        child_.Stop(kEndWaitMs, kKillWaitMs);
    } else {
        // A lost or given-up link's simulator will not end by the link's close: it is ended at
        // once.
        child_.Stop(0, kKillWaitMs);
    }
    output_.End();
    startWords_.clear();
    simulatorCpu_ = -1;
    started_ = false;
    linkUp_ = false;
    running_ = false;
    busy_ = false;
}

void NrPandexComm::InterruptClient() {
    std::lock_guard<std::mutex> lock(socket_);
    client_.Interrupt();
}

void NrPandexComm::CloseClient() {
    std::lock_guard<std::mutex> lock(socket_);
    client_.Close();
}

bool NrPandexComm::HoldsLink() const { return linkHolder_.load() == std::this_thread::get_id(); }

NrPandexComm::LinkHold::LinkHold(NrPandexComm& comm) : comm_(comm) {
    if (comm.HoldsLink()) return;
    const bool waiting = comm.OnWaitingThread();
    while (!comm.link_.try_lock()) {
        if (comm.abandon_) return;
        // Another thread's exchange (a run's poll, a transfer) may wait for a silent target.
        if (waiting) comm.ProcessMsgWhileWaiting();
        std::this_thread::sleep_for(kHoldRetry);
    }
    if (comm.abandon_) {
        comm.link_.unlock();
        return;
    }
    held_ = true;
    comm.linkHolder_ = std::this_thread::get_id();
    if (waiting) {
        hooked_ = true;
        comm.client_.SetWaitHook([&comm] {
            comm.ProcessMsgWhileWaiting();
            return !comm.abandon_;
        });
    }
}

NrPandexComm::LinkHold::~LinkHold() {
    if (!held_) return;
    if (hooked_) comm_.client_.SetWaitHook({});
    // The link given up from inside this hold's wait: its close was left to this hold.
    if (comm_.abandon_) comm_.CloseClient();
    comm_.linkHolder_ = std::thread::id();
    comm_.link_.unlock();
}

int NrPandexComm::GetCommStatus(int) const { return linkUp_ && taskOk_ ? 1 : 0; }

void NrPandexComm::SetCommStatus(int status) { taskOk_ = status != 0; }

void NrPandexComm::ClearStopFlags() { stopFlags_ = 0; }

StopFlags NrPandexComm::TakeStopFlags() {
    const uint8_t taken = stopFlags_.exchange(0);
    return StopFlags{(taken & kStopBreakpoint) != 0, (taken & kStopPcChanged) != 0};
}

void NrPandexComm::RaiseStop(uint8_t flag) {
    stopFlags_ |= flag;
    WakeStopWatcher();
}

LinkLoss NrPandexComm::LossOf(LinkError error) {
    switch (error) {
        case LinkError::TimedOut: return LinkLoss::kNoAnswer;
        case LinkError::Closed:
        case LinkError::NotConnected: return LinkLoss::kClosed;
        default: return LinkLoss::kOutOfStep;
    }
}

void NrPandexComm::LoseLink(LinkLoss why) {
    linkUp_ = false;
    // A link given up on purpose (its end asked for while something waited on it) is not lost.
    if (abandon_) {
        CloseClient();
        return;
    }
    // A link that closed or went silent because the simulator ended says so: a killed program's
    // socket closes a moment before the program is seen to have ended. Looked at before this side
    // closes the link: a simulator ends by itself at that close, so one that was only late (a
    // stall let go on just then) would be seen to have ended and reported as such.
    if (why == LinkLoss::kClosed || why == LinkLoss::kNoAnswer) {
        if (child_.HasEnded(why == LinkLoss::kClosed ? kEndSeenMs : 0)) why = LinkLoss::kProcessEnded;
    }
    CloseClient();
    ReportLinkLost(why);
}

void NrPandexComm::SetMemory(const MEMSTR* memory) { writeData_ = *memory; }
void NrPandexComm::GetMemory(MEMSTR& memory) const { memory = readResult_; }
void NrPandexComm::SetMemoryParams(const MEMSTR* memory) {
    readParams_.address = memory->address;
    readParams_.count = memory->count;
}
void NrPandexComm::SetFillMemoryParams(const FILLMEM* fill) { fill_ = *fill; }
void NrPandexComm::SetAppPadOptions(int mode, uint16_t value, uint32_t programLength, int addressMode) {
    padMode_ = mode;
    padValue_ = value;
    programLength_ = programLength;
    config_.SetEmulatorAddressMode(addressMode);
}

NrPandexComm::Outcome NrPandexComm::ExchangeBody(const Bytes& request, Bytes& replyBody, int timeoutMs) {
    if (!linkUp_) return Outcome::Lost;
    // One deadline for the whole exchange, a refused frame's next try and the reply's every byte
    // included: a peer that answers slowly, a byte at a time, is as lost as a silent one. Time
    // the wait hook held this thread while the simulator answered (a box left open) is given back.
    simlink::Deadline deadline = client_.DeadlineIn(timeoutMs > 0 ? timeoutMs : kAnswerWaitMs);
    const Bytes frame = simlink::EncodeFrame(request);
    LinkError sent = LinkError::TimedOut;
    for (int attempt = 0; attempt < kRequestTries && !deadline.Passed(); ++attempt) {
        sent = client_.SendRequestFrame(frame, deadline);
        if (sent != LinkError::Refused) break;
    }
    const LinkError failed = sent != LinkError::None ? sent : client_.Execute(replyBody, deadline);
    // Given up from inside the wait: the link's end was asked for, nothing was lost.
    if (failed == LinkError::Abandoned) return Outcome::Lost;
    if (failed != LinkError::None || replyBody.size() < 2) {
        LoseLink(failed != LinkError::None ? LossOf(failed) : LinkLoss::kOutOfStep);
        return Outcome::Lost;
    }
    return replyBody[0] == simlink::kStatusOk ? Outcome::Ok : Outcome::Failed;
}

NrPandexComm::Outcome NrPandexComm::Exchange(uint8_t cls, uint8_t command, const Bytes& data, Bytes& reply,
                                             int timeoutMs) {
    Bytes request = {cls, command};
    request.insert(request.end(), data.begin(), data.end());
    Bytes body;
    const Outcome outcome = ExchangeBody(request, body, timeoutMs);
    reply.assign(body.size() > 2 ? body.begin() + 2 : body.end(), body.end());
    return outcome;
}

NrPandexComm::Outcome NrPandexComm::ReadPcLocked(int timeoutMs) {
    Bytes reply;
    const Outcome outcome = Exchange(simlink::kClassReadRegisters, simlink::registers::kPc, {}, reply, timeoutMs);
    if (outcome != Outcome::Ok) return outcome;
    const int width = PcBytes(family_);
    if (reply.size() < static_cast<size_t>(width)) {
        LoseLink(LinkLoss::kOutOfStep);
        return Outcome::Lost;
    }
    pc_ = Number(reply, 0, width);
    return Outcome::Ok;
}

int NrPandexComm::Finish(Outcome outcome) { return outcome == Outcome::Ok ? 1 : 0; }

int NrPandexComm::SendCommand(int code) {
    // Not from inside one of this thread's waits: a transfer's worker would wait for the link
    // that wait holds.
    if (HoldsLink()) return 0;
    switch (code) {
        case code::kDownloadHex:
        case code::kDownloadCoff:
        case code::kFillMemory: return StartTask(code, nullptr);
        default: return SendCommand(code, kAnswerWaitMs);
    }
}

int NrPandexComm::SendCommand(int code, void* data, int size, int timeoutMs) {
    if (HoldsLink()) return 0;
    if (code == code::kRawCommand) {
        if (data == nullptr || size < static_cast<int>(sizeof(RawCommand))) return 0;
        return RawCommandExchange(static_cast<RawCommand*>(data), timeoutMs);
    }
    if (code == code::kDownloadHexToMemory || code == code::kDownloadBinaryToMemory) {
        DownloadRequest request;
        if (size < 0 || !UnpackDownloadRequest(static_cast<const uint8_t*>(data), static_cast<size_t>(size), request)) {
            return 0;
        }
        return StartTask(code, &request);
    }
    return SendCommand(code, timeoutMs);
}

void NrPandexComm::KeepSimulatorOn(int cpu) {
    if (cpu < 0 || cpu == simulatorCpu_) return;
    if (platform::PinProcess(child_.Pid(), cpu)) simulatorCpu_ = cpu;
}

void NrPandexComm::ReleaseSimulator() {
    if (simulatorCpu_ >= 0 && platform::ReleaseProcess(child_.Pid())) simulatorCpu_ = -1;
}

int NrPandexComm::SendCommand(int code, int timeoutMs) {
    // A command started from inside one of this thread's waits (its window pumped meanwhile) is
    // refused: it would interleave with the exchange that waits.
    if (!started_ || !linkUp_ || busy_ || HoldsLink()) return 0;
    // A command's exchanges go back and forth in short turns: both ends on this processor.
    const platform::CurrentCpuScope here;
    KeepSimulatorOn(here.Cpu());
    if (code == code::kStop) return StopTarget(timeoutMs);
    // During a run the target is only polled and stopped.
    if (running_) return 0;
    if (std::optional<Route> plain = PlainRoute(family_, code)) return RunCommand(code, timeoutMs);
    if (code == code::kReadRegisters) return ReadRegisters(timeoutMs);
    if (code == code::kWriteRegisters) return WriteRegisters(timeoutMs);
    if (code == code::kReadOrvoBStructure) return ReadOrvoBStructure(timeoutMs);
    if (code == code::kWriteOrvoBStructure) return WriteOrvoBStructure(timeoutMs);
    if (std::optional<MemoryRoute> route = FindMemoryRoute(family_, code)) {
        return route->read ? ReadMemory(*route, timeoutMs) : WriteMemory(*route, timeoutMs);
    }
    // Everything else (firmware, OTP, the emulator's own commands) has no request on a simulator.
    return 0;
}

int NrPandexComm::RunCommand(int code, int timeoutMs) {
    const Route route = *PlainRoute(family_, code);
    Bytes data;
    switch (code) {
        case code::kStep:
        case code::kStepInto: PutNumber(data, kOneInstruction, 2); break;
        case code::kSetBreakpoint:
        case code::kClearBreakpoint: PutNumber(data, breakpointAddress_, BreakpointBytes(family_)); break;
        case code::kWritePc:
        case code::kWritePcToo: PutNumber(data, pc_, PcBytes(family_)); break;
        case code::kReadBreakpoints: return ReadBreakpointList(timeoutMs);
        // The run's own thread (VelkSim: its slices) goes wherever the system puts it.
        case code::kGo:
        case code::kGoOut:
        case code::kResetAndGo: ReleaseSimulator(); break;
        default: break;
    }
    const LinkHold hold(*this);
    if (!hold) return Finish(Outcome::Failed);
    Bytes request = {route.cls, route.command};
    request.insert(request.end(), data.begin(), data.end());
    Bytes body;
    Outcome outcome = ExchangeBody(request, body, timeoutMs);
    // A step the simulator refused ended where it began: its reason is kept for the stop's report.
    if (outcome == Outcome::Failed && (code == code::kStep || code == code::kStepInto) &&
        body[0] == simlink::kStatusFailedInstruction) {
        refusal_ = body[1];
        outcome = Outcome::Ok;
    }
    const Bytes reply(body.size() > 2 ? body.begin() + 2 : body.end(), body.end());
    if (outcome != Outcome::Ok) return Finish(outcome);
    switch (code) {
        case code::kIdentify:
        case code::kEmulatorId:
            if (!reply.empty()) config_.SetEmulatorId(reply.back());
            break;
        case code::kSetBreakpoint: setHere_.insert(breakpointAddress_); break;
        case code::kClearBreakpoint: setHere_.erase(breakpointAddress_); break;
        case code::kClearAllBreakpoints: setHere_.clear(); break;
        case code::kReadPc:
            if (reply.size() < static_cast<size_t>(PcBytes(family_))) {
                LoseLink(LinkLoss::kOutOfStep);
                return Finish(Outcome::Lost);
            }
            pc_ = Number(reply, 0, PcBytes(family_));
            break;
        case code::kStep:
        case code::kStepInto:
            outcome = ReadPcLocked(timeoutMs);
            if (outcome == Outcome::Ok) RaiseStop(kStopPcChanged);
            break;
        case code::kGo:
        case code::kGoOut:
        case code::kResetAndGo: StartRun(); break;
        default: break;
    }
    return Finish(outcome);
}

int NrPandexComm::ReadBreakpointList(int timeoutMs) {
    const LinkHold hold(*this);
    if (!hold) return Finish(Outcome::Failed);
    const int width = BreakpointBytes(family_);
    // A reply: start index, total, a count, then the addresses.
    constexpr size_t kHeader = 6;
    std::vector<uint32_t> list;
    uint32_t start = 0;
    std::optional<uint32_t> total;
    for (int page = 0; page < kMaxBreakpointPages; ++page) {
        Bytes data, reply;
        PutNumber(data, start, 2);
        const Outcome outcome =
            Exchange(simlink::kClassReadBreakpoints, simlink::breakpoints::kRead, data, reply, timeoutMs);
        if (outcome != Outcome::Ok) return Finish(outcome);
        // Each page must start where it was asked to, hold whole addresses, count the same list
        // as the pages before it, and bring the list closer to its end without passing it.
        const size_t n = reply.size() >= kHeader ? (reply.size() - kHeader) / width : 0;
        const bool sound = reply.size() >= kHeader && (reply.size() - kHeader) % width == 0 &&
                           Number(reply, 0, 2) == start && (!total || Number(reply, 2, 2) == *total) &&
                           static_cast<int>(n) <= BreakpointsPerPage(family_) &&
                           start + n <= Number(reply, 2, 2) && (n > 0 || start >= Number(reply, 2, 2));
        if (!sound) {
            LoseLink(LinkLoss::kOutOfStep);
            return Finish(Outcome::Lost);
        }
        total = Number(reply, 2, 2);
        for (size_t i = 0; i < n; ++i) list.push_back(Number(reply, kHeader + i * width, width));
        start += static_cast<uint32_t>(n);
        if (start >= *total) break;
    }
    breakpointList_ = list;
    return Finish(Outcome::Ok);
}

int NrPandexComm::ReadMemory(const MemoryRoute& route, int timeoutMs) {
    const LinkHold hold(*this);
    if (!hold) return Finish(Outcome::Failed);
    const uint32_t count = std::min<uint32_t>(readParams_.count, kMemUnits);
    if (!Fits(route, readParams_.address, count)) return Finish(Outcome::Failed);
    MEMSTR result;
    result.address = readParams_.address;
    result.count = 0;
    while (result.count < count) {
        const uint32_t address = readParams_.address + result.count;
        const uint32_t n = std::min<uint32_t>(count - result.count, RequestBytesAt(route, address));
        if (route.kind == MemoryKind::RegisterRange && address >= kVelkBankSize) {
            uint32_t got = 0;
            const Outcome outcome =
                ReadBankedGroup(address, count - result.count, result.data + result.count, got, timeoutMs);
            if (outcome != Outcome::Ok) return Finish(outcome);
            result.count += got;
            continue;
        }
        Bytes data, reply;
        if (route.kind == MemoryKind::RegisterRange) {
            data = {static_cast<uint8_t>(address), static_cast<uint8_t>(address + n - 1)};
        } else {
            PutNumber(data, address, route.addressBytes);
            PutNumber(data, n - 1, 2);
        }
        const Outcome outcome = Exchange(route.route.cls, route.route.command, data, reply, timeoutMs);
        if (outcome != Outcome::Ok) return Finish(outcome);
        if (!AnswersRead(route, address, n, reply)) {
            LoseLink(LinkLoss::kOutOfStep);
            return Finish(Outcome::Lost);
        }
        for (uint32_t i = 0; i < n; ++i) result.data[result.count + i] = reply[route.prefixBytes + i];
        result.count += n;
    }
    readResult_ = result;
    return Finish(Outcome::Ok);
}

NrPandexComm::Outcome NrPandexComm::WriteChunk(const MemoryRoute& route, uint32_t address, const uint8_t* bytes,
                                               size_t n, int timeoutMs) {
    if (!Fits(route, address, n)) return Outcome::Failed;
    if (route.kind == MemoryKind::RegisterBlock && address >= kVelkBankSize)
        return WriteBankedRegisters(route, address, bytes, n, timeoutMs);
    Bytes data, reply;
    switch (route.kind) {
        case MemoryKind::RegisterPointer: data.push_back(bytes[0]); break;
        case MemoryKind::RegisterBlock: data.push_back(static_cast<uint8_t>(address)); break;
        default:
            PutNumber(data, address, route.addressBytes);
            PutNumber(data, static_cast<uint32_t>(n - 1), 2);
            break;
    }
    if (route.kind != MemoryKind::RegisterPointer) data.insert(data.end(), bytes, bytes + n);
    return Exchange(route.route.cls, route.route.command, data, reply, timeoutMs);
}

// A register of a bank other than 0 is read as a working register of the RP value that names its
// bank and group: the target's RP is left alone, and every byte, E0h-FFh included, is what that
// bank holds.
NrPandexComm::Outcome NrPandexComm::ReadBankedGroup(uint32_t address, uint32_t want, uint16_t* out, uint32_t& got,
                                                    int timeoutMs) {
    const uint32_t within = address % kGroupSize;
    got = std::min<uint32_t>(want, kGroupSize - within);
    Bytes reply;
    const Outcome outcome = Exchange(simlink::kClassReadRegisters, simlink::registers::kWorking,
                                     {BankedPointer(address, static_cast<uint8_t>(address & kGroupMask))}, reply,
                                     timeoutMs);
    if (outcome != Outcome::Ok) return outcome;
    if (reply.size() != kWorkingReplyHead + kGroupSize) {
        LoseLink(LinkLoss::kOutOfStep);
        return Outcome::Lost;
    }
    for (uint32_t i = 0; i < got; ++i) out[i] = reply[kWorkingReplyHead + within + i];
    return Outcome::Ok;
}

uint8_t NrPandexComm::BankedPointer(uint32_t address, uint8_t group) {
    return static_cast<uint8_t>(group | ((address / kVelkBankSize) & 0x0F));
}

NrPandexComm::Outcome NrPandexComm::PutRegisterPointer(uint8_t rp, int timeoutMs) {
    Bytes reply;
    return Exchange(simlink::kClassWriteRegisters, simlink::registers::kRegisterPointer, {rp}, reply, timeoutMs);
}

// A register of a bank other than 0 is written with RP pointing at its bank, the target's RP put
// back afterwards. RP's group is the bank's window group, so that E0h-EFh are written where they
// are named. The bank's own FDh cannot be named while RP is FDh itself: it is written as working
// register 13 of group F0h, and the window copy that lands on EDh is then put back.
NrPandexComm::Outcome NrPandexComm::WriteBankedRegisters(const MemoryRoute& route, uint32_t address,
                                                         const uint8_t* bytes, size_t n, int timeoutMs) {
    Bytes reply;
    Outcome outcome = Exchange(simlink::kClassReadRegisters, simlink::registers::kRange, {kVelkRp, kVelkRp}, reply,
                               timeoutMs);
    if (outcome != Outcome::Ok) return outcome;
    if (reply.size() != 1) {
        LoseLink(LinkLoss::kOutOfStep);
        return Outcome::Lost;
    }
    const uint8_t savedRp = reply[0];
    auto put = [&](uint8_t rp, uint8_t logical, const uint8_t* values, size_t count) {
        Outcome o = PutRegisterPointer(rp, timeoutMs);
        if (o != Outcome::Ok) return o;
        Bytes data = {logical};
        data.insert(data.end(), values, values + count);
        Bytes ignored;
        return Exchange(route.route.cls, route.route.command, data, ignored, timeoutMs);
    };
    for (size_t done = 0; done < n && outcome == Outcome::Ok;) {
        const uint32_t at = address + static_cast<uint32_t>(done);
        const uint32_t bankEnd = (at / kVelkBankSize + 1) * kVelkBankSize;
        const uint8_t reg = static_cast<uint8_t>(at % kVelkBankSize);
        if (reg == kVelkRp) {
            constexpr uint8_t kMirrorAt = kWindowGroup | (kVelkRp & 0x0F);
            uint16_t window = 0;
            uint32_t got = 0;
            outcome = ReadBankedGroup(at - kVelkRp + kMirrorAt, 1, &window, got, timeoutMs);
            if (outcome == Outcome::Ok)
                outcome = put(BankedPointer(at, kVelkRp & kGroupMask), kMirrorAt, bytes + done, 1);
            const uint8_t old = static_cast<uint8_t>(window);
            if (outcome == Outcome::Ok) outcome = put(BankedPointer(at, kWindowGroup), kMirrorAt, &old, 1);
            ++done;
            continue;
        }
        // A run stops before the bank's FDh and at the bank's end.
        const uint32_t stop = reg < kVelkRp ? std::min(bankEnd, at - reg + kVelkRp) : bankEnd;
        const size_t run = std::min<size_t>(n - done, stop - at);
        outcome = put(BankedPointer(at, kWindowGroup), reg, bytes + done, run);
        done += run;
    }
    const Outcome restored = PutRegisterPointer(savedRp, timeoutMs);
    return outcome != Outcome::Ok ? outcome : restored;
}

int NrPandexComm::WriteMemory(const MemoryRoute& route, int timeoutMs) {
    const LinkHold hold(*this);
    if (!hold) return Finish(Outcome::Failed);
    const uint32_t count = std::min<uint32_t>(writeData_.count, kMemUnits);
    if (count == 0) return Finish(Outcome::Failed);
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(writeData_.data[i]);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min<uint32_t>(count - done, RequestBytesAt(route, writeData_.address + done));
        const Outcome outcome = WriteChunk(route, writeData_.address + done, bytes.data() + done, n, timeoutMs);
        if (outcome != Outcome::Ok) return Finish(outcome);
        done += n;
    }
    return Finish(Outcome::Ok);
}

int NrPandexComm::ReadRegisters(int timeoutMs) {
    const RegisterSet* set = FindRegisterSet(family_);
    if (set == nullptr) return 0;
    const LinkHold hold(*this);
    if (!hold) return Finish(Outcome::Failed);
    const bool orvoN = family_ == Family::OrvoN;
    Bytes data, reply;
    const uint32_t asked = orvoN ? set->allMask | orvon_mask::kMb : set->allMask;
    PutNumber(data, asked, 4);
    const Outcome outcome = Exchange(simlink::kClassReadRegisters, set->command, data, reply, timeoutMs);
    if (outcome != Outcome::Ok) return Finish(outcome);
    // MB follows the set's registers when the simulator knows it; else MB counts as 0.
    const bool withMb = orvoN && AnswersRegisters(*set, asked, reply, orvon_mask::kMbBytes);
    if (!withMb && !AnswersRegisters(*set, set->allMask, reply)) {
        LoseLink(LinkLoss::kOutOfStep);
        return Finish(Outcome::Lost);
    }
    if (orvoN) orvoNRead_.mb = withMb ? Number(reply, reply.size() - orvon_mask::kMbBytes, orvon_mask::kMbBytes) : 0;
    size_t at = 4;
    for (int bit = 0; bit < set->count; ++bit) {
        const int width = set->widths[static_cast<size_t>(bit)];
        const uint32_t value = Number(reply, at, width);
        at += width;
        if (orvoN) {
            orvoNRead_.reg[bit] = value;
        } else if (bit < kOrvoBByteRegisters) {
            *OrvoBByte(orvoBRead_, bit) = static_cast<uint8_t>(value);
        } else {
            *OrvoBWord(orvoBRead_, bit) = static_cast<uint16_t>(value);
        }
    }
    return Finish(Outcome::Ok);
}

int NrPandexComm::WriteRegisters(int timeoutMs) {
    const RegisterSet* set = FindRegisterSet(family_);
    if (set == nullptr) return 0;
    const LinkHold hold(*this);
    if (!hold) return Finish(Outcome::Failed);
    const bool orvoN = family_ == Family::OrvoN;
    const uint32_t mask = modifiedMask_ & set->allMask;
    Bytes data, reply;
    PutNumber(data, mask, 4);
    for (int bit = 0; bit < set->count; ++bit) {
        if ((mask & (1u << bit)) == 0) continue;
        const int width = set->widths[static_cast<size_t>(bit)];
        if (orvoN) {
            PutNumber(data, orvoNWrite_.reg[bit], width);
        } else if (bit < kOrvoBByteRegisters) {
            PutNumber(data, *OrvoBByte(orvoBWrite_, bit), width);
        } else {
            PutNumber(data, *OrvoBWord(orvoBWrite_, bit), width);
        }
    }
    return Finish(Exchange(simlink::kClassWriteRegisters, set->command, data, reply, timeoutMs));
}

namespace {
// The structure's fields by register mask bit: the sixteen bytes (bits 0-15), then IX, IY, SP.
constexpr uint32_t kStructureMask = 0xFFFF | orvob_mask::kIx | orvob_mask::kIy | orvob_mask::kSp;
// The MMU registers, read as CBAR, CBR, BBR.
constexpr uint8_t kAllMmuRegisters = 0x07;
constexpr size_t kMmuRegisterCount = 3;

uint8_t* StructureByte(OrvoBRegStructure& r, int bit) {
    uint8_t* bytes[16] = {&r.a,  &r.f,  &r.b,  &r.c,  &r.d,  &r.e,  &r.h,  &r.l,
                          &r.a2, &r.f2, &r.b2, &r.c2, &r.d2, &r.e2, &r.h2, &r.l2};
    return bytes[bit];
}
uint16_t* StructureWord(OrvoBRegStructure& r, int bit) { return bit == 18 ? &r.ix : bit == 19 ? &r.iy : &r.sp; }
}  // namespace

int NrPandexComm::ReadOrvoBStructure(int timeoutMs) {
    if (family_ != Family::OrvoB) return 0;
    const LinkHold hold(*this);
    if (!hold) return Finish(Outcome::Failed);
    Bytes data, reply;
    PutNumber(data, kStructureMask, 4);
    Outcome outcome = Exchange(simlink::kClassReadRegisters, OrvoBSet().command, data, reply, timeoutMs);
    if (outcome != Outcome::Ok) return Finish(outcome);
    if (!AnswersRegisters(OrvoBSet(), kStructureMask, reply)) {
        LoseLink(LinkLoss::kOutOfStep);
        return Finish(Outcome::Lost);
    }
    OrvoBRegStructure regs;
    size_t at = 4;
    for (int bit = 0; bit < OrvoBSet().count; ++bit) {
        if ((kStructureMask & (1u << bit)) == 0) continue;
        const int width = OrvoBSet().widths[static_cast<size_t>(bit)];
        const uint32_t value = Number(reply, at, width);
        at += width;
        if (width == 1) {
            *StructureByte(regs, bit) = static_cast<uint8_t>(value);
        } else {
            *StructureWord(regs, bit) = static_cast<uint16_t>(value);
        }
    }
    outcome = Exchange(simlink::kClassReadControl, simlink::control::kMmu, {kAllMmuRegisters}, reply, timeoutMs);
    if (outcome != Outcome::Ok) return Finish(outcome);
    if (reply.size() != kMmuRegisterCount) {
        LoseLink(LinkLoss::kOutOfStep);
        return Finish(Outcome::Lost);
    }
    orvoBStructRead_ = regs;
    mmu_ = {reply[0], reply[1], reply[2]};
    return Finish(Outcome::Ok);
}

int NrPandexComm::WriteOrvoBStructure(int timeoutMs) {
    if (family_ != Family::OrvoB) return 0;
    const LinkHold hold(*this);
    if (!hold) return Finish(Outcome::Failed);
    Bytes data, reply;
    PutNumber(data, kStructureMask, 4);
    for (int bit = 0; bit < OrvoBSet().count; ++bit) {
        if ((kStructureMask & (1u << bit)) == 0) continue;
        if (OrvoBSet().widths[static_cast<size_t>(bit)] == 1) {
            data.push_back(*StructureByte(orvoBStructWrite_, bit));
        } else {
            PutNumber(data, *StructureWord(orvoBStructWrite_, bit), 2);
        }
    }
    return Finish(Exchange(simlink::kClassWriteRegisters, simlink::registers::kMask, data, reply, timeoutMs));
}

int NrPandexComm::RawCommandExchange(RawCommand* raw, int timeoutMs) {
    if (!started_ || !linkUp_ || busy_ || running_ || HoldsLink()) return 0;
    if (raw->data == nullptr || raw->count < 2) return 0;
    const platform::CurrentCpuScope here;
    KeepSimulatorOn(here.Cpu());
    const LinkHold hold(*this);
    if (!hold) return Finish(Outcome::Failed);
    const Bytes request(raw->data, raw->data + raw->count);
    Bytes body;
    const Outcome outcome = ExchangeBody(request, body, timeoutMs);
    if (outcome == Outcome::Lost) return Finish(outcome);
    rawAnswer_ = body;
    raw->data = rawAnswer_.data();
    raw->count = static_cast<int>(rawAnswer_.size());
    return Finish(Outcome::Ok);
}

void NrPandexComm::StartRun() {
    EndWatcher(false);
    ClearStopFlags();
    stopAsked_ = false;
    watchQuit_ = false;
    running_ = true;
    watcherActive_ = true;
    watcher_ = std::thread(&NrPandexComm::WatchRun, this);
}

void NrPandexComm::EndWatcher(bool pumping) {
    watchQuit_ = true;
    if (!watcher_.joinable() || watcher_.get_id() == std::this_thread::get_id()) return;
    // A watcher whose poll waits for a silent target ends when the answer comes (or the link is
    // given up): the window lives meanwhile.
    if (pumping && OnWaitingThread()) {
        while (watcherActive_ && !abandon_) {
            ProcessMsgWhileWaiting();
            std::this_thread::sleep_for(kHoldRetry);
        }
    }
    // Ended meanwhile by a stop from inside the pump, or ending now.
    if (watcher_.joinable()) watcher_.join();
}

void NrPandexComm::WatchRun() {
    struct Ended {
        std::atomic<bool>& active;
        ~Ended() { active = false; }
    } ended{watcherActive_};
    while (!watchQuit_) {
        {
            const LinkHold hold(*this);
            if (!hold) {
                running_ = false;
                return;
            }
            if (watchQuit_) return;
            Bytes body;
            bool reported = false;
            const LinkError polled = linkUp_ ? client_.Poll(body, reported, kAnswerWaitMs) : LinkError::NotConnected;
            if (polled != LinkError::None) {
                LoseLink(LossOf(polled));
                running_ = false;
                return;
            }
            if (reported) {
                // A report of a failed instruction is a plain stop wherever it happened.
                simlink::StopReport report;
                const bool failed = !simlink::ParseStopReport(body, report) || report.status != simlink::kStatusOk;
                if (report.status == simlink::kStatusFailedInstruction) AskRefusal();
                FinishRun(failed);
                return;
            }
        }
        std::this_thread::sleep_for(kPollEvery);
    }
}

// Holding the link: a run ended at an instruction the simulator refused; its reason is asked for
// (the stop report itself says only that and where). No answer leaves no reason to tell.
void NrPandexComm::AskRefusal() {
    Bytes reply;
    if (Exchange(simlink::kClassReadRegisters, simlink::registers::kRefusal, {}, reply, kAnswerWaitMs) == Outcome::Ok &&
        !reply.empty() && reply[0] != 0)
        refusal_ = reply[0];
}

// Holding the link: the run ended; unless it was a plain stop (asked for, or a failed
// instruction), the PC tells whether it was one of the breakpoints set here.
void NrPandexComm::FinishRun(bool plainStop) {
    uint8_t flag = 0;
    if (ReadPcLocked(kAnswerWaitMs) == Outcome::Ok) {
        if (!plainStop && setHere_.count(pc_) != 0) {
            breakPc_ = pc_.load();
            flag = kStopBreakpoint;
        } else {
            flag = kStopPcChanged;
        }
    }
    // The run is over before anyone is told: the report's own commands must not find it running.
    running_ = false;
    if (flag != 0) RaiseStop(flag);
}

int NrPandexComm::StopTarget(int timeoutMs) {
    if (running_) {
        stopAsked_ = true;
        EndWatcher(true);
    }
    const LinkHold hold(*this);
    if (!hold) return Finish(Outcome::Failed);
    Bytes reply;
    Outcome outcome = Exchange(simlink::kClassStop, simlink::stop::kStop, {}, reply, timeoutMs);
    if (outcome != Outcome::Ok) {
        running_ = false;
        return Finish(outcome);
    }
    // One poll: the stop report, or a SYN when the target had nothing more to report.
    Bytes body;
    bool reported = false;
    if (const LinkError polled = client_.Poll(body, reported, timeoutMs > 0 ? timeoutMs : kAnswerWaitMs);
        polled != LinkError::None) {
        LoseLink(LossOf(polled));
        running_ = false;
        return Finish(Outcome::Lost);
    }
    FinishRun(true);
    return Finish(linkUp_ ? Outcome::Ok : Outcome::Lost);
}

}  // namespace targetconn
