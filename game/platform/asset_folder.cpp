/*
 * Keeps one asset folder that AssetPath joins names onto; while it is empty, names pass through
 * unchanged.
 */
#include "game/platform/asset_folder.h"

namespace {

std::filesystem::path g_assetFolder;

}  // namespace

void SetAssetFolder(const std::filesystem::path& folder) { g_assetFolder = folder; }

std::string AssetPath(const char* name)
{
    return g_assetFolder.empty() ? std::string(name) : (g_assetFolder / name).string();
}
