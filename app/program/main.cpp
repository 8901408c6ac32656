#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Vorrabine %s\n", VORRABINE_VERSION);
            return 0;
        }
    }
    std::fprintf(stderr, "usage: vorrabine [-q] [-logurls] [FILE-OR-URL]\n");
    return 2;
}
