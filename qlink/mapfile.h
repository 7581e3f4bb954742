// The map file: a paged text report of the link.
#pragma once
#include <string>

namespace qlink {

// The map's name: the -m name (".map" added when it has no extension), or
// the output base with ".map" for its extension.
std::string mapFileName(const std::string& base);
// Opens the map's work file; it is put in place with the outputs.
void mapOpen(const std::string& base);
bool mapIsOpen();
void mapPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void mapCommandLine(const std::string& line);
void mapWrite();
// Forgets the map without its closing sections (a run that ends early; the
// work file is discarded with the outputs).
void mapAbandon();
// The page-header date form; the tool library's build has its own.
using MapDateFormat = std::string (*)(const struct tm& local);
void mapSetDateFormat(MapDateFormat format);
std::string mapConsoleDate(const struct tm& local);
std::string mapLibraryDate(const struct tm& local);

}  // namespace qlink
