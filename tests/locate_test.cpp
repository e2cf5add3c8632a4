// Where the game finds its assets and its fonts.
#include "app/locate.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/art.hpp"
#include "support/paths.hpp"

namespace {

namespace fs = std::filesystem;
using tamberlo::AssetPlaces;
using testing_support::TempDir;

// Lays out small asset and font trees in temporary folders, then checks which folder or font file
// the lookups pick and what the error text says when nothing fits. findAssetDir takes its
// candidate places as arguments, so its tests write files with touch and pass paths. The font test
// has to steer fontconfig through the environment instead, which PrivateFontconfig changes for one
// scope. That variable and the working folder belong to the whole process, so both are put back
// before another test can see them.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<svg/>";
}

TEST(Locate, AssetsInstalledFirstThenTheBuildTreeAndTheOverrideAlone) {
    TempDir t;
    const std::string root = t.path();
    touch(root + "/usr/share/tamberlo/sprites/a.svg");
    touch(root + "/src/assets/sprites/a.svg");
    touch(root + "/mine/sprites/a.svg");
    // The folders exist, but no executable is put in them: the lookup has to work from the
    // executable's path alone.
    fs::create_directories(root + "/build/bin");
    fs::create_directories(root + "/usr/bin/sub");

    struct Case {
        const char* what;
        AssetPlaces places;
        // Relative to the asset folder. With an empty list the result turns on the folder alone.
        std::vector<std::string> needed;
        std::string found;  // "" when not found...
        std::string says;   // ...and what the message says then
    };
    const std::string src = root + "/src/assets";
    // The install path is resolved from the executable's folder: /usr/bin/tamberlo with
    // ../share/tamberlo gives /usr/share/tamberlo. Being inside the build tree goes by whole path
    // components, so /build2 is outside /build although its text begins the same way, and a
    // trailing slash on /build/ changes nothing.
    const std::vector<Case> cases{
        {"installed", {"", root + "/usr/bin/tamberlo", "../share/tamberlo", root + "/build", src},
         {"sprites/a.svg"}, root + "/usr/share/tamberlo", ""},
        {"installed inside the build tree beats the source tree",
         {"", root + "/usr/bin/tamberlo", "../share/tamberlo", root + "/usr", src}, {}, root + "/usr/share/tamberlo",
         ""},
        {"the build tree", {"", root + "/build/bin/tamberlo", "../share/tamberlo", root + "/build/", src}, {}, src, ""},
        {"a sibling of the build tree is not in it",
         {"", root + "/build2/tamberlo", "../share/tamberlo", root + "/build", src}, {}, "",
         "cannot find the game's assets: looked in " + root + "/share/tamberlo (reinstall the game, or set "
         "TAMBERLO_ASSET_DIR)"},
        {"the override beats both", {root + "/mine", root + "/usr/bin/tamberlo", "../share/tamberlo", root, src}, {},
         root + "/mine", ""},
        {"a wrong override has no fallback",
         {root + "/nothing", root + "/usr/bin/tamberlo", "../share/tamberlo", root, src}, {}, "",
         "cannot find the game's assets: looked in " + root + "/nothing (TAMBERLO_ASSET_DIR names it)"},
        {"both places named when neither is there",
         {"", root + "/usr/bin/sub/tamberlo", "../../../../share/tamberlo", root + "/usr", root + "/gone"}, {}, "",
         "looked in " + fs::path(root).parent_path().string() + "/share/tamberlo and " + root + "/gone ("},
        {"a missing file", {"", root + "/usr/bin/tamberlo", "../share/tamberlo", "", ""},
         {"sprites/a.svg", "b.svg"}, "",
         "cannot read the game's assets in " + root + "/usr/share/tamberlo: b.svg is missing or unreadable"},
        {"a folder where a file should be", {root + "/mine", "", "", "", ""}, {"sprites"}, "",
         "sprites is missing or unreadable (TAMBERLO_ASSET_DIR names it)"},
        {"the executable unknown", {"", "", "../share/tamberlo", root, src}, {}, "",
         "the game's own folder is unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(tamberlo::findAssetDir(c.places, c.needed, error), c.found);
        if (c.found.empty()) {
            // A case gives only the fragment of the message that matters to it, so this is a
            // substring search. On success the error text is not looked at.
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }

    // A relative override is taken from the working folder, and named in full.
    const fs::path was = fs::current_path();
    fs::current_path(root);
    std::string error;
    // The trailing slash of the override survives into the result.
    EXPECT_EQ(tamberlo::findAssetDir({"mine/", "", "", "", ""}, {"sprites/a.svg"}, error), root + "/mine/");
    EXPECT_EQ(tamberlo::findAssetDir({"nothing", "", "", "", ""}, {}, error), "");
    EXPECT_NE(error.find(root + "/nothing"), std::string::npos) << error;
    // EXPECT checks do not end the test when they fail, so this still runs and later tests keep
    // their working folder.
    fs::current_path(was);
}

TEST(Locate, TheGameNeedsEveryPictureItsSpritesNameAndTheIcon) {
    rt::SpriteBank bank;
    tamberlo::art::registerSprites(bank);
    const std::vector<std::string> files = tamberlo::assetFiles(bank);
    EXPECT_NE(std::find(files.begin(), files.end(), "icon.svg"), files.end());
    EXPECT_NE(std::find(files.begin(), files.end(), "sprites/ball.svg"), files.end());
    // Every one is in the source tree, so the build tree's game starts.
    std::string error;
    // TAMBERLO_ASSET_DIR is a compile-time path here, not the environment variable the messages
    // speak of. Passed as the override with the other places empty, it leaves no second folder
    // that could hide a missing picture.
    EXPECT_EQ(tamberlo::findAssetDir({TAMBERLO_ASSET_DIR, "", "", "", ""}, files, error), TAMBERLO_ASSET_DIR) << error;
}

// fontconfig with only the fonts of `fonts`, restored afterwards.
class PrivateFontconfig {
public:
    // copy_file throws when the source font is absent or the target name is already taken, so
    // TAMBERLO_FONT_DIR must hold the fonts a case lists, and their private names must differ.
    PrivateFontconfig(const TempDir& t, const std::vector<std::pair<std::string, std::string>>& fonts) {
        fs::create_directories(t.file("fonts"));
        for (const auto& [from, to] : fonts) fs::copy_file(from, t.file("fonts/" + to));
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the variable points to it. The cache folder is private too, which keeps
        // cached fonts of the machine out of the test.
        std::ofstream(t.file("fonts.conf")) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << t.file("fonts")
                                            << "</dir><cachedir>" << t.file("cache") << "</cachedir></fontconfig>\n";
        // The value is copied because setenv may invalidate the pointer from getenv. had_ tells a
        // variable that was unset from one that was set but empty.
        if (const char* was = getenv("FONTCONFIG_FILE")) was_ = was, had_ = true;
        setenv("FONTCONFIG_FILE", t.file("fonts.conf").c_str(), 1);
    }
    ~PrivateFontconfig() {
        if (had_) setenv("FONTCONFIG_FILE", was_.c_str(), 1);
        else unsetenv("FONTCONFIG_FILE");
    }

private:
    std::string was_;
    bool had_ = false;
};

TEST(Locate, FontsAreFoundByNameThroughFontconfigAndElseInTheFallbackFolder) {
    const std::string debian = TAMBERLO_FONT_DIR;
    // One file is asked for twice at different sizes, and one name is in no case's fonts. The
    // answer must keep order, duplicates and sizes.
    const std::vector<rt::FontDef> asked{{"DejaVuSans.ttf", 11}, {"DejaVuSans-Bold.ttf", 14}, {"DejaVuSans.ttf", 20},
                                         {"Other.ttf", 9}};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> fonts;  // installed file -> name in the private folder
        std::string book, bold;                                  // where each face is then found
    };
    const std::vector<Case> cases{
        {"both by name, whatever the files are called",
         {{debian + "/DejaVuSans.ttf", "a.ttf"}, {debian + "/DejaVuSans-Bold.ttf", "b.ttf"}},
         "fonts/a.ttf",
         "fonts/b.ttf"},
        {"only the bold one known", {{debian + "/DejaVuSans-Bold.ttf", "b.ttf"}}, "", "fonts/b.ttf"},
        // fontconfig's best match for a family it lacks is another font.
        {"another family is no match", {{debian + "/DejaVuSansMono.ttf", "m.ttf"}}, "", ""},
        {"fontconfig knows no fonts", {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        // Declared after t, so it is destroyed first and the variable is restored before the
        // folder goes. The cases share one process but differ in configuration, so locateFonts
        // cannot hold on to what an earlier call loaded.
        PrivateFontconfig fc(t, c.fonts);
        const std::vector<rt::FontDef> got = tamberlo::locateFonts(asked, "/fallback");
        // ASSERT, because the lines below index got and must not run on a shorter list.
        ASSERT_EQ(got.size(), asked.size());
        const std::string book = c.book.empty() ? "/fallback/DejaVuSans.ttf" : t.file(c.book);
        const std::string bold = c.bold.empty() ? "/fallback/DejaVuSans-Bold.ttf" : t.file(c.bold);
        EXPECT_EQ(got[0].file, book);
        EXPECT_EQ(got[1].file, bold);
        EXPECT_EQ(got[2].file, book);
        // Nothing creates /fallback, so a fallback path is returned without a check that the file
        // is there.
        EXPECT_EQ(got[3].file, "/fallback/Other.ttf");
        for (std::size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(got[i].size, asked[i].size);
    }
}

}  // namespace
