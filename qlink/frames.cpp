// Frame overlay analysis: frames of equal longest call depth from "._main"
// and in one space share one block, based at the largest of them. Walks are
// iterative, so deep call graphs need no deep stack. Frame names compare
// exactly: "._g" and "._G" are two functions' frames.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "names/nametable.h"
#include "qlink/messages.h"
#include "qlink/model.h"
#include "qlink/passes.h"

namespace qlink {
namespace {

struct FrameNode;
struct Edge {
    const char* callee;
    FrameNode* node = nullptr;
};
struct FrameNode {
    const char* name;
    std::vector<Edge> edges;  // newest first
    unsigned firstDepth = 0;
    unsigned longest = 0;
    bool visited = false;
};

using FrameList = std::deque<FrameNode>;  // newest first

bool isFrameSection(const LinkSection* s) {
    return !s->fragments.empty() && (s->fragments.front()->flags & coff::kSectionFrame);
}

const char* withoutDigit(const char* name) {
    if (name[0] == '.' && (name[1] == '0' || name[1] == '1')) return nameIntern((std::string(".") + (name + 2)).c_str());
    return name;
}

const char* withDigit(const char* name, int bank) {
    if (bank < 0) return name;
    std::string n(name);
    n.insert(1, 1, static_cast<char>('0' + bank));
    return nameIntern(n.c_str());
}

// The control sections by exact name, the first in space and placement
// order winning.
class SectionIndex {
public:
    SectionIndex() {
        for (AddressSpace* space : g_lnk->spaces) {
            for (LinkSection* s : space->order) byName_.emplace(s->name, s);
        }
    }
    LinkSection* find(const char* name) const {
        const auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : it->second;
    }
    // A frame named in a call pair: as named, else with a bank digit.
    LinkSection* frame(const char* name) const {
        if (LinkSection* s = find(name)) return s;
        if (name[0] == '.') {
            for (int bank = 0; bank < 2; ++bank) {
                if (LinkSection* s = find(withDigit(name, bank))) return s;
            }
        }
        return nullptr;
    }

private:
    std::unordered_map<std::string_view, LinkSection*> byName_;
};

FrameNode* findFrame(FrameList& list, const char* name) {
    for (FrameNode& n : list) {
        if (n.name == name) return &n;
    }
    if (name[0] == '.' && name[1] >= '0' && name[1] <= '9' && name[2]) {
        const char* bare = nameIntern((std::string(".") + (name + 2)).c_str());
        for (FrameNode& n : list) {
            if (n.name == bare) return &n;
        }
    }
    return nullptr;
}

// Depth-first search from `from` for `target`, marking visited nodes.
bool reaches(FrameNode* from, FrameNode* target) {
    std::vector<FrameNode*> stack{from};
    while (!stack.empty()) {
        FrameNode* n = stack.back();
        stack.pop_back();
        if (n == target) return true;
        if (n->visited) continue;
        n->visited = true;
        for (Edge& e : n->edges) {
            if (e.node && !e.node->visited) stack.push_back(e.node);
        }
    }
    return false;
}

void markDepth(FrameNode* root) {
    // Depth-first in edge order, as the recursive marking goes.
    root->visited = true;
    root->firstDepth = 1;
    std::vector<std::pair<FrameNode*, std::size_t>> path{{root, 0}};
    while (!path.empty()) {
        auto& [node, next] = path.back();
        if (next >= node->edges.size()) {
            path.pop_back();
            continue;
        }
        FrameNode* c = node->edges[next++].node;
        if (c && !c->visited) {
            c->visited = true;
            c->firstDepth = node->firstDepth + 1;
            path.push_back({c, 0});
        }
    }
}

void longestDepth(FrameNode* root, std::size_t nodes) {
    std::vector<std::pair<FrameNode*, unsigned>> stack{{root, 1}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        // Cycles were reported before; the bound only keeps a walk finite.
        if (node->longest >= depth || depth > nodes) continue;
        node->longest = depth;
        for (Edge& e : node->edges) {
            if (e.node && e.node->longest < depth + 1) stack.push_back({e.node, depth + 1});
        }
    }
}

// The largest section of a group (the newest node's winning a tie) becomes
// the master of every other.
void shareBlock(const std::vector<LinkSection*>& group) {
    if (group.size() < 2) return;
    LinkSection* master = group.back();
    std::uint32_t best = lnkSectionSize(master);
    for (auto g = group.rbegin(); g != group.rend(); ++g) {
        LinkSection* s = *g;
        const std::uint32_t size = lnkSectionSize(s);
        if (size > best) {
            best = size;
            master = s;
        }
    }
    for (LinkSection* s : group) s->overlayMaster = s == master ? nullptr : master;
}

// Frames of one depth in one space share a block; one space's addresses
// mean nothing in another's.
void overlay(FrameList& list, int bank, const SectionIndex& sections) {
    std::unordered_map<unsigned, std::vector<FrameNode*>> byDepth;
    std::vector<unsigned> depths;  // in the order of each depth's first node
    for (FrameNode& n : list) {
        if (n.longest == 0) continue;
        auto& nodes = byDepth[n.longest];
        if (nodes.empty()) depths.push_back(n.longest);
        nodes.push_back(&n);
    }
    for (unsigned depth : depths) {
        // Group order runs from the node found last to the first node.
        std::vector<LinkSection*> group;
        const auto& nodes = byDepth[depth];
        for (auto n = nodes.rbegin(); n != nodes.rend(); ++n) {
            if (LinkSection* s = sections.find(withDigit((*n)->name, bank))) group.push_back(s);
        }
        std::vector<AddressSpace*> spaces;
        for (LinkSection* s : group) {
            if (std::find(spaces.begin(), spaces.end(), s->space) == spaces.end()) spaces.push_back(s->space);
        }
        for (AddressSpace* space : spaces) {
            std::vector<LinkSection*> inSpace;
            for (LinkSection* s : group) {
                if (s->space == space) inSpace.push_back(s);
            }
            shareBlock(inSpace);
        }
    }
}

// A frame the command file places (locate, range, bank, a group member) or
// that has absolute fragments lies where it is put, not in a shared block.
bool placedApart(const LinkSection* s) {
    if (!s->ranges.empty()) return true;
    for (const SectionFragment* f : s->fragments) {
        if (f->absolute()) return true;
    }
    for (const GroupDef& g : g_lnk->groups) {
        for (const char* member : g.members) {
            if (member == s->name) return true;
        }
    }
    return false;
}

}  // namespace

void lnkSettleOverlays() {
    std::vector<LinkSection*> masters;  // in the order first met
    std::unordered_map<LinkSection*, std::vector<LinkSection*>> overlaid;
    for (AddressSpace* space : g_lnk->spaces) {
        for (LinkSection* s : space->order) {
            if (!s->overlayMaster) continue;
            auto& members = overlaid[s->overlayMaster];
            if (members.empty()) masters.push_back(s->overlayMaster);
            members.push_back(s);
        }
    }
    for (LinkSection* master : masters) {
        std::vector<LinkSection*> group;
        for (LinkSection* s : overlaid[master]) {
            s->overlayMaster = nullptr;
            if (!placedApart(s)) group.push_back(s);
        }
        // Last, so that the largest frame stays the master when it stays.
        if (!placedApart(master)) group.push_back(master);
        shareBlock(group);
    }
}

void lnkOverlayBlocks(AddressSpace* space) {
    for (LinkSection* s : space->order) {
        s->overlayLength = 0;
        s->overlayAlignment = 0;
    }
    for (LinkSection* s : space->order) {
        LinkSection* master = s->overlayMaster;
        if (!master) continue;
        for (const LinkSection* member : {master, s}) {
            master->overlayLength = std::max(master->overlayLength, member->length);
            if (member->flags & kSectAligned) master->overlayAlignment = std::max(master->overlayAlignment, member->alignment);
        }
    }
}

void lnkFrameOverlays() {
    const SectionIndex sections;
    FrameList list;
    for (LinkInput* in : g_lnk->inputs) {
        for (const CallPair& p : in->callPairs) {
            // Only compiled code calls from a frame; a pair from code (an
            // assembly module's `.extern`) is no call between frames.
            if (!p.fromFrame) continue;
            LinkSection* caller = sections.frame(p.caller);
            LinkSection* callee = sections.frame(p.callee);
            if (!caller) lnkError(kErrNoFrame, p.caller);
            if (!callee) lnkError(kErrNoFrame, p.callee);
            if (!caller || !callee) return;
            if (p.caller == p.callee) {
                lnkError(kErrRecursive, p.caller, p.callee);
                return;
            }
            FrameNode* node = nullptr;
            for (FrameNode& n : list) {
                if (n.name == p.caller) node = &n;
            }
            if (!node) {
                list.push_front(FrameNode{p.caller, {}});
                node = &list.front();
            }
            node->edges.insert(node->edges.begin(), Edge{p.callee});
        }
    }
    for (AddressSpace* space : g_lnk->spaces) {
        for (LinkSection* s : space->order) {
            if (!isFrameSection(s) || findFrame(list, s->name)) continue;
            list.push_front(FrameNode{withoutDigit(s->name), {}});
        }
    }
    FrameNode* root = findFrame(list, nameIntern("._main"));
    if (!root) {
        if (!list.empty()) lnkError(kErrNoFrame, "._main");
        return;
    }
    for (FrameNode& n : list) {
        for (Edge& e : n.edges) e.node = findFrame(list, e.callee);
    }
    markDepth(root);
    for (FrameNode& n : list) {
        for (Edge& e : n.edges) {
            if (!e.node || e.node->firstDepth >= n.firstDepth) continue;
            for (FrameNode& m : list) m.visited = false;
            if (reaches(e.node, &n)) {
                lnkError(kErrRecursive, n.name, e.node->name);
                return;
            }
        }
    }
    for (FrameNode& n : list) {
        if (n.firstDepth == 0) lnkWarning(kWarnUnreferencedFrame, n.name);
    }
    longestDepth(root, list.size());
    if (g_lnk->outHeader.magic == coff::kProcDalenA) {
        overlay(list, 0, sections);
        overlay(list, 1, sections);
    } else {
        overlay(list, -1, sections);
    }
}

}  // namespace qlink
