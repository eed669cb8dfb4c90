// qelvex-cardgen: writes sample camera cards; see README.md.
#include <cardgen/CardGenerator.h>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    cardgen::CardOptions options;
    bool wantHelp = false;
    std::string error;
    if (!cardgen::ParseArguments(argc, argv, options, wantHelp, error)) {
        std::fprintf(stderr, "qelvex-cardgen: %s\n\n%s", error.c_str(), cardgen::UsageText().c_str());
        return 2;
    }
    if (wantHelp) {
        std::fputs(cardgen::UsageText().c_str(), stdout);
        return 0;
    }
    try {
        const cardgen::Manifest manifest = cardgen::MakeCards(options);
        std::printf("qelvex-cardgen: %zu card(s), %zu clip(s), %zu take playlist(s) in %s\n", manifest.cards.size(),
                    manifest.clips.size(), manifest.takes.size(), options.outDir.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qelvex-cardgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
