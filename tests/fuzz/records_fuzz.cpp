// The speech service's reader of the command records a client hands a menu,
// on any bytes; the first byte is the number of records claimed.
#include <cstddef>
#include <cstdint>

#include "speech/menus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<MenuCommand> commands;
    uint32_t count = data[0];
    if (!ParseCommandRecords(count, data + 1, uint32_t(size - 1), commands))
        return 0;
    if (commands.size() != count)
        __builtin_trap();
    for (const MenuCommand& command : commands)
        if (command.key.empty() || command.key.size() > command.phrase.size())
            __builtin_trap();  // every command has words, folded, never longer
    return 0;
}
