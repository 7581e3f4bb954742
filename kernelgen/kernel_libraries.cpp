/*
 * Turns comma-separated registry values into a table of library names, and that table into full
 * paths for the project or display rows for the system page. The table is filled once by
 * FillLibraryTable and then passed to the other two, which pick a single column from the debug and
 * priority inheritance flags. Registry faults come back as message text beside whatever could
 * still be built.
 */
#include "kernelgen/kernel_libraries.h"

#include "kernelgen/text_lines.h"

namespace kernelgen {

LibraryTable FillLibraryTable(const platform::MachineProfile& registry, const std::string& registryPath,
                              std::optional<std::string>& message) {
    LibraryTable table;
    // The key is joined without a separator, so registryPath has to end in its own.
    const std::string key = registryPath + kLibsKey;
    if (!registry.HasKey(key)) {
        message = kLibsMissing;
        return table;
    }
    for (size_t k = 0; k < kKindCount; ++k) {
        if (k == kTables) continue;
        const auto value = registry.Value(key, kKinds[k].name);
        if (!value) continue;
        size_t start = 0;
        for (size_t c = 0; c < kLibraryColumns; ++c) {
            if (start > value->size()) break;
            // The last column does not look for a comma: "a, b, c, d, e" gives "a", "b", "c" and
            // "d, e". A shorter value such as "a,b" fills two columns and leaves the others empty.
            const size_t comma = c + 1 < kLibraryColumns ? value->find(',', start) : std::string::npos;
            if (comma == std::string::npos) {
                // The last column is the rest of the value; trimmed like the others, since a
                // blank after the third comma would otherwise stand inside the library's path.
                table[k][c] = Trim(std::string_view(*value).substr(start));
                break;
            }
            table[k][c] = Trim(std::string_view(*value).substr(start, comma - start));
            start = comma + 1;
        }
    }
    return table;
}

std::vector<std::string> SplitCommonLibraries(const std::string& value) {
    std::vector<std::string> pieces;
    size_t comma = value.find(',');
    // Also covers a value without commas, so an empty value yields one empty piece, not an empty
    // vector.
    if (comma == 0 || comma == std::string::npos) {
        pieces.push_back(Trim(value));
        return pieces;
    }
    size_t start = 0;
    while (true) {
        comma = value.find(',', start);
        const std::string piece = Trim(std::string_view(value).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            pieces.push_back(piece);
            return pieces;
        }
        // "a, ,b," becomes "a", "b" and "": the blank in the middle is dropped here, while the end
        // piece has already returned above.
        if (!piece.empty()) pieces.push_back(piece);
        start = comma + 1;
    }
}

void RebuildKernelLibraries(const platform::MachineProfile& registry, const std::string& registryPath,
                            const LibraryTable& table, const SysGenValues& values, std::vector<std::string>& list,
                            std::vector<std::string>& messages) {
    const std::string key = registryPath + kLibsKey;
    const auto libPath = registry.HasKey(key) ? registry.Value(key, kLibPathValue) : std::nullopt;
    if (!libPath) {
        messages.push_back(kLibPathMissing);
        return;
    }
    const std::string folder = *libPath + "/";
    // Debug without priority inheritance gives 2, which must select "DefaultDNPI" in kCommonValues
    // as well as the table's third column.
    const size_t column = LibraryColumn(values.debug, values.priorityInheritance);
    // Cleared only once the folder is known; the later returns keep the kinds' libraries already
    // added.
    list.clear();
    for (size_t k = 0; k < kKindCount; ++k) {
        // Threads is taken even when its flag is off.
        if (k == kTables || !(values.enabled[k] || k == kThreads)) continue;
        if (table[k][column].empty()) continue;
        list.push_back(folder + table[k][column]);
    }
    const std::string common = registryPath + kCommonKey;
    if (!registry.HasKey(common)) {
        messages.push_back(kCommonMissing);
        return;
    }
    const auto value = registry.Value(common, kCommonValues[column]);
    // An absent value, unlike an absent key, adds no message.
    if (!value) return;
    for (const std::string& piece : SplitCommonLibraries(*value)) list.push_back(folder + piece);
}

std::vector<std::string> LibraryRows(const LibraryTable& table, const std::array<bool, kKindCount>& enabled,
                                     bool priorityInheritance, bool debug) {
    // Unlike the rebuilt list, a kind with an empty entry still gets its row, and Threads needs
    // its flag set.
    std::vector<std::string> rows;
    const size_t column = LibraryColumn(debug, priorityInheritance);
    for (size_t k = 0; k < kKindCount; ++k)
        if (k != kTables && enabled[k]) rows.push_back(std::string(kKinds[k].name) + " - " + table[k][column]);
    return rows;
}

}  // namespace kernelgen
