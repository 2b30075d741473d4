#pragma once

#include <vector>

namespace veridon {

// The application traces of the privacy analysis: for each application item,
// what it examines, in order: its folder walks, its files, its registry entries.

// Where a folder or file path of the catalogue starts.
enum class TraceBase
{
    AppData,     // the user's application data folder
    SystemDrive, // the drive of the system folder ("C:")
};

struct CatalogueWalk
{
    bool recursive;
    TraceBase base;
    const char* path; // begins with "\"
};

struct CatalogueFile
{
    TraceBase base;
    const char* path;
};

enum class RegistryTrace
{
    WholeKey,    // the key counts once when it exists
    SingleValue, // "key|value name": counts once when the key holds the value
};

struct CatalogueRegistryEntry
{
    RegistryTrace kind;
    const char* text; // key path relative to HKEY_CURRENT_USER, beginning with "\"
};

struct CatalogueApplication
{
    const char* item;  // the item name of the selection table
    const char* label; // the progress label; null: its first folder's path
    std::vector<CatalogueWalk> walks;
    std::vector<CatalogueFile> files;
    std::vector<CatalogueRegistryEntry> registry;
};

// The seventeen applications in selection order ("office" ... "7zip").
const std::vector<CatalogueApplication>& traceCatalogue();

} // namespace veridon
