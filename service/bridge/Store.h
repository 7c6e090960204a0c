#pragma once
// The kept videos: one folder, every name in it made from the ID alone. What is kept is known
// from the files each time it is asked (a folder copied or edited by hand reads as it is): a
// video is kept when its metadata file names it and the streams it names are there, whole.
// A stream is written to a partial file and moved into place only when complete and checked.
#include <optional>
#include <string>
#include <vector>

struct KeptCaption {
    std::string lang, kind;
};

struct KeptVideo {
    std::string title;             // one line of UTF-8
    long long videoBytes = 0;      // the picture, or the movie when the sound is not apart
    long long audioBytes = -1;     // -1: the sound is not a stream of its own
    int height = 0;                // the cap it was kept under, 0 for the bridge's own
    std::vector<KeptCaption> captions;  // file n of each
    std::string damaged;           // why it was refused at play; empty when it plays
    int pictureHeight = 0;         // the kept picture's lines, 0 when not known
    long long length = -1;         // whole seconds, -1 when not known
    long long keptAt = 0;          // Unix time it was kept; 0: the picture file's own time
};

// One video of the store's listing, as its files stand.
struct StoredVideo {
    std::string id;
    std::optional<KeptVideo> kept;  // none when its files are not (yet) a kept video
    std::string fault;              // why a kept video would not play; empty when it plays
    long long bytes = 0;            // every file of the ID
};

// The terms a keep was asked with, kept beside it until it ends so the next start goes on with it.
struct KeepRequest {
    std::string id;       // from the file's name, never from its content
    int cap = 0;          // as the keep route takes it
    int caption = -1;     // -1: none besides the tracks made by people
    std::string signIn;   // empty: no session
    long long asked = 0;  // microseconds since the epoch: the order keeps go on in
};

class Store {
public:
    explicit Store(std::string folder);

    // 11 characters of A-Za-z0-9-_: the only IDs that name files here.
    static bool ValidId(const std::string &id);
    // The kept video of id as its files stand; none when it is not (wholly) kept.
    std::optional<KeptVideo> Find(const std::string &id) const;
    // Checks the kept streams' lengths and containers; on a fault marks the video damaged and
    // answers why. Empty when it plays.
    std::string CheckForPlay(const std::string &id);
    // Writes the metadata file (by rename): the video is kept from now.
    bool Write(const std::string &id, const KeptVideo &v) const;
    // Drops the metadata (the streams' partial files stay): the next keep fetches afresh what
    // is missing.
    void Unmark(const std::string &id) const;
    // Drops every file of id: a damaged video is fetched again whole, a deleted one is gone.
    void Forget(const std::string &id) const;
    // Every ID with a file here, read from the folder as it stands (whatever wrote it), by ID.
    std::vector<StoredVideo> List() const;
    // Writes id's request file (by rename); false when it cannot be written.
    bool WriteRequest(const KeepRequest &r) const;
    void DropRequest(const std::string &id) const;
    // The sound request files of the folder, in the order they were asked. A file whose header,
    // a key or a value is not what the keep route takes is passed over and left as it is.
    std::vector<KeepRequest> Requests() const;
    // The bytes the disk under the folder has free for us; -1 when it cannot be told.
    long long FreeBytes() const;

    // Where each file of id lies.
    std::string StreamPath(const std::string &id, bool audio) const;
    std::string PartialPath(const std::string &id, bool audio) const { return StreamPath(id, audio) + ".part"; }
    std::string CaptionPath(const std::string &id, size_t n) const;
    std::string PicturePath(const std::string &id) const;
    const std::string &Folder() const { return m_folder; }

    // True when the file's first bytes are an MP4 (ftyp) or WebM (EBML) header.
    static bool ContainerOpens(const std::string &path);
    static long long FileSize(const std::string &path);

private:
    std::string metaPath(const std::string &id) const;
    std::string requestPath(const std::string &id) const { return m_folder + "/" + id + ".keep"; }
    // Why the kept streams of v would not play (their lengths, their containers); empty when they do.
    std::string fault(const std::string &id, const KeptVideo &v) const;
    const std::string m_folder;
};
