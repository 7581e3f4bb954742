// The program's version record: named values compiled into the executable's
// own section and read back from the file, as the About box and the workspace
// writer need them.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace nwb {

// The section of the executable that holds the record: "key\0value\0" pairs,
// ended by an empty key.
inline constexpr const char* kVersionSection = ".nwbversion";

class FileVersionInfo {
public:
    // Reads the record of the executable at `path`; false (and nothing
    // loaded) when the file has none.
    bool Open(const std::string& path);
    void Close();

    // The value of "\StringFileInfo\<translation as 8 hex digits>\<name>";
    // translation 0 uses the record's own. Empty when missing.
    std::string QueryString(const std::string& name, uint32_t translation = 0) const;
    std::string GetProductVersion() const { return QueryString("ProductVersion"); }
    std::string GetProductName() const { return QueryString("ProductName"); }
    std::string GetCompanyName() const { return QueryString("CompanyName"); }
    std::string GetLegalCopyright() const { return QueryString("LegalCopyright"); }
    // Language in the high 16 bits, code page in the low; 0 when nothing is loaded.
    uint32_t GetTranslation() const { return translation_; }

private:
    std::map<std::string, std::string> values_;
    bool loaded_ = false;
    uint32_t translation_ = 0;
};

}  // namespace nwb
