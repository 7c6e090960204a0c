/*
 * Answers movie, feed, caption, search, list, thumbnail and keep requests, from a disk store when
 * it holds the video and otherwise through a resolver behind a cache. Request parameters become a
 * height cap and a sign-in name, which together with the ID choose the cached resolve. Its media
 * then streams through m_relay or, for HLS, m_hls, while m_health paces the requests and finds a
 * replacement source when the media host fails. The head answer hands out the sound address and
 * the caption list, so later requests must carry the same parameters to reach the same resolve.
 */
#include "bridge/Bridge.h"

#include "bridge/CaptionFetch.h"
#include "common/Captions.h"
#include "common/Feed.h"
#include "common/Log.h"
#include "common/SearchAnswer.h"
#include "wire/Wire.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

// Both sources carry the resolve's generation, which comes back in reopen as failed.generation and
// tells Recover which answer the failing source came from.
Relay::Source sourceOf(const Resolved &r, bool audio) {
    return audio ? Relay::Source{r.audioUrl, r.audioHeaders, r.generation, r.audioPiece, r.availableAt}
                 : Relay::Source{r.mediaUrl, r.headers, r.generation, r.piece, r.availableAt};
}

// Zero or negative once the moment has passed, so callers must test the sign. At 998.5 s, a
// unixTime of 1000 gives 1500; a unixTime of 0 gives a large negative number.
long long msUntil(long long unixTime) {
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(unixTime));
    return std::chrono::duration_cast<std::chrono::milliseconds>(at - std::chrono::system_clock::now()).count();
}

// The type of a picture kept on disk from its first bytes; empty for none we serve.
std::string PictureType(const std::string &bytes) {
    // rfind with position 0 is a prefix test and simply fails on input that is empty or too short.
    if (bytes.rfind("\xFF\xD8\xFF", 0) == 0) return "image/jpeg";
    if (bytes.rfind("\x89PNG", 0) == 0) return "image/png";
    // Bytes 4 to 7 of a RIFF file hold its length and vary, so they are skipped. The size test
    // comes first because compare throws when its start lies past the end of the string.
    if (bytes.size() > 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0) return "image/webp";
    return {};
}

// What a nullopt from viewerCap turns into; Caption sends just the reason, through
// AnswerNoCaption.
const FailureAnswer kBadCap{400, std::string(wire::kHeightParam) + " takes a whole number of picture lines", {}};
const FailureAnswer kBadSignIn{400, std::string(wire::kSignInParam) + " names no browser the resolver reads", {}};
}  // namespace

// Members are built in the order the class declares them, not the order written here. m_resolver
// moves the path, URL and options away, so m_warm, m_search and m_lists, which copy them, have to
// be declared before it.
Bridge::Bridge(std::string resolverPath, std::string watchUrl, std::vector<std::string> resolverOptions,
               int maxHeight, const Stop &stop, WarmResolver::Limits warmLimits, std::string storeFolder)
    : m_stop(stop),
      m_warm(WarmResolver::Interpreter(resolverPath), resolverPath, warmLimits, stop),
      m_search(resolverPath, resolverOptions, stop, &m_warm),
      m_lists(resolverPath, watchUrl, resolverOptions, stop, &m_warm),
      m_resolver(std::move(resolverPath), std::move(watchUrl), std::move(resolverOptions), stop, maxHeight, &m_warm),
      m_cache([this](const std::string &id, int cap, const std::string &signIn) { return m_resolver.Resolve(id, cap, signIn); },
              [this](const std::string &id, const Resolved &kept, int cap) { return m_resolver.FromKept(id, kept, cap); }),
      m_relay(stop),
      m_health(stop, m_cache),
      m_hls(stop, m_relay, m_health) {
    // Without a folder m_store and m_keeper both stay null. They are set together, which is why
    // Kept tests m_store alone before using m_keeper.
    if (storeFolder.empty()) return;
    m_store = std::make_unique<Store>(std::move(storeFolder));
    m_keeper = std::make_unique<Keeper>(*m_store, m_cache, m_health, stop);
}

void Bridge::ResumeKeeps() {
    if (m_keeper) m_keeper->Resume(m_resolver.MaxHeight());
}

// The keeper was given the store, the cache and m_health, so it is destroyed while all three still
// exist, whatever order the members are declared in.
Bridge::~Bridge() { m_keeper.reset(); }

// The leading :: picks the free function; without it the name would find this method. The handlers
// keep a pointer to this object, so it must outlive the server's use of them.
void Bridge::AddRoutes(httplib::Server &server) {
    ::AddRoutes(server, *this);
    // The pattern takes any non-empty rest of the path, so keepRoute has to check the ID itself.
    const std::string route = std::string(wire::kKeepRoute) + "(.+)";
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) { keepRoute(req.matches[1], req, res); };
    server.Post(route, handler);
    server.Get(route, handler);
    server.Delete(route, handler);
}

// POST starts a keep, DELETE removes one, and any other method just reads progress. All three end
// in the same answer, built from a Keeper::State.
void Bridge::keepRoute(const std::string &id, const httplib::Request &req, httplib::Response &res) {
    if (!m_keeper) return AnswerFailure(FailureAnswer{404, "this service keeps no videos (no --store)", {}}, res);
    if (!Store::ValidId(id)) return AnswerFailure(FailureAnswer{400, "a video ID is 11 letters, digits, - or _", {}}, res);
    Keeper::State state;
    if (req.method == "POST") {
        const std::optional<int> cap = viewerCap(req);
        if (!cap) return AnswerFailure(kBadCap, res);
        // Three outcomes share this value: size_t(-1) when no caption was asked for, nullopt when
        // the parameter cannot be read (a 400), otherwise the index. Keep gets -1 for the first,
        // so a missing parameter gives -1 and a readable 2 gives 2.
        const std::optional<size_t> caption = req.has_param(wire::kCaptionParam)
                                                  ? wire::ReadCaptionIndex(req.get_param_value(wire::kCaptionParam))
                                                  : std::optional<size_t>(size_t(-1));
        if (!caption) return AnswerFailure(FailureAnswer{400, "no such caption of this movie", {}}, res);
        const std::optional<std::string> session = signIn(req);
        if (!session) return AnswerFailure(kBadSignIn, res);
        state = m_keeper->Keep(id, *cap, *caption == size_t(-1) ? -1 : int(*caption), *session);
    } else if (req.method == "DELETE") {
        m_keeper->Delete(id);
        // Read after the deletion, so the answer shows what is left rather than what was there.
        state = m_keeper->Progress(id);
    } else {
        state = m_keeper->Progress(id);
    }
    res.set_header(wire::kKeepHeader, state.Header());
    if (!state.problem.empty()) res.set_header(wire::kProblemHeader, state.problem);
    res.set_content(state.Header() + "\n", "text/plain; charset=utf-8");
}

// Has three results. False: not kept, and res is untouched, so the caller goes on to the resolver.
// True with v set: serve the copy. True with v empty: the copy cannot be played and the 410 is
// already in res, so the caller must return without writing more.
bool Bridge::findKept(const std::string &id, httplib::Response &res, std::optional<KeptVideo> &v) {
    if (!m_store) return false;
    v = m_store->Find(id);
    if (!v) return false;
    if (const std::string why = m_store->CheckForPlay(id); !why.empty()) {
        AnswerFailure(FailureAnswer{410, why, {}}, res);
        v.reset();
    }
    return true;
}

// The height and sign-in parameters are not checked here, since they matter to a resolve and a
// kept copy needs none.
bool Bridge::keptHead(const std::string &id, const httplib::Request &req, httplib::Response &res) {
    std::optional<KeptVideo> v;
    if (!findKept(id, res, v)) return false;
    if (!v) return true;
    // A negative audioBytes means the sound is inside the picture's file; keptMovie refuses a
    // sound request on the same test.
    if (v->audioBytes >= 0) {
        const std::string target = req.target.empty() ? req.path : req.target;
        res.set_header(wire::kAudioHeader, wire::WithParam(target, wire::kStreamParam, wire::kAudioStream));
    }
    // The one picture on disk: a quality menu offers nothing else to switch to.
    if (v->pictureHeight > 0) res.set_header(wire::kHeightsHeader, wire::EncodeHeights({v->pictureHeight}));
    // The order must stay that of v->captions: keptCaption uses the requested number as an index
    // into that list.
    std::vector<CaptionEntry> entries;
    for (const KeptCaption &c : v->captions) entries.push_back({c.lang, c.kind});
    OfferCaptions(entries, res);
    res.status = 200;
    return true;
}

void Bridge::Kept(const httplib::Request &req, httplib::Response &res) {
    if (!m_store) return Answers::Kept(req, res);
    // Read before the store's list, so a keep that is under way now still gets an entry if it ends
    // before List runs. In the other order it could be missing from both.
    std::map<std::string, Keeper::State> unfinished = m_keeper->Unfinished();
    std::vector<KeptEntry> videos;
    for (const StoredVideo &s : m_store->List()) {
        KeptEntry e;
        e.id = s.id;
        e.bytes = s.bytes;
        if (s.kept) {
            e.title = s.kept->title;
            e.duration = s.kept->length;
            e.keptAt = s.kept->keptAt;
            e.height = s.kept->pictureHeight;
            e.state = s.fault.empty() ? "kept" : "damaged";
            e.percent = s.fault.empty() ? 100 : 0;
            e.reason = s.fault;
        } else {
            e.state = "partial";
        }
        // This run's keep of the ID says more than its files.
        if (const auto it = unfinished.find(s.id); it != unfinished.end()) {
            const Keeper::State &k = it->second;
            const bool underWay = k.state == "waiting" || k.state == "keeping";
            // A keep under way overrides whatever the files say. One that has ended counts only
            // when there is no finished copy: a failed second keep leaves a good copy at "kept"
            // and 100, while the same failure over partial files shows "partial" with the keep's
            // percent and reason.
            if (underWay || !s.kept) {
                e.state = underWay ? k.state : "partial";
                e.percent = k.percent;
                e.reason = k.reason;
                if (e.title.empty()) e.title = k.title;
            }
            // Taken out so that the loop below, which lists what has no files, does not list it
            // twice. k refers into this element and must not be used afterwards.
            unfinished.erase(it);
        }
        videos.push_back(std::move(e));
    }
    // Under way with nothing on disk yet.
    for (const auto &[id, k] : unfinished) {
        // A keep that ended and left no files has nothing to show.
        if (k.state != "waiting" && k.state != "keeping") continue;
        KeptEntry e;
        e.id = id;
        e.title = k.title;
        e.state = k.state;
        e.percent = k.percent;
        videos.push_back(std::move(e));
    }
    res.set_content(KeptAnswer::Json(videos, m_store->FreeBytes()), "application/json");
}

bool Bridge::keptMovie(const std::string &id, const httplib::Request &req, httplib::Response &res) {
    std::optional<KeptVideo> v;
    if (!findKept(id, res, v)) return false;
    if (!v) return true;
    const bool audio = req.has_param(wire::kStreamParam) && req.get_param_value(wire::kStreamParam) == wire::kAudioStream;
    if (audio && v->audioBytes < 0) {
        AnswerFailure(FailureAnswer{404, "this movie's sound is not a stream of its own", {}}, res);
        // True means answered, not served; false would send Movie on to the resolver for a video
        // that is on disk.
        return true;
    }
    // The provider below runs after this method has returned, so it must own the file. A
    // shared_ptr is needed because httplib stores the provider as a std::function, which must be
    // copyable, and a stream is not.
    auto file = std::make_shared<std::ifstream>(m_store->StreamPath(id, audio), std::ios::binary);
    const size_t size = size_t(audio ? v->audioBytes : v->videoBytes);
    res.set_header("Accept-Ranges", "bytes");
    // Given a total size, httplib works out Range requests itself and calls the provider with the
    // offset and the length still to send. With 100000 bytes left, one call sends 65536 and the
    // next is asked for 34464.
    res.set_content_provider(size, audio ? "audio/mp4" : "video/mp4",
                             [file](size_t offset, size_t length, httplib::DataSink &sink) {
                                 char buffer[64 * 1024];
                                 // An earlier read that hit the end leaves the fail bit set, and
                                 // seekg would then do nothing.
                                 file->clear();
                                 file->seekg(std::streamoff(offset));
                                 file->read(buffer, std::streamsize(std::min(length, sizeof buffer)));
                                 const std::streamsize got = file->gcount();
                                 // Reading nothing returns false, which ends the transfer instead
                                 // of calling again for the same offset for ever.
                                 return got > 0 && sink.write(buffer, size_t(got));
                             });
    return true;
}

bool Bridge::keptCaption(const std::string &id, std::optional<size_t> n, httplib::Response &res) {
    if (!m_store) return false;
    const std::optional<KeptVideo> v = m_store->Find(id);
    if (!v) return false;
    // A number out of range is still answered here: the captions of a kept video come from the
    // store alone.
    if (!n || *n >= v->captions.size()) {
        AnswerNoCaption("no such caption of this movie", res);
        return true;
    }
    std::ifstream in(m_store->CaptionPath(id, *n), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    AnswerCaption(text.str(), res);
    return true;
}

void Bridge::Feed(const std::string &id, const httplib::Request &req, httplib::Response &res) {
    // The stored title is enough, so a kept video's feed needs no resolve and its sign-in
    // parameter is not looked at.
    if (m_store)
        if (const auto v = m_store->Find(id)) return res.set_content(FeedEntry(id, v->title), kFeedType);
    const std::optional<std::string> session = signIn(req);
    if (!session) return AnswerFailure(kBadSignIn, res);
    const Resolved r = m_cache.LookupAny(id, *session);
    if (r.status != 200) return AnswerFailure(r.AsFailure(), res);
    res.set_content(FeedEntry(id, r.title), kFeedType);
}

void Bridge::Search(const std::string &words, const httplib::Request &req, httplib::Response &res) {
    const std::optional<std::string> session = signIn(req);
    if (!session) return AnswerFailure(kBadSignIn, res);
    // Empty words give an empty list without starting the resolver, though a bad sign-in name is
    // still refused first.
    if (words.empty()) return res.set_content(SearchAnswer::Json({}), "application/json");
    Searched s = m_search.Find(words, *session);
    if (s.status != 200) return AnswerFailure(FailureAnswer{s.status, s.reason, s.problem}, res);
    // Done before the answer is written, as a client may ask for these pictures as soon as it has
    // the list.
    m_thumbnails.Keep(s.found);
    res.set_content(SearchAnswer::Json(s.found), "application/json");
}

void Bridge::Thumbnail(const std::string &id, httplib::Response &res) {
    // The ID is checked before a path is made from it, so text with slashes or dots never names a
    // file.
    if (m_store && Store::ValidId(id)) {
        std::ifstream in(m_store->PicturePath(id), std::ios::binary);
        std::ostringstream picture;
        // Inserting an empty file sets the stream's fail bit, so an empty picture falls through to
        // m_thumbnails just as a missing one does.
        if (in && picture << in.rdbuf()) {
            const std::string type = PictureType(picture.str());
            if (!type.empty()) return res.set_content(picture.str(), type);
        }
    }
    m_thumbnails.Serve(id, res);
}

void Bridge::List(const std::string &listId, const ListPage &page, const httplib::Request &req, httplib::Response &res) {
    const std::optional<std::string> session = signIn(req);
    if (!session) return AnswerFailure(kBadSignIn, res);
    const ListRead r = m_lists.Read(listId, page, *session);
    if (r.status != 200) return AnswerFailure(FailureAnswer{r.status, r.reason, r.problem}, res);
    res.set_content(ListAnswer::Json(r.total, r.entries, r.read), "application/json");
}

// An empty string means no sign-in was asked for; nullopt means the name was refused. Callers must
// test the optional, not the string.
std::optional<std::string> Bridge::signIn(const httplib::Request &req) {
    if (!req.has_param(wire::kSignInParam)) return std::string();
    std::string name = req.get_param_value(wire::kSignInParam);
    if (!wire::ValidSignInBrowser(name)) return std::nullopt;
    return name;
}

std::optional<int> Bridge::viewerCap(const httplib::Request &req) const {
    if (!req.has_param(wire::kHeightParam)) return 0;
    const std::optional<int> cap = wire::ReadHeightCap(req.get_param_value(wire::kHeightParam));
    if (!cap) return std::nullopt;
    // A cap at or above the bound changes nothing, so it becomes 0, the same as no cap. With a
    // bound of 1080, a request for 720 stays 720, while 1080, 2160 and no parameter all ask the
    // cache for the same thing.
    return *cap >= m_resolver.MaxHeight() ? 0 : *cap;  // the bridge's own bound stays the most
}

void Bridge::answerHeights(const Resolved &r, httplib::Response &res) const {
    std::vector<int> heights;
    // Heights above the bound are not offered, since viewerCap would not grant them: with a bound
    // of 1080, 2160, 1080 and 720 become 1080 and 720. If none is left, no header is sent.
    for (const int h : r.heights)
        if (h <= m_resolver.MaxHeight()) heights.push_back(h);
    if (!heights.empty()) res.set_header(wire::kHeightsHeader, wire::EncodeHeights(heights));
}

void Bridge::MovieHead(const std::string &id, const httplib::Request &req, httplib::Response &res) {
    if (keptHead(id, req, res)) return;
    const std::optional<int> cap = viewerCap(req);
    if (!cap) return AnswerFailure(kBadCap, res);
    const std::optional<std::string> session = signIn(req);
    if (!session) return AnswerFailure(kBadSignIn, res);
    // Must come before Lookup, which could otherwise return the very answer that failed. Kept
    // videos have returned by now and do not count as a load.
    const bool failedBefore = m_health.BeginLoad(id);
    if (failedBefore) m_cache.Forget(id);  // a new Load does not start from an answer that failed
    const Resolved r = m_cache.Lookup(id, *cap, *session);
    if (r.status != 200) return AnswerFailure(r.AsFailure(), res);
    answerHeights(r, res);
    // An availableAt of 0 means no start time is set. A start five seconds ahead is sent as about
    // 5000.
    if (const long long wait = msUntil(r.availableAt); r.availableAt > 0 && wait > 0)
        res.set_header(wire::kWaitHeader, std::to_string(wait));
    if (!r.audioUrl.empty()) {
        // The same path and query, so the sound is relayed under the same terms as the picture.
        const std::string target = req.target.empty() ? req.path : req.target;
        res.set_header(wire::kAudioHeader, wire::WithParam(target, wire::kStreamParam, wire::kAudioStream));
    }
    // In the order of r.captions, because Caption takes the requested number as an index into that
    // list.
    std::vector<CaptionEntry> entries;
    for (const CaptionSource &c : r.captions) entries.push_back({c.lang, c.kind});
    OfferCaptions(entries, res);
    res.status = 200;
}

// Failures go out through AnswerNoCaption rather than AnswerFailure, so a missing caption is not
// reported as the movie failing.
void Bridge::Caption(const std::string &id, std::optional<size_t> n, const httplib::Request &req,
                     httplib::Response &res) {
    if (keptCaption(id, n, res)) return;
    // The caption's address is the movie's with the track added: the same cap, the same resolve.
    const std::optional<int> cap = viewerCap(req);
    if (!cap) return AnswerNoCaption(kBadCap.reason, res);
    const std::optional<std::string> session = signIn(req);
    if (!session) return AnswerNoCaption(kBadSignIn.reason, res);
    const Resolved r = m_cache.Lookup(id, *cap, *session);
    if (r.status != 200) return AnswerNoCaption(r.reason, res);  // the movie says why, not its caption
    if (!n || *n >= r.captions.size()) return AnswerNoCaption("no such caption of this movie", res);
    const CaptionSource &c = r.captions[*n];
    const std::string line = "CAPTION " + PercentEncode(id) + " " + c.lang + ":" + c.kind;
    // Asked only once the track is known to exist and just before the fetch, so a bad number uses
    // up none of the pacing.
    if (const auto refused = m_health.PaceCaption(id, *n)) return AnswerNoCaption(*refused, res);
    CaptionFetch got = CaptionFetch::Get(c.url, c.headers, m_stop);
    if (got.ok) {
        LogLine(line + " 200");
        return AnswerCaption(got.text, res);
    }
    LogLine(line + " " + std::to_string(got.status) + " " + got.why);
    // Recorded per track, under the same ID and number that PaceCaption is asked about.
    m_health.CaptionFailed(id, *n, got.forGood);
    AnswerNoCaption(got.why, res);
}

// The relay calls this when its source fails. A sound stream accepts just a resolve that again has
// separate sound. The unary + turns each lambda into a plain function pointer, giving both
// branches of the ?: one type. nullopt means there is no replacement.
std::optional<Relay::Source> Bridge::reopen(const std::string &id, int cap, const std::string &signIn, bool audio,
                                            const Relay::Source &failed, const Relay::Failure &failure) {
    const auto r = m_health.Recover(id, cap, audio ? "audio" : "video", failed.generation, failed.opensAt, failure,
                                    audio ? +[](const Resolved &r) { return !r.audioUrl.empty(); }
                                          : +[](const Resolved &) { return true; },
                                    signIn);
    if (!r) return std::nullopt;
    return sourceOf(*r, audio);
}

void Bridge::serveHls(const std::string &id, HlsTokens::Entry entry, const httplib::Request &req,
                      httplib::Response &res) {
    if (const auto failure = m_hls.Serve(id, std::move(entry), req, res)) AnswerFailure(*failure, res);
}

void Bridge::Movie(const std::string &id, const httplib::Request &req, httplib::Response &res) {
    // Comes first because the address was handed out by m_hls for a stream already chosen: the
    // entry found holds what is needed, so neither the store, the cap nor the sign-in is
    // consulted.
    if (req.has_param(wire::kHlsParam)) {
        auto entry = m_hls.Find(id, req.get_param_value(wire::kHlsParam));
        if (!entry) return AnswerFailure(FailureAnswer{404, "no such address of this movie", {}}, res);
        return serveHls(id, std::move(*entry), req, res);
    }
    if (keptMovie(id, req, res)) return;
    const bool audio = req.has_param(wire::kStreamParam) && req.get_param_value(wire::kStreamParam) == wire::kAudioStream;
    const std::optional<int> cap = viewerCap(req);
    if (!cap) return AnswerFailure(kBadCap, res);
    const std::optional<std::string> session = signIn(req);
    if (!session) return AnswerFailure(kBadSignIn, res);
    const Resolved r = m_cache.Lookup(id, *cap, *session);
    if (r.status != 200) return AnswerFailure(r.AsFailure(), res);
    if (audio && r.audioUrl.empty())
        return AnswerFailure(FailureAnswer{404, "this movie's sound is not a stream of its own", {}}, res);
    // Holds this server thread until the media may be fetched. False means the service began
    // stopping meanwhile, hence the 503.
    if (!m_health.WaitForStart(r)) return AnswerFailure(FailureAnswer{503, "the service is stopping", {}}, res);
    // HLS leaves before Pace is called here; m_hls was given m_health at construction.
    if (r.hls) return serveHls(id, HlsRoute::Top(r), req, res);
    if (!m_health.Pace(id)) return AnswerFailure(HostHealth::UsedUp(), res);
    // The callbacks can run after this method has returned, while the answer streams, so they hold
    // copies of the ID, cap and sign-in rather than references. Flowed reports the generation that
    // delivered data, which after a reopen may be newer than r's.
    const int host = m_relay.Serve(
        sourceOf(r, audio),
        [this, id, cap = *cap, session = *session, audio](const Relay::Source &failed, const Relay::Failure &failure) {
            return reopen(id, cap, session, audio, failed, failure);
        },
        [this, id](const Relay::Source &source) { m_health.Flowed(id, source.generation); }, req, res);
    // For any other status the relay has left res untouched, so the failure can be written here; 0
    // stands for a host that could not be reached.
    if (host != 200 && host != 206) AnswerFailure(HostHealth::HostAnswered(host), res);
}
