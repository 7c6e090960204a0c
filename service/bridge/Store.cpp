/*
 * Keeps videos as plain files in one folder, named by video ID, with a small text file per video
 * that marks it as kept and describes it. Find reads that file and checks that the streams it
 * speaks of exist; fault then compares their sizes and first bytes, and CheckForPlay writes down
 * what it finds wrong. Requests to keep a video lie in the same folder as files of their own,
 * written, listed and dropped separately. The state is read from disk on each call, so the streams
 * have to be in place before Write marks them kept.
 */
#include "bridge/Store.h"

#include "wire/Wire.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {
// The first line of a file must equal its magic exactly, or the file is read as if it were not
// there.
constexpr char kMagic[] = "zembrin-kept 1";
constexpr char kRequestMagic[] = "zembrin-keep 1";
constexpr char kRequestSuffix[] = ".keep";

// Both file formats hold one field a line, so a title of two lines would otherwise have its second
// line read as a field: a break followed by "video 5" must stay part of the title.
std::string oneLine(std::string s) {
    for (char &c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

// Written beside path and renamed over it, so a reader finds the old file or the new one whole.
bool writeByRename(const std::string &path, const std::string &text) {
    const std::string temp = path + ".new";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << text;
        // Flushed before the check so that a full disk shows up here, while the old file still
        // stands untouched.
        f.flush();
        if (!f) {
            std::remove(temp.c_str());
            return false;
        }
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}
}  // namespace

Store::Store(std::string folder) : m_folder(std::move(folder)) {
    // With an error code a folder that cannot be made does not throw; later writes into it return
    // false instead.
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
}

// IDs become file names, so this check comes before paths are built from a caller's ID: with no
// slash or dot allowed, a name stays within the folder and its first dot ends the ID.
bool Store::ValidId(const std::string &id) {
    if (id.size() != 11) return false;
    for (const char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

std::string Store::metaPath(const std::string &id) const { return m_folder + "/" + id + ".meta"; }
std::string Store::StreamPath(const std::string &id, bool audio) const {
    return m_folder + "/" + id + (audio ? ".audio" : ".video");
}
std::string Store::CaptionPath(const std::string &id, size_t n) const {
    return m_folder + "/" + id + "." + std::to_string(n) + ".vtt";
}
std::string Store::PicturePath(const std::string &id) const { return m_folder + "/" + id + ".picture"; }

// Gives -1 for a missing path or one that is not a regular file, and 0 for an empty file, so
// callers test for below zero to learn that a file is absent.
long long Store::FileSize(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

bool Store::ContainerOpens(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    char head[8] = {};
    if (!in.read(head, sizeof head)) return false;
    // An MP4 begins with a four-byte box size and then the box type, hence the offset of 4; WebM
    // has its mark at the very start. A file shorter than eight bytes has already failed.
    const bool mp4 = std::memcmp(head + 4, "ftyp", 4) == 0;
    const bool webm = std::memcmp(head, "\x1A\x45\xDF\xA3", 4) == 0;
    return mp4 || webm;
}

std::optional<KeptVideo> Store::Find(const std::string &id) const {
    if (!ValidId(id)) return std::nullopt;
    std::ifstream in(metaPath(id), std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kMagic) return std::nullopt;
    KeptVideo v;
    // Stays -1 when the file has no video line, which the check after the loop takes as not kept.
    v.videoBytes = -1;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        // A line without a space is all key with an empty value. Unknown keys are passed over,
        // unlike in readRequest.
        const std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "title") v.title = value;
        else if (key == "video") v.videoBytes = std::atoll(value.c_str());
        else if (key == "audio") v.audioBytes = std::atoll(value.c_str());
        else if (key == "height") v.height = std::atoi(value.c_str());
        else if (key == "damaged") v.damaged = value;
        else if (key == "picture") v.pictureHeight = std::max(0, std::atoi(value.c_str()));
        else if (key == "length") v.length = std::max(-1LL, std::atoll(value.c_str()));
        else if (key == "kept") v.keptAt = std::max(0LL, std::atoll(value.c_str()));
        else if (key == "caption") {
            std::istringstream words(value);
            KeptCaption c;
            if (words >> c.lang >> c.kind) v.captions.push_back(c);
        }
    }
    // Never trusted beyond the files: a stream that is not there means not kept.
    if (v.videoBytes <= 0 || FileSize(StreamPath(id, false)) < 0) return std::nullopt;
    if (v.audioBytes >= 0 && FileSize(StreamPath(id, true)) < 0) return std::nullopt;
    // A caption's place in the list is its file's number, so a gap cannot just be closed up. With
    // three captions and file 1 missing, the list is cut to the first one, even though file 2
    // exists.
    for (size_t n = v.captions.size(); n-- > 0;)
        if (FileSize(CaptionPath(id, n)) < 0) v.captions.resize(n);
    return v;
}

// Returns the first thing wrong, or an empty string. Damage already on record wins without a look
// at the files, and a negative size means there is no such stream to check.
std::string Store::fault(const std::string &id, const KeptVideo &v) const {
    if (!v.damaged.empty()) return v.damaged;
    for (const bool audio : {false, true}) {
        const long long want = audio ? v.audioBytes : v.videoBytes;
        if (want < 0) continue;
        const std::string path = StreamPath(id, audio);
        const char *what = audio ? "sound" : "picture";
        if (FileSize(path) != want)
            return std::string("the kept ") + what + " is " + std::to_string(FileSize(path)) + " bytes, not " +
                   std::to_string(want);
        if (!ContainerOpens(path)) return std::string("the kept ") + what + " is not a movie file";
    }
    return {};
}

std::string Store::CheckForPlay(const std::string &id) {
    std::optional<KeptVideo> v = Find(id);
    if (!v) return "not kept";
    if (!v->damaged.empty()) return v->damaged;
    const std::string why = fault(id, *v);
    if (!why.empty()) {
        // Put on record so that later calls answer from the text file. Should the write fail, the
        // next call simply finds the same fault again.
        v->damaged = why;
        Write(id, *v);
    }
    return why;
}

bool Store::Write(const std::string &id, const KeptVideo &v) const {
    if (!ValidId(id)) return false;
    std::ostringstream out;
    out << kMagic << "\n" << "title " << oneLine(v.title) << "\n" << "video " << v.videoBytes << "\n";
    // Optional fields are left out when unset, and Find then leaves its defaults in place.
    if (v.audioBytes >= 0) out << "audio " << v.audioBytes << "\n";
    out << "height " << v.height << "\n";
    for (const KeptCaption &c : v.captions) out << "caption " << oneLine(c.lang) << " " << oneLine(c.kind) << "\n";
    if (!v.damaged.empty()) out << "damaged " << oneLine(v.damaged) << "\n";
    if (v.pictureHeight > 0) out << "picture " << v.pictureHeight << "\n";
    if (v.length >= 0) out << "length " << v.length << "\n";
    if (v.keptAt > 0) out << "kept " << v.keptAt << "\n";
    return writeByRename(metaPath(id), out.str());
}

// Without its text file a video no longer counts as kept, though its streams stay on disk.
void Store::Unmark(const std::string &id) const {
    if (ValidId(id)) std::remove(metaPath(id).c_str());
}

void Store::Forget(const std::string &id) const {
    if (!ValidId(id)) return;
    // The mark goes first: if the removal breaks off midway, what is left reads as not kept rather
    // than as a kept video with files gone. A request to keep the ID is not touched here.
    Unmark(id);
    for (const bool audio : {false, true}) {
        std::remove(StreamPath(id, audio).c_str());
        std::remove(PartialPath(id, audio).c_str());
    }
    // Captions are numbered from 0 without a count on hand, so this runs to the first number that
    // has no file.
    for (size_t n = 0; FileSize(CaptionPath(id, n)) >= 0; ++n) std::remove(CaptionPath(id, n).c_str());
    std::remove(PicturePath(id).c_str());
    std::remove((PicturePath(id) + ".new").c_str());
    std::remove((metaPath(id) + ".new").c_str());
}

std::vector<StoredVideo> Store::List() const {
    // An ID is the name up to its first dot; anything else in the folder is not ours.
    std::map<std::string, long long> bytes;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(m_folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string id = name.substr(0, name.find('.'));
        // The name must go on after the ID, so a bare 11-character name is not counted. Partial
        // files and requests count too: an ID can be listed with a size and no kept video. A
        // directory adds 0 rather than -1.
        if (ValidId(id) && id.size() < name.size()) bytes[id] += std::max(0LL, FileSize(entry.path().string()));
    }
    std::vector<StoredVideo> out;
    for (const auto &[id, size] : bytes) {
        StoredVideo s;
        s.id = id;
        s.bytes = size;
        s.kept = Find(id);
        if (s.kept) {
            s.fault = fault(id, *s.kept);
            // With no time on record, the video file's own modification time stands in; it is not
            // written back.
            if (s.kept->keptAt <= 0) {
                struct stat st;
                if (stat(StreamPath(id, false).c_str(), &st) == 0) s.kept->keptAt = st.st_mtime;
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

bool Store::WriteRequest(const KeepRequest &r) const {
    if (!ValidId(r.id)) return false;
    std::ostringstream out;
    out << kRequestMagic << "\n";
    if (r.cap > 0) out << "cap " << r.cap << "\n";  // none: the bridge's own
    // Caption 0 is a real choice, so the test is for below zero, whereas a cap of 0 means none.
    if (r.caption >= 0) out << "caption " << r.caption << "\n";
    if (!r.signIn.empty()) out << "signin " << r.signIn << "\n";
    out << "asked " << r.asked << "\n";
    return writeByRename(requestPath(r.id), out.str());
}

void Store::DropRequest(const std::string &id) const {
    if (ValidId(id)) std::remove(requestPath(id).c_str());
}

namespace {
// One request file's terms; none when any line of it is not what the keep route would take.
std::optional<KeepRequest> readRequest(const std::string &path, const std::string &id) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > 4096) return std::nullopt;
    // Only whole lines count: a last line without its newline was cut off.
    text.erase(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kRequestMagic) return std::nullopt;
    KeepRequest r;
    r.id = id;
    while (std::getline(lines, line)) {
        const size_t space = line.find(' ');
        // One bad line rejects the whole request, so it is not carried out on half its terms.
        if (space == std::string::npos) return std::nullopt;
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "cap") {  // a cap the bridge no longer allows is its own again, as at the route
            const std::optional<int> cap = wire::ReadHeightCap(value);
            if (!cap) return std::nullopt;
            r.cap = *cap;
        } else if (key == "caption") {
            const std::optional<size_t> n = wire::ReadCaptionIndex(value);
            if (!n) return std::nullopt;
            r.caption = int(*n);
        } else if (key == "signin") {
            if (!wire::ValidSignInBrowser(value)) return std::nullopt;
            r.signIn = value;
        } else if (key == "asked") {
            // Eighteen digits always fit a long long, so atoll cannot overflow.
            if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            r.asked = std::atoll(value.c_str());
        } else {
            return std::nullopt;
        }
    }
    return r;
}
}  // namespace

std::vector<KeepRequest> Store::Requests() const {
    std::vector<KeepRequest> out;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(m_folder, ec)) {
        const std::string name = entry.path().filename().string();
        const size_t suffix = sizeof kRequestSuffix - 1;
        // For "abcdefghijk.keep" the suffix takes 5 of 16 characters and leaves an 11-character
        // ID. A leftover ending in ".keep.new" does not match.
        if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kRequestSuffix) != 0) continue;
        const std::string id = name.substr(0, name.size() - suffix);
        if (!ValidId(id) || FileSize(requestPath(id)) < 0) continue;
        if (std::optional<KeepRequest> r = readRequest(requestPath(id), id)) out.push_back(std::move(*r));
    }
    // Oldest request first; equal times fall back to the ID, so the order does not hang on how the
    // folder is listed.
    std::sort(out.begin(), out.end(), [](const KeepRequest &a, const KeepRequest &b) {
        return a.asked != b.asked ? a.asked < b.asked : a.id < b.id;
    });
    return out;
}

long long Store::FreeBytes() const {
    struct statvfs fs;
    if (statvfs(m_folder.c_str(), &fs) != 0) return -1;
    // Counts the blocks open to ordinary users, not those reserved for root. Both factors are
    // widened before multiplying, so a large disk does not overflow a narrower type.
    return static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
}
