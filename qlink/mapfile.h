// The map file: a paged text report of the link.
#pragma once
#include <string>

namespace qlink {

void mapOpen(const std::string& base);
bool mapIsOpen();
void mapPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void mapCommandLine(const std::string& line);
void mapWrite();
// Closes the map without its closing sections (a run that ends early).
void mapAbandon();
// The page-header date form; the tool library's build has its own.
using MapDateFormat = std::string (*)(const struct tm& local);
void mapSetDateFormat(MapDateFormat format);
std::string mapConsoleDate(const struct tm& local);
std::string mapLibraryDate(const struct tm& local);

}  // namespace qlink
