// The install folder: where the programs are, as InstallPath records it.
#pragma once
#include "registry.h"

#include <string>

// A path named from a root: a drive ("C:\...") or a network share
// ("\\server\share..."), holding no character Windows refuses in a path.
// Anything else would be taken relative to some program's working folder.
bool IsFullPath(const std::string& path);

// InstallPath when it is a full path ending in a backslash; a value that is
// missing, not text or anything else counts as no install folder (false).
bool ReadInstallPath(Registry& reg, RegKey options, std::string& folder);
