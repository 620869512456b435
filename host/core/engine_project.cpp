/*
 * Builds the engine's paths by joining folder and file names; they stay relative until
 * ResolveAgainst puts the program's folder in front.
 */
#include "host/core/engine_project.h"

namespace host {

namespace {

std::u16string joinPath(const std::u16string& folder, const std::u16string& name)
{
    if (folder.empty())
        return name;
    std::u16string path = folder;
    // Either slash at the end counts as a separator, so "data" and "data/" both give one separator
    // before "assets".
    if (path.back() != u'/' && path.back() != u'\\')
        path += kPathSeparator;
    return path + name;
}

} // namespace

EngineProject MakeEngineProject(const std::u16string& dataFolder)
{
    EngineProject project;
    project.assetsPath = joinPath(dataFolder, kAssetsFolderName);
    project.icuDataPath = joinPath(dataFolder, kIcuDataFileName);
    project.appLibraryPath = joinPath(dataFolder, kAppLibraryFileName);
    return project;
}

std::u16string ResolveAgainst(const std::u16string& programFolder, const std::u16string& relative)
{
    return joinPath(programFolder, relative);
}

} // namespace host
