/*
 * Settles at startup where the game's files lie on disk. One half gathers candidate folders from
 * the environment, the running program's path and build-time constants, then picks the first that
 * exists and checks it against the list of SVG files the sprites use. The other half turns font
 * file names into full paths, asking fontconfig first and falling back to a given folder. Nothing
 * is kept between calls: results go back as values, and a failed asset search as an empty string
 * with a message.
 */
#include "app/locate.hpp"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace tamberlo {

namespace fs = std::filesystem;

namespace {

// Whether `path` lies inside `dir` (or is it), symbolic links resolved.
bool inside(const fs::path& path, const fs::path& dir) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    fs::path d = fs::weakly_canonical(dir, ec);
    if (ec) return false;
    if (!d.has_filename()) d = d.parent_path();  // a trailing slash
    // Compares whole path components, so /src/build2 is not inside /src/build, though the text
    // begins the same.
    auto [di, pi] = std::mismatch(d.begin(), d.end(), p.begin(), p.end());
    return di == d.end();
}

bool readable(const fs::path& file) {
    std::error_code ec;
    // Tested before opening, because on Linux a stream can open a folder for reading.
    if (!fs::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    return in.is_open();
}

std::string joined(const std::vector<fs::path>& places) {
    std::string s;
    for (std::size_t i = 0; i < places.size(); ++i) {
        // Three places read as "a, b and c".
        if (i > 0) s += i + 1 == places.size() ? " and " : ", ";
        s += places[i].string();
    }
    return s;
}

}  // namespace

AssetPlaces assetPlaces() {
    AssetPlaces p;
    // A variable set to nothing counts as unset.
    if (const char* dir = std::getenv("TAMBERLO_ASSET_DIR"); dir != nullptr && dir[0] != '\0') p.overrideDir = dir;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // On failure exe stays empty, which leaves findAssetDir only the override to try.
    if (!ec) p.exe = exe.string();
    p.fromBin = TAMBERLO_ASSETS_FROM_BIN;
    p.buildDir = TAMBERLO_BUILD_DIR;
    p.sourceDir = TAMBERLO_ASSET_DIR;
    return p;
}

std::string findAssetDir(const AssetPlaces& places, const std::vector<std::string>& needed, std::string& error) {
    std::vector<fs::path> tried;
    std::error_code ec;
    // An override shuts out the other places, so a mistyped one fails instead of quietly using
    // other assets.
    if (!places.overrideDir.empty()) {
        tried.push_back(fs::absolute(places.overrideDir, ec).lexically_normal());
    } else if (!places.exe.empty()) {
        const fs::path exe(places.exe);
        // With a program at /opt/bin/game and fromBin "../share", this gives /opt/share.
        tried.push_back((exe.parent_path() / places.fromBin).lexically_normal());
        // The source folder is a second choice, open only to a program run from its build tree.
        if (!places.buildDir.empty() && inside(exe, places.buildDir)) tried.push_back(places.sourceDir);
    }
    const std::string hint =
        places.overrideDir.empty() ? "reinstall the game, or set TAMBERLO_ASSET_DIR" : "TAMBERLO_ASSET_DIR names it";
    for (const fs::path& dir : tried) {
        if (!fs::is_directory(dir, ec)) continue;
        for (const std::string& file : needed) {
            // The first folder that exists decides: one missing file ends the search, with no move
            // to the next place.
            if (!readable(dir / file)) {
                error = "cannot read the game's assets in " + dir.string() + ": " + file +
                        " is missing or unreadable (" + hint + ")";
                return "";
            }
        }
        return dir.string();
    }
    if (tried.empty())
        error = "cannot find the game's assets: the game's own folder is unknown (set TAMBERLO_ASSET_DIR)";
    else
        error = "cannot find the game's assets: looked in " + joined(tried) + " (" + hint + ")";
    return "";
}

std::vector<std::string> assetFiles(const rt::SpriteBank& sprites) {
    // The set names a file once however many frames share it, and yields the list sorted.
    std::set<std::string> files{kIconFile};
    for (const rt::SpriteDef& def : sprites.all())
        for (const rt::SpriteFrame& frame : def.frames)
            for (const rt::SpriteLayer& layer : frame.layers)
                if (!layer.svg.empty()) files.insert(layer.svg);
    return {files.begin(), files.end()};
}

namespace {

// The faces the game asks for by file name, as fontconfig knows them.
struct Face {
    const char* file;
    const char* family;
    int weight;
};
constexpr Face kFaces[] = {
    {"DejaVuSans.ttf", "DejaVu Sans", FC_WEIGHT_BOOK},
    {"DejaVuSans-Bold.ttf", "DejaVu Sans", FC_WEIGHT_BOLD},
};

bool hasFamily(FcPattern* p, const char* family) {
    FcChar8* s = nullptr;
    // A font can carry several family names, so each is compared, ignoring case.
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &s) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<const char*>(s), family) == 0) return true;
    return false;
}

// The face's file, or "" when fontconfig has no such face: its best match
// for a missing family is some other font, which we do not want.
std::string match(FcConfig* config, const Face& face) {
    FcPattern* want = FcPatternCreate();
    if (want == nullptr) return "";
    FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.family));
    FcPatternAddInteger(want, FC_WEIGHT, face.weight);
    FcPatternAddInteger(want, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(want, FC_WIDTH, FC_WIDTH_NORMAL);
    // FcFontMatch expects both substitutions to have been made on the pattern first.
    FcConfigSubstitute(config, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    FcPattern* got = FcFontMatch(config, want, &result);
    FcPatternDestroy(want);
    if (got == nullptr) return "";

    std::string file;
    FcChar8* path = nullptr;
    // Width starts as normal, so a font that states none passes; one without weight or slant is
    // refused.
    int weight = -1, slant = -1, width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(got, FC_WIDTH, 0, &width);
    const bool bold = face.weight >= FC_WEIGHT_BOLD;
    // Weight is a range: for the book face (75) a regular font (80) will do, but demibold (180)
    // will not.
    if (hasFamily(got, face.family) && FcPatternGetInteger(got, FC_WEIGHT, 0, &weight) == FcResultMatch &&
        (bold ? weight >= FC_WEIGHT_BOLD : weight < FC_WEIGHT_DEMIBOLD) &&
        FcPatternGetInteger(got, FC_SLANT, 0, &slant) == FcResultMatch && slant == FC_SLANT_ROMAN &&
        width == FC_WIDTH_NORMAL && FcPatternGetString(got, FC_FILE, 0, &path) == FcResultMatch) {
        std::error_code ec;
        // fontconfig's cache can name a file that has since gone.
        if (fs::is_regular_file(reinterpret_cast<const char*>(path), ec)) file = reinterpret_cast<const char*>(path);
    }
    // The path points into this pattern, so it had to be copied before this.
    FcPatternDestroy(got);
    return file;
}

}  // namespace

// Rewrites each entry in place, so the order, and with it the font ids, holds.
std::vector<rt::FontDef> locateFonts(std::vector<rt::FontDef> fonts, const std::string& fallbackDir) {
    // A configuration of our own, destroyed at the end: nothing of
    // fontconfig stays behind in the process.
    FcConfig* config = FcInitLoadConfigAndFonts();
    std::map<std::string, std::string> found;  // file name -> path
    for (rt::FontDef& def : fonts) {
        // Several sizes of one file share a single lookup, fallbacks included.
        auto it = found.find(def.file);
        if (it == found.end()) {
            std::string path;
            for (const Face& face : kFaces)
                if (config != nullptr && def.file == face.file) path = match(config, face);
            // Also reached when fontconfig failed to load or the file is not in kFaces; the path
            // is not checked here.
            if (path.empty()) path = (fs::path(fallbackDir) / def.file).string();
            it = found.emplace(def.file, path).first;
        }
        def.file = it->second;
    }
    if (config != nullptr) FcConfigDestroy(config);
    return fonts;
}

}  // namespace tamberlo
