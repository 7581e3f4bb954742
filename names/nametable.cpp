// Name interning: one stored copy per distinct byte string, so names compare
// by pointer. Entries and copies live in arena pool 0 for the whole run.
#include "names/nametable.h"

#include "names/arena.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kNamePool = 0;
constexpr int kScratchPool = 2;
constexpr std::size_t kChunkExtra = 4096;

constexpr std::array<std::uint32_t, 256> makeWeights() {
    std::array<std::uint32_t, 256> t{};
    t[0] = 31415;
    for (std::size_t i = 1; i < t.size(); ++i) {
        t[i] = t[i - 1] * 1909u + 221571u;  // wraps modulo 2^32
    }
    return t;
}

constexpr std::array<std::uint32_t, 256> kWeights = makeWeights();

// An entry is followed directly by its name's bytes and a zero byte, so a
// lookup that finds its entry has the text in the same cache line: with
// hundreds of thousands of names the table outgrows the cache and every
// separate block touched is a miss.
struct NameEntry {
    NameEntry* next;
    std::uint32_t length;
    std::uint32_t hash;
    char* text() { return reinterpret_cast<char*>(this + 1); }
};
constexpr std::size_t kEntryAlign = alignof(NameEntry);

// The table starts with kNameBuckets buckets and doubles whenever it holds
// as many names as buckets, so bucket scans stay short however many names a
// source has. The bucket is taken from the top bits of the hash spread by a
// multiplication, which keeps similar names apart.
NameEntry** g_buckets = nullptr;
unsigned g_bucketBits = 0;
std::size_t g_nameCount = 0;

constexpr unsigned initialBits() {
    unsigned bits = 0;
    while ((1u << bits) < kNameBuckets) ++bits;
    return bits;
}

inline std::uint32_t bucketIndex(std::uint32_t hash) {
    return static_cast<std::uint32_t>((hash * 0x9E3779B1u) >> (32 - g_bucketBits));
}

void allocateBuckets(unsigned bits) {
    g_bucketBits = bits;
    const std::size_t count = std::size_t{1} << bits;
    g_buckets = static_cast<NameEntry**>(allocate(count * sizeof(NameEntry*), kNamePool));
    std::memset(g_buckets, 0, count * sizeof(NameEntry*));
}

void growBuckets() {
    NameEntry** old = g_buckets;
    const std::size_t oldCount = std::size_t{1} << g_bucketBits;
    allocateBuckets(g_bucketBits + 1);
    for (std::size_t i = 0; i < oldCount; ++i)
        for (NameEntry* e = old[i]; e;) {
            NameEntry* next = e->next;
            NameEntry*& head = g_buckets[bucketIndex(e->hash)];
            e->next = head;
            head = e;
            e = next;
        }
}
char* g_areaPos = nullptr;
char* g_areaEnd = nullptr;

}  // namespace

std::uint32_t nameHash(const char* bytes, std::size_t length) {
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < length; ++i) {
        h = kWeights[static_cast<unsigned char>(bytes[i])] + 2u * h;
    }
    return h;
}

void nameInit() {
    allocateBuckets(initialBits());
    g_nameCount = 0;
    g_areaPos = nullptr;
    g_areaEnd = nullptr;
}

const char* nameIntern(const char* text) {
    return nameInternN(text, std::strlen(text));
}

const char* nameInternN(const char* bytes, std::size_t length) {
    // Entries count their bytes in 32 bits; a longer name cannot be stored.
    if (length > UINT32_MAX - kChunkExtra) {
        throw std::length_error("name too long");
    }
    const std::uint32_t hash = nameHash(bytes, length);
    for (NameEntry* e = g_buckets[bucketIndex(hash)]; e != nullptr; e = e->next) {
        if (e->hash == hash && e->length == length && std::memcmp(e->text(), bytes, length) == 0) {
            return e->text();
        }
    }

    const std::size_t need = (sizeof(NameEntry) + length + 1 + kEntryAlign - 1) & ~(kEntryAlign - 1);
    if (g_areaPos == nullptr || static_cast<std::size_t>(g_areaEnd - g_areaPos) < need) {
        std::size_t chunk = need + kChunkExtra;
        g_areaPos = static_cast<char*>(allocate(chunk, kNamePool));
        g_areaEnd = g_areaPos + chunk;
    }
    auto* entry = reinterpret_cast<NameEntry*>(g_areaPos);
    g_areaPos += need;
    char* copy = entry->text();
    if (length != 0) {
        std::memcpy(copy, bytes, length);
    }
    copy[length] = '\0';

    if (++g_nameCount > (std::size_t{1} << g_bucketBits)) growBuckets();
    NameEntry*& bucket = g_buckets[bucketIndex(hash)];
    entry->length = static_cast<std::uint32_t>(length);
    entry->hash = hash;
    entry->next = bucket;
    bucket = entry;
    return copy;
}

const char* nameNumber(std::int32_t value) {
    char text[12];  // "-2147483648" and its zero byte
    char* end = text + sizeof(text);
    char* p = end;
    // Work on the magnitude unsigned so the most negative value keeps all digits.
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                        : static_cast<std::uint32_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *--p = '-';
    }
    return nameInternN(p, static_cast<std::size_t>(end - p));
}

const char* nameConcat(const char* first, const char* second) {
    std::size_t a = std::strlen(first);
    std::size_t b = std::strlen(second);
    auto* joined = static_cast<char*>(allocate(a + b + 1, kScratchPool));
    std::memcpy(joined, first, a);
    std::memcpy(joined + a, second, b);
    joined[a + b] = '\0';
    return nameInternN(joined, a + b);
}
