#pragma once
// The folder the game's assets are opened from. The screens name assets by
// their short names; the loaders turn a name into a path here.
#include <filesystem>
#include <string>

// Sets the folder; empty (the start) opens assets by name in the working folder.
void SetAssetFolder(const std::filesystem::path& folder);
// The path to open for the asset `name`.
std::string AssetPath(const char* name);
