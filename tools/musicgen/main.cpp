// musicgen: composes the demo tune and writes it as an XM module.
// Usage: musicgen OUT.xm
#include <cstdio>

#include "tools/musicgen/Song.h"
#include "tools/writers/XmWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: musicgen OUT.xm\n");
        return 2;
    }
    int clashes = 0;
    xmw::Module module = musicgen::composeSong(clashes);
    if (clashes != 0) {
        std::fprintf(stderr, "musicgen: the score writes %d cells twice\n", clashes);
        return 1;
    }
    if (!xmw::saveXm(module, argv[1])) {
        std::fprintf(stderr, "musicgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
