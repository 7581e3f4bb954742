/*
 * Checks how FileVersionInfo reads a version record from the .nwbversion section of an ELF file.
 * One test opens the running test program itself. The other joins keys and values with Pair, has
 * WriteElf wrap each payload in a tiny program file, and compares whether it opens and which
 * product name comes back.
 */
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>

#include "common/scratch_folder.h"
#include "ide/shell/version_info.h"

namespace {

using nwb::FileVersionInfo;

// A minimal 64-bit ELF file: the null section, one named section holding
// `payload`, and the section-name table.
void WriteElf(const std::string& path, const std::string& section, const std::string& payload) {
    // The explicit lengths keep the embedded NULs, which a plain literal would cut off. The
    // leading NUL makes offset 0 the empty name, so the section's own name starts at 1.
    std::string names = std::string("\0", 1) + section + std::string("\0.shstrtab\0", 11);
    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_EXEC;
    eh.e_machine = EM_X86_64;
    eh.e_version = EV_CURRENT;
    eh.e_ehsize = sizeof(Elf64_Ehdr);
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = 3;
    eh.e_shstrndx = 2;
    const size_t payloadAt = sizeof eh;
    const size_t namesAt = payloadAt + payload.size();
    eh.e_shoff = namesAt + names.size();
    Elf64_Shdr sh[3]{};
    sh[1].sh_name = 1;
    sh[1].sh_type = SHT_PROGBITS;
    sh[1].sh_offset = payloadAt;
    sh[1].sh_size = payload.size();
    // Skips the leading NUL, the section name and its NUL: for .data that is 1 + 5 + 1 = 7, where
    // .shstrtab begins.
    sh[2].sh_name = static_cast<Elf64_Word>(1 + section.size() + 1);
    sh[2].sh_type = SHT_STRTAB;
    sh[2].sh_offset = namesAt;
    sh[2].sh_size = names.size();
    std::ofstream out(path, std::ios::binary);
    // The order of the writes must match the offsets set above: header, payload, names, then
    // section headers.
    out.write(reinterpret_cast<const char*>(&eh), sizeof eh);
    out << payload << names;
    out.write(reinterpret_cast<const char*>(sh), sizeof sh);
}

// One record entry: key, NUL, value, NUL. Appending a "\0" literal would add nothing, hence the
// counted strings.
std::string Pair(const std::string& key, const std::string& value) {
    return key + std::string(1, '\0') + value + std::string(1, '\0');
}

TEST(VersionInfo, TheRecordCompiledIntoTheProgramReadsBack) {
    // This test program carries the same record as nwb.
    FileVersionInfo info;
    ASSERT_TRUE(info.Open("/proc/self/exe"));
    EXPECT_EQ(info.GetTranslation(), 0x040904b0u);
    EXPECT_EQ(info.GetProductName(), "Norvane Workbench");
    EXPECT_EQ(info.GetCompanyName(), "Norvane");
    EXPECT_EQ(info.GetProductVersion(), "1.0.0.1");
    EXPECT_FALSE(info.GetLegalCopyright().empty());
    EXPECT_EQ(info.QueryString("OriginalFilename"), "Nwb.exe");
    EXPECT_EQ(info.QueryString("InternalName", 0x040904b0), "Nwb");
    EXPECT_EQ(info.QueryString("InternalName", 0x040704b0), "");  // no such translation
    EXPECT_EQ(info.QueryString("Comments"), "");
    EXPECT_EQ(info.QueryString("NoSuchValue"), "");
    info.Close();
    EXPECT_EQ(info.GetProductName(), "");
    EXPECT_EQ(info.GetTranslation(), 0u);
}

TEST(VersionInfo, FilesWithoutAUsableRecord) {
    ScratchFolder dir("nwb-version-");
    const std::string strings = "\\StringFileInfo\\040904b0\\";
    struct Case {
        const char* name;
        std::string section;
        std::string payload;
        bool opens;
        std::string product;
    };
    // Opening depends on a readable translation, not on a product name: the cut value still opens.
    // Its key ends exactly at the section's end, and WriteElf puts the name table right behind it,
    // so a reader running past the section would find a NUL and then ".nwbversion" as the product
    // name.
    const Case cases[] = {
        {"good", ".nwbversion",
         Pair("\\VarFileInfo\\Translation", "040904b0") + Pair(strings + "ProductName", "X") + std::string(1, '\0'),
         true, "X"},
        {"other translation", ".nwbversion",
         Pair("\\VarFileInfo\\Translation", "04070000") + Pair("\\StringFileInfo\\04070000\\ProductName", "Y"), true,
         "Y"},
        {"no translation", ".nwbversion", Pair(strings + "ProductName", "X"), false, ""},
        {"bad translation", ".nwbversion", Pair("\\VarFileInfo\\Translation", "zz"), false, ""},
        {"other section", ".data", Pair("\\VarFileInfo\\Translation", "040904b0"), false, ""},
        {"cut value", ".nwbversion", Pair("\\VarFileInfo\\Translation", "040904b0") + strings + "ProductName", true,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.path() / "prog").string();
        WriteElf(path, c.section, c.payload);
        FileVersionInfo info;
        EXPECT_EQ(info.Open(path), c.opens);
        EXPECT_EQ(info.GetProductName(), c.product);
    }
    // The temporary stream closes at the end of this statement, so the text is on disk before Open
    // reads it.
    std::ofstream(dir.path() / "text") << "not a program";
    FileVersionInfo info;
    EXPECT_FALSE(info.Open((dir.path() / "text").string()));
    EXPECT_FALSE(info.Open((dir.path() / "missing").string()));
    EXPECT_EQ(info.GetProductName(), "");
}

}  // namespace
