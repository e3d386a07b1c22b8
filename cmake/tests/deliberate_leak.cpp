// Leaks on purpose for the leak check's own tests: a pattern dropped inside
// fontconfig, as a system library's own leak, and with "ours" also a block
// of our own.
#include <fontconfig/fontconfig.h>

#include <cstring>

namespace {

[[gnu::noinline]] void LeakOfOurs()
{
    char* lost = new char[64];
    lost[0] = 1;
    // Made unreachable on purpose.
    lost = nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    FcPatternCreate();
    if (argc > 1 && std::strcmp(argv[1], "ours") == 0)
        LeakOfOurs();
    return 0;
}
