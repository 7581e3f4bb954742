// Frame overlay analysis: frames of equal longest call depth from "._main"
// share the base of the largest of them. Walks are iterative, so deep call
// graphs need no deep stack.
#include <algorithm>
#include <cstring>
#include <strings.h>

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

LinkSection* frameSection(const char* name) {
    if (LinkSection* s = lnkFindSectionNoCase(name)) return s;
    if (name[0] == '.') {
        for (int bank = 0; bank < 2; ++bank) {
            if (LinkSection* s = lnkFindSectionNoCase(withDigit(name, bank))) return s;
        }
    }
    return nullptr;
}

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

void overlay(FrameList& list, int bank) {
    for (FrameNode& n : list) n.visited = false;
    for (auto it = list.begin(); it != list.end(); ++it) {
        FrameNode& first = *it;
        if (first.longest == 0 || first.visited) continue;
        LinkSection* firstSection = lnkFindSectionNoCase(withDigit(first.name, bank));
        if (!firstSection) continue;
        std::vector<LinkSection*> group{firstSection};
        for (auto later = std::next(it); later != list.end(); ++later) {
            if (later->longest != first.longest) continue;
            later->visited = true;
            if (LinkSection* s = lnkFindSectionNoCase(withDigit(later->name, bank))) group.insert(group.begin(), s);
        }
        first.visited = true;
        if (group.size() < 2) continue;
        LinkSection* master = group.back();
        std::uint32_t best = lnkSectionSize(master);
        for (auto g = group.rbegin(); g != group.rend(); ++g) {
            const std::uint32_t size = lnkSectionSize(*g);
            if (size > best) {
                best = size;
                master = *g;
            }
        }
        for (LinkSection* s : group) {
            if (s != master) s->overlayMaster = master;
        }
    }
}

}  // namespace

void lnkFrameOverlays() {
    FrameList list;
    for (LinkInput* in : g_lnk->inputs) {
        for (const CallPair& p : in->callPairs) {
            // Only compiled code calls from a frame; a pair from code (an
            // assembly module's `.extern`) is no call between frames.
            if (!p.fromFrame) continue;
            LinkSection* caller = frameSection(p.caller);
            LinkSection* callee = frameSection(p.callee);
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
        overlay(list, 0);
        overlay(list, 1);
    } else {
        overlay(list, -1);
    }
}

}  // namespace qlink
