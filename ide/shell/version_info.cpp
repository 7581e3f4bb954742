/*
 * Reads a version record out of an ELF executable and answers lookups in it. Open finds the
 * section through the file's section header table, splits its bytes into key and value strings,
 * and keeps them only if a valid translation number is among them. QueryString then builds the
 * full key from that number and the short name. Until an Open succeeds, lookups give empty
 * strings.
 */
#include "ide/shell/version_info.h"

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace nwb {
namespace {

constexpr const char* kTranslationKey = "\\VarFileInfo\\Translation";

// The bytes of section `name` of the ELF file at `path`; false when the file
// is no 64-bit ELF file or has no such section.
bool ReadSection(const std::string& path, const char* name, std::vector<char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    Elf64_Ehdr eh{};
    if (!in.read(reinterpret_cast<char*>(&eh), sizeof eh)) return false;
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return false;
    // The table is read in one go as an array of Elf64_Shdr, so the entry size must match exactly,
    // and the name table's index must lie inside the array.
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum) return false;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    in.seekg(static_cast<std::streamoff>(eh.e_shoff));
    if (!in.read(reinterpret_cast<char*>(sections.data()),
                 static_cast<std::streamsize>(sections.size() * sizeof(Elf64_Shdr))))
        return false;
    const Elf64_Shdr& names = sections[eh.e_shstrndx];
    // One zero byte more than the section holds, so strcmp stops even at a last name without a
    // terminator.
    std::vector<char> strtab(names.sh_size + 1, '\0');
    in.seekg(static_cast<std::streamoff>(names.sh_offset));
    if (!in.read(strtab.data(), static_cast<std::streamsize>(names.sh_size))) return false;
    for (const auto& s : sections) {
        if (s.sh_name >= names.sh_size || std::strcmp(&strtab[s.sh_name], name) != 0) continue;
        // A NOBITS section takes no space in the file, so there is nothing to read for it.
        if (s.sh_type == SHT_NOBITS || s.sh_size == 0) return false;
        out.assign(s.sh_size, '\0');
        in.seekg(static_cast<std::streamoff>(s.sh_offset));
        return static_cast<bool>(in.read(out.data(), static_cast<std::streamsize>(s.sh_size)));
    }
    return false;
}

}  // namespace

bool FileVersionInfo::Open(const std::string& path) {
    // Dropping the old record first means a failed Open leaves nothing loaded, not the previous
    // file's values.
    Close();
    std::vector<char> bytes;
    if (!ReadSection(path, kVersionSection, bytes)) return false;
    std::map<std::string, std::string> values;
    // Pairs of zero-terminated strings up to an empty key (or the section's end).
    size_t at = 0;
    // Yields a string only if its terminator is found within the section; an unterminated tail
    // ends the parsing, and a key without a value is dropped.
    auto next = [&](std::string& s) {
        size_t end = at;
        while (end < bytes.size() && bytes[end] != '\0') ++end;
        if (end >= bytes.size()) return false;
        s.assign(&bytes[at], end - at);
        at = end + 1;
        return true;
    };
    std::string key, value;
    while (next(key) && !key.empty() && next(value)) values[key] = value;
    auto translation = values.find(kTranslationKey);
    if (translation == values.end()) return false;
    char* end = nullptr;
    unsigned long t = std::strtoul(translation->second.c_str(), &end, 16);
    // Empty text needs its own test, because strtoul would leave end on the terminator there as
    // well.
    if (translation->second.empty() || *end != '\0') return false;
    values_ = std::move(values);
    translation_ = static_cast<uint32_t>(t);
    loaded_ = true;
    return true;
}

void FileVersionInfo::Close() {
    values_.clear();
    loaded_ = false;
    translation_ = 0;
}

std::string FileVersionInfo::QueryString(const std::string& name, uint32_t translation) const {
    if (!loaded_) return {};
    char key[64];
    // Translation 0x040904b0 gives the prefix "\StringFileInfo\040904b0\"; the zero padding and
    // lower-case digits must match the stored keys exactly.
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%08x\\", translation ? translation : translation_);
    auto it = values_.find(key + name);
    return it == values_.end() ? std::string() : it->second;
}

}  // namespace nwb
