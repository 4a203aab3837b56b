#include "installpath.h"

#include "layout.h"

#include <cctype>

static bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsFullPath(const std::string& path)
{
    for (size_t i = 0; i < path.size(); i++) {
        unsigned char c = path[i];
        if (c < 32 || std::string("<>\"|?*").find(char(c)) != std::string::npos ||
            (c == ':' && i != 1))
            return false;
    }
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        IsSeparator(path[2]))
        return true;
    // \\server\share: both names present; "\\.\" names devices, not folders.
    if (path.size() < 5 || path[0] != '\\' || path[1] != '\\')
        return false;
    size_t share = path.find('\\', 2);
    if (share == std::string::npos || share == 2 || share + 1 >= path.size() ||
        path.compare(2, share - 2, ".") == 0)
        return false;
    return path[share + 1] != '\\';
}

bool ReadInstallPath(Registry& reg, RegKey options, std::string& folder)
{
    RegValue value;
    if (!options || !reg.QueryValue(options, InstallPathValue, value) || value.type != RegSz)
        return false;
    std::string text(value.data.begin(), value.data.end());
    text = text.substr(0, text.find('\0'));
    if (!IsFullPath(text) || text.back() != '\\')
        return false;
    folder = text;
    return true;
}
