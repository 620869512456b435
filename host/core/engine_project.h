#pragma once

// What the host tells the engine about the application: where its library and data
// lie (relative to the program's folder) and what it is started with.

#include <string>
#include <vector>

namespace host {

// The folder beside the program that holds the engine's assets, its ICU data and the
// application library.
inline constexpr char16_t kDataFolder[] = u"data";
inline constexpr char16_t kAssetsFolderName[] = u"assets";
inline constexpr char16_t kIcuDataFileName[] = u"icudtl.dat";
inline constexpr char16_t kAppLibraryFileName[] = u"app.so";

#ifdef _WIN32
inline constexpr char16_t kPathSeparator = u'\\';
#else
inline constexpr char16_t kPathSeparator = u'/';
#endif

struct EngineProject {
    std::u16string assetsPath;
    std::u16string icuDataPath;
    std::u16string appLibraryPath;
    std::string entryPoint; // empty: the application's default entry
    std::vector<std::string> entryArguments;
};

// The project for the data folder `dataFolder` (relative paths, joined with the
// system's separator), with no entry arguments yet.
EngineProject MakeEngineProject(const std::u16string& dataFolder = kDataFolder);

// `relative` resolved against the absolute folder `programFolder`.
std::u16string ResolveAgainst(const std::u16string& programFolder, const std::u16string& relative);

} // namespace host
