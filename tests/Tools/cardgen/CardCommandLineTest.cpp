// Same options, same bytes; the program and the library agree; the command
// line is parsed and checked.
#include "CardTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace cardtest;

namespace {

std::map<std::string, std::vector<uint8_t>> Tree(const fs::path& root)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).string()] = ReadBytes(e.path());
    return files;
}

// Laid out by hand: options with their values.
// clang-format off
const std::vector<std::string> kBusyArguments = {
    "--format", "1440i50", "--audio", "2stereo24", "--gop", "open", "--clips", "3", "--frames", "6", "--take",
    "--span-cards", "2", "--frame-offset", "2", "--start-tc", "09:59:59:20", "--seed", "77", "--bitrate", "20",
    "--fault", "corrupt-picture:3@2", "--fault", "unlisted"};
// clang-format on

cardgen::CardOptions Parse(const std::string& out, const std::vector<std::string>& extra)
{
    std::vector<std::string> args = {"--out", out};
    args.insert(args.end(), extra.begin(), extra.end());
    cardgen::CardOptions o;
    std::string error;
    EXPECT_TRUE(ParseCommandLine(args, o, error)) << error;
    return o;
}

TEST(CardCommandLine, SameOptionsGiveSameBytes)
{
    TempDir dir;
    cardgen::MakeCards(Parse(dir.Sub("a"), kBusyArguments));
    cardgen::MakeCards(Parse(dir.Sub("b"), kBusyArguments));
    const auto a = Tree(dir.Path() / "a"), b = Tree(dir.Path() / "b");
    EXPECT_EQ(a.size(), 3u * 5 + 5 + 2 * 2 + 2 + 1) << "clip files, unlisted clip, take files, indexes, manifest";
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        ASSERT_TRUE(b.count(name)) << name;
        EXPECT_TRUE(b.at(name) == bytes) << name;
    }
    // A different seed changes the umids, and so the bytes.
    cardgen::CardOptions other = Parse(dir.Sub("c"), kBusyArguments);
    other.seed = 78;
    cardgen::MakeCards(other);
    EXPECT_NE(Tree(dir.Path() / "c").at("manifest.json"), a.at("manifest.json"));

    // Leading B pictures are coded against filler pictures that the file
    // leaves out; those must not vary from run to run either.
    const std::vector<std::string> leading = {"--format", "720p59.94", "--gop", "closed-leading", "--frames", "14"};
    cardgen::MakeCards(Parse(dir.Sub("d"), leading));
    cardgen::MakeCards(Parse(dir.Sub("e"), leading));
    EXPECT_TRUE(Tree(dir.Path() / "d") == Tree(dir.Path() / "e"));
}

TEST(CardCommandLine, ProgramWritesWhatTheLibraryWrites)
{
    TempDir dir;
    std::string command = std::string(QELVEX_BUILD_DIR) + "/bin/qelvex-cardgen --out " + dir.Sub("program");
    for (const auto& a : kBusyArguments)
        command += " " + a;
    command += " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    cardgen::MakeCards(Parse(dir.Sub("library"), kBusyArguments));
    EXPECT_TRUE(Tree(dir.Path() / "program") == Tree(dir.Path() / "library"));

    const std::string help = std::string(QELVEX_BUILD_DIR) + "/bin/qelvex-cardgen --help > " + dir.Sub("help.txt");
    ASSERT_EQ(std::system(help.c_str()), 0);
    const std::string text = ReadText(dir.Path() / "help.txt");
    for (const char* option : {"--out", "--card", "--format", "--audio", "--gop", "--clips", "--frames", "--take",
                               "--span-cards", "--bitrate", "--frame-offset", "--start-tc", "--drop-frame",
                               "--half-step", "--seed", "--fault", "1440p23.98", "2stereo24", "ppn-past-eof"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
    const std::string bad = std::string(QELVEX_BUILD_DIR) + "/bin/qelvex-cardgen --format 1080x > /dev/null 2>&1";
    EXPECT_NE(std::system(bad.c_str()), 0);
}

TEST(CardCommandLine, ParsesEveryOption)
{
    const cardgen::CardOptions o = Parse("x", kBusyArguments);
    EXPECT_EQ(o.outDir, "x");
    EXPECT_EQ(o.format, "1440i50");
    EXPECT_EQ(o.audio, "2stereo24");
    EXPECT_EQ(o.gop, cardgen::GopMode::Open);
    EXPECT_EQ(o.clips, 3);
    EXPECT_EQ(o.frames, 6);
    EXPECT_TRUE(o.take);
    EXPECT_EQ(o.spanCards, 2);
    EXPECT_EQ(o.frameOffset, 2);
    EXPECT_EQ(o.startTimecode, "09:59:59:20");
    EXPECT_EQ(o.seed, 77u);
    EXPECT_DOUBLE_EQ(o.bitrateMbps, 20);
    ASSERT_EQ(o.faults.size(), 2u);
    EXPECT_EQ(o.faults[0].kind, "corrupt-picture");
    EXPECT_EQ(o.faults[0].frame, 3);
    EXPECT_EQ(o.faults[0].clip, 2);
    EXPECT_EQ(o.faults[1].kind, "unlisted");
    EXPECT_EQ(o.faults[1].frame, -1);
    EXPECT_EQ(o.faults[1].clip, 1);

    for (const auto& [text, mode] : {std::pair{"closed", cardgen::GopMode::Closed},
                                     {"open", cardgen::GopMode::Open},
                                     {"open-leading", cardgen::GopMode::OpenLeading},
                                     {"closed-leading", cardgen::GopMode::ClosedLeading}})
        EXPECT_EQ(Parse("x", {"--gop", text}).gop, mode) << text;
    EXPECT_TRUE(Parse("x", {"--format", "1080i50", "--chroma", "422"}).chroma422);
    EXPECT_FALSE(Parse("x", {"--chroma", "420"}).chroma422);
    EXPECT_FALSE(Parse("x", {}).chroma422);
}

TEST(CardCommandLine, RefusesBadArguments)
{
    const std::vector<std::vector<std::string>> bad = {
        {"--format", "1080i60"}, {"--audio", "5x16"}, {"--gop", "sideways"}, {"--clips", "0"},
        {"--frames", "ten"},     {"--bitrate", "0"},  {"--fault", "melted"}, {"--fault", "no-ppn:x"},
        {"--fault", "no-ppn@0"}, {"--seed", "-1"},    {"--frames"},          {"--surprise"},
        {"--chroma", "444"},
    };
    for (const auto& extra : bad) {
        std::vector<std::string> args = {"--out", "x"};
        args.insert(args.end(), extra.begin(), extra.end());
        cardgen::CardOptions o;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(args, o, error)) << extra[0];
        EXPECT_FALSE(error.empty());
    }
    cardgen::CardOptions o;
    bool help = false;
    std::string error;
    EXPECT_FALSE(ParseCommandLine({"--frames", "3"}, o, error));
    EXPECT_TRUE(ParseCommandLine({"--help"}, o, error, &help));
    EXPECT_TRUE(help);
}

TEST(CardCommandLine, RefusesOptionsThatDoNotFitTheFormat)
{
    TempDir dir;
    struct Bad {
        const char* why;
        std::function<void(cardgen::CardOptions&)> set;
    };
    // Laid out by hand: one case a row.
    // clang-format off
    const Bad cases[] = {
        {"drop-frame at 25", [](auto& o) { o.format = "1080p25"; o.dropFrame = true; }},
        {"drop-frame at 23.98", [](auto& o) { o.format = "1080p23.98"; o.dropFrame = true; }},
        {"half-step interlaced", [](auto& o) { o.format = "1080i59.94"; o.halfStep = true; }},
        {"half-step at 29.97p", [](auto& o) { o.format = "720p29.97"; o.halfStep = true; }},
        {"span without take", [](auto& o) { o.clips = 2; o.spanCards = 2; }},
        {"more cards than clips", [](auto& o) { o.take = true; o.clips = 2; o.spanCards = 3; }},
        {"card name with a separator", [](auto& o) { o.cardName = "../escape"; }},
        {"frames past the timecode second", [](auto& o) { o.format = "720p50"; o.halfStep = true; o.startTimecode = "10:00:00:25"; }},
        {"bad timecode", [](auto& o) { o.startTimecode = "10:00:00"; }},
        {"fault past the file", [](auto& o) { o.faults.push_back({"corrupt-picture", 99, 1}); }},
        {"fault on a missing clip", [](auto& o) { o.faults.push_back({"no-ppn", -1, 2}); }},
        {"4:2:2 at 720p", [](auto& o) { o.chroma422 = true; }},
        {"4:2:2 at 1440", [](auto& o) { o.format = "1440i50"; o.chroma422 = true; }},
        {"4:2:2 at 23.98", [](auto& o) { o.format = "1080p23.98"; o.chroma422 = true; }},
        {"a stream of its own for two clips", [](auto& o) { o.clips = 2; o.videoStream = {0, 0, 1, 0xB7}; }},
        {"a stream without pictures", [](auto& o) { o.videoStream = {0, 0, 1, 0xB3, 0, 0, 1, 0xB7}; }},
    };
    // clang-format on
    for (const Bad& b : cases) {
        cardgen::CardOptions o = Options(dir.Sub("x"), "720p25", "stereo16", 4);
        b.set(o);
        EXPECT_THROW(cardgen::MakeCards(o), std::runtime_error) << b.why;
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "x" / "manifest.json"));
    EXPECT_FALSE(fs::exists(dir.Path() / "escape"));
}

}  // namespace
