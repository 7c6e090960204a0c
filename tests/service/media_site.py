#!/usr/bin/env python3
"""A media host for the bridge's tests, on 127.0.0.1: it serves the files of a folder under
addresses that expire, and a stand-in resolver that prints the live service's JSON for them.

    media_site.py DIR LIFE MODE [HABITS]
                                  serves DIR; prints its port, then one line per media request:
                                  "GET <path> <status> <seconds since start> <user agent> <range>"
                                  (range "-" when none); MODE "ok", "refuse" (403 to every
                                  media request), "first" (tokens after the first are refused)
                                  or "busy" (429, too many requests, to every media request);
                                  HABITS, the live service's, comma-separated: "wait=S" (an address
                                  is refused with 403 until S seconds after it was issued, its
                                  pre-roll), "late=L" (the site's own clock: an address held
                                  back opens L seconds after the start the resolver reports, and
                                  lives LIFE from then),
                                  "piece=N" (a request for more than N bytes crawls
                                  at 64 KiB/s), "rate=B" (every answer sent at B bytes a second),
                                  "cut=N" (every answer cut off after N bytes), "issues" (a
                                  line "ISSUE <id> <token> <start> <reported start>" for each
                                  address issued, the ID the resolver named, the start times
                                  Unix, 0 for none)
    GET /issue[?for=ID]           a fresh token, good for LIFE seconds (0: for ever), then its
                                  start time (Unix, 0 for none) and the piece size (0 for none)
    GET /m/<token>/<file>         the file, Range taken; 403 once the token has expired, and an
                                  answer under way is cut off when its token expires
    media_site.py --resolve ORIGIN SHAPE TITLE
                                  the resolver: --version prints a version; otherwise a token
                                  from ORIGIN and the JSON of video.mp4 + audio.m4a apart
                                  (SHAPE "split"), of both.mp4 (SHAPE "single"), of the HLS
                                  playlist master.m3u8 (SHAPE "hls", a live stream's answer) or
                                  of window.m3u8 (SHAPE "live": live.m3u8's segments as a live
                                  stream, one more every 2 s, the newest five named); a SHAPE
                                  ending in .m3u8 names that file of DIR as the HLS playlist;
                                  SHAPE "error:TEXT" fails as yt-dlp does with TEXT (lines
                                  apart by a backslash and n; WARNING: lines come first),
                                  "upcoming:T"
                                  answers a live event that begins at Unix time T; the formats
                                  carry the site's start time and piece size as yt-dlp prints
                                  them (available_at, downloader_options.http_chunk_size);
                                  SHAPE+captions:OPTS adds the caption lists (see captions())
                                  SHAPE "heights:H,H,..." lists a picture of each height apart
                                  (video<H>.mp4) and one sound (audio.m4a) in "formats", and
                                  answers, as requested_formats, the highest picture that the
                                  format selector (-f) allows: its first alternative with a
                                  height cap that some picture meets; every answer but a live
                                  stream's gives a duration of 12 s and the picture
                                  /pic/kept.jpg
    GET /playlist?list=RSS<N>     an RSS feed of N items (Entry 1, ...), a list as real yt-dlp's
                                  generic extractor reads one
    GET /pic/<file>               the file of DIR as a picture (.jpg image/jpeg, else text/plain);
                                  /pic/moved.jpg redirects to /pic/found0.jpg
    media_site.py --search-resolve ORIGIN LOG TITLE
                                  the resolver of a search: appends its arguments to LOG as one
                                  JSON line; for "ytsearchN:WORDS" after "--" it prints yt-dlp's
                                  flat search (N entries "Found000000"... titled "WORDS <n>",
                                  pictures /pic/found<n>.jpg, and two entries without an
                                  11-character ID among them); WORDS "odd pictures" names
                                  big.jpg, note.txt and an ftp address for entries 1-3, "moved
                                  picture" names moved.jpg for entry 0; WORDS
                                  starting "fail " fails as yt-dlp does when rate-limited
                                  ("fail offline": without a network, "fail bot": at the
                                  bot check);
                                  anything else is resolved as SHAPE "single"
    media_site.py --list-resolve ORIGIN LOG TITLE
                                  the resolver of a list: appends its arguments to LOG as one
                                  JSON line; for a list's address after "--" (…/playlist?list=ID,
                                  or a mix's …/watch?v=SEED&list=RD…) it prints yt-dlp's flat
                                  playlist JSON of the entries -I START:END names (see
                                  flat_list()); with -j (and --lazy-playlist), one entry's
                                  JSON a line as it goes, 2 ms apart, a rate limit after the
                                  lines before it; PLheldN holds after entry N until a file
                                  "release" is in LOG's folder; anything else is resolved as
                                  SHAPE "single"
    Captions: files named refused*.vtt are refused (403), busy*.vtt answered 429; a caption asked
    for in a format (fmt=) other than vtt comes as the host sends that one, JSON, not WebVTT.
    From Python, Site starts the site and writes its resolvers (as tests/support/MediaSite does
    for the C++ tests).
"""
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time
import urllib.parse
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CHUNK = 16 * 1024


def reported(start):
    """The start time as yt-dlp reports it: the pre-roll's end rounded up to a whole second."""
    return int(start + 0.999)


def serve(folder, life, mode, habits=""):
    started = time.monotonic()
    terms = dict(h.split("=", 1) for h in habits.split(",") if "=" in h)
    wait = float(terms.get("wait", 0))
    late = float(terms.get("late", 0)) if wait > 0 else 0
    piece = int(terms.get("piece", 0))
    rate = float(terms.get("rate", 0))
    cut = int(terms.get("cut", 0))
    issues = "issues" in habits.split(",")
    tokens = {}
    held_until = {}  # by token, with "late": when the site's clock opens it (monotonic)
    lock = threading.Lock()
    counter = [0]

    class Handler(BaseHTTPRequestHandler):
        disable_nagle_algorithm = True
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def note(self, status):
            with lock:
                agent = self.headers.get("User-Agent", "-").replace(" ", "_")
                rng = self.headers.get("Range", "-").replace(" ", "_")
                print("GET %s %d %.3f %s %s" % (self.path, status, time.monotonic() - started, agent, rng), flush=True)

        def expired(self, token):
            with lock:
                issued = tokens.get(token)
                opens = held_until.get(token, 0)
            # An address lives LIFE seconds once it opens.
            return issued is None or (life > 0 and time.monotonic() > max(issued + wait, opens) + life)

        def held(self, token):
            with lock:
                issued = tokens.get(token)
                opens = held_until.get(token, 0)
            return issued is not None and time.monotonic() < max(issued + wait, opens)

        def refuse(self, status):
            self.note(status)
            self.send_response(status)
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()

        def window(self):
            # A live stream made of live.m3u8's segments: one more is out every 2 s, and the
            # playlist names the newest five, without an end.
            with open(os.path.join(folder, "live.m3u8")) as f:
                lines = [l.strip() for l in f if l.strip()]
            segments = [(lines[i], lines[i + 1]) for i in range(len(lines) - 1) if lines[i].startswith("#EXTINF")]
            out = min(len(segments), 3 + int((time.monotonic() - started) / 2))
            first = max(0, out - 5)
            text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:%d\n" % first
            text += "".join("%s\n%s\n" % s for s in segments[first:out])
            body = text.encode()
            self.note(200)
            self.send_response(200)
            self.send_header("Content-Type", "application/vnd.apple.mpegurl")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def feed(self, count):
            items = "".join("<item><title>Entry %d</title><link>%s/m/feed/both.mp4?%d</link><guid>Rss%08d</guid></item>"
                            % (n, "http://127.0.0.1:%d" % self.server.server_port, n, n) for n in range(1, count + 1))
            body = ('<?xml version="1.0"?><rss version="2.0"><channel><title>Feed</title>'
                    '<link>http://127.0.0.1/</link>%s</channel></rss>' % items).encode()
            self.note(200)
            self.send_response(200)
            self.send_header("Content-Type", "application/rss+xml")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def picture(self, name):
            if name == "moved.jpg":
                self.note(302)
                self.send_response(302)
                self.send_header("Location", "/pic/found0.jpg")
                self.send_header("Content-Length", "0")
                self.send_header("Connection", "close")
                self.end_headers()
                return
            path = os.path.join(folder, name)
            if not re.fullmatch(r"[A-Za-z0-9_.]+", name) or not os.path.isfile(path):
                return self.refuse(404)
            with open(path, "rb") as f:
                body = f.read()
            self.note(200)
            self.send_response(200)
            self.send_header("Content-Type", "image/jpeg" if name.endswith(".jpg") else "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            if self.path.startswith("/pic/"):
                return self.picture(self.path[5:])
            feed = re.fullmatch(r"/playlist\?list=RSS(\d+)", self.path)
            if feed:
                return self.feed(int(feed.group(1)))
            if self.path.split("?", 1)[0] == "/issue":
                with lock:
                    counter[0] += 1
                    token = "t%d" % counter[0]
                    tokens[token] = time.monotonic()
                start = "%.3f" % (time.time() + wait) if wait > 0 else "0"
                if late:
                    with lock:
                        held_until[token] = tokens[token] + (reported(float(start)) - time.time()) + late
                if issues:
                    asker = self.path.partition("?for=")[2] or "-"
                    with lock:
                        print("ISSUE %s %s %s %d" % (asker, token, start, reported(float(start)) if wait > 0 else 0),
                              flush=True)
                body = ("%s %s %d" % (token, start, piece)).encode()
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(body)
                return
            m = re.fullmatch(r"/m/([^/]+)/([A-Za-z0-9_.-]+)(\?.*)?", self.path)
            if not m:
                return self.refuse(404)
            token, name = m.group(1), m.group(2)
            # Captions: a host that refuses this track.
            if name.startswith("refused") and name.endswith(".vtt"):
                return self.refuse(403)
            if name.startswith("busy") and name.endswith(".vtt"):
                return self.refuse(429)
            fmt = re.search(r"[?&]fmt=([a-z0-9]+)", m.group(3) or "")
            if name.endswith(".vtt") and fmt and fmt.group(1) != "vtt":
                body = b'{"events": []}\n'
                self.note(200)
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(body)
                return
            path = os.path.join(folder, name)
            if mode == "busy":
                return self.refuse(429)
            if mode == "refuse" or (mode == "first" and token != "t1") or self.expired(token) or self.held(token):
                return self.refuse(403)
            if name == "window.m3u8":
                return self.window()
            if not os.path.isfile(path):
                return self.refuse(404)
            size = os.path.getsize(path)
            first, last = 0, size - 1
            status = 200
            r = re.fullmatch(r"bytes=(\d+)-(\d*)", self.headers.get("Range", ""))
            if r:
                first = int(r.group(1))
                last = min(int(r.group(2)), size - 1) if r.group(2) else size - 1
                if first >= size:
                    return self.refuse(416)
                status = 206
            self.note(status)
            self.send_response(status)
            types = {".m4a": "audio/mp4", ".vtt": "text/vtt", ".m3u8": "application/vnd.apple.mpegurl", ".ts": "video/mp2t"}
            self.send_header("Content-Type", types.get(os.path.splitext(name)[1], "video/mp4"))
            self.send_header("Content-Length", str(last - first + 1))
            self.send_header("Accept-Ranges", "bytes")
            if status == 206:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
            self.send_header("Connection", "close")
            self.end_headers()
            # The live service throttles a request for more than a piece.
            crawl = piece > 0 and last - first + 1 > piece
            sent = 0
            with open(path, "rb") as f:
                f.seek(first)
                left = last - first + 1
                while left > 0:
                    if crawl:
                        time.sleep(0.25)
                    elif rate > 0:
                        time.sleep(CHUNK / rate)
                    if cut and sent >= cut:
                        return
                    if self.expired(token):
                        return  # the address died under way: cut the answer off
                    data = f.read(min(CHUNK, left, cut - sent if cut else CHUNK))
                    sent += len(data)
                    try:
                        self.wfile.write(data)
                    except OSError:
                        return
                    left -= len(data)

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


def captions(origin, base, opts):
    """The lists yt-dlp prints: subtitles (made by people) and automatic_captions (generated, the
    original language again as "<lang>-orig", translations with tlang in the address), each
    language a list of formats named as the service names the language. The files: ja.vtt,
    en.vtt, asr-en.vtt, tr-ja.vtt, tr-fr.vtt of the site's folder. OPTS, comma-separated, add
    bad tracks: "refused" (de, refused by the host), "far" (es, on another host name of this
    machine), "ftp" (it, not http), "big" (ko: big.vtt), "bad" (zh-Hans: bad.vtt, not WebVTT),
    "ass" (pt: ass.vtt, an ASS file), "many" (250 more generated languages), "busy" (ru, answered
    429 by the host), "crlf" (sv: crlf.vtt, which the test writes with CR LF line ends)."""
    def formats(file, name, query="", at=None):
        return [{"ext": ext, "url": "%s%s?fmt=%s%s" % (at or base, file, ext, query), "name": name}
                for ext in ("json3", "srv3", "vtt", "ttml")]
    subtitles = {"ja": formats("ja.vtt", "Japanese"), "en": formats("en.vtt", "English")}
    automatic = {"en-orig": formats("asr-en.vtt", "English (Original)"), "en": formats("asr-en.vtt", "English"),
                 "ja": formats("tr-ja.vtt", "Japanese", "&tlang=ja"), "fr": formats("tr-fr.vtt", "French", "&tlang=fr")}
    opts = opts.split(",")
    if "refused" in opts:
        subtitles["de"] = formats("refused-de.vtt", "German")
    if "far" in opts:
        subtitles["es"] = formats("es.vtt", "Spanish", at=base.replace("127.0.0.1", "localhost"))
    if "ftp" in opts:
        subtitles["it"] = formats("it.vtt", "Italian", at=base.replace("http://", "ftp://"))
    if "big" in opts:
        subtitles["ko"] = formats("big.vtt", "Korean")
    if "bad" in opts:
        subtitles["zh-Hans"] = formats("bad.vtt", "Chinese (Simplified)")
    if "ass" in opts:
        subtitles["pt"] = formats("ass.vtt", "Portuguese")
    if "busy" in opts:
        subtitles["ru"] = formats("busy-ru.vtt", "Russian")
    if "crlf" in opts:
        subtitles["sv"] = formats("crlf.vtt", "Swedish")
    if "many" in opts:
        for i in range(250):
            automatic["x%03d" % i] = formats("tr-fr.vtt", "Lang %d" % i, "&tlang=x%03d" % i)
    return {"subtitles": subtitles, "automatic_captions": automatic}


# ---- picture heights: several formats, and yt-dlp's choice under the selector's height cap
def selector_caps():
    """The height caps of -f's alternatives, in order ("bv*[height<=?720]...+ba.../..." gives 720)."""
    selector = sys.argv[sys.argv.index("-f") + 1] if "-f" in sys.argv else ""
    caps = []
    for alternative in selector.split("/"):
        m = re.search(r"\[height<=\??(\d+)\]", alternative.split("+")[0])
        if m:
            caps.append(int(m.group(1)))
    return caps


def heights_answer(shape, base, headers, terms, title):
    heights = sorted((int(h) for h in shape[len("heights:"):].split(",")), reverse=True)
    pictures = [{"format_id": "v%d" % h, "url": base + "video%d.mp4" % h, "vcodec": "avc1.4d401f",
                 "acodec": "none", "height": h, "width": h * 16 // 9, "protocol": "https",
                 "http_headers": headers, **terms} for h in heights]
    sound = {"format_id": "140", "url": base + "audio.m4a", "vcodec": "none", "acodec": "mp4a.40.2",
             "protocol": "https", "http_headers": headers, **terms}
    for cap in selector_caps():
        fitting = [p for p in pictures if p["height"] <= cap]
        if fitting:
            return {"title": title, "formats": [sound] + pictures[::-1], "requested_formats": [fitting[0], sound]}
    sys.stderr.write("ERROR: [youtube] %s: Requested format is not available\n" % sys.argv[-1].rsplit("=", 1)[-1])
    sys.exit(1)


def resolve(origin, shape, title):
    if "--version" in sys.argv:
        print("2023.01.01")
        return
    if shape.startswith("error:"):
        # TEXT's lines apart by "\\n": its WARNING: lines first, then the first other one as the
        # error, then the rest as they are (the countries after a geo block, say).
        lines = shape[6:].split("\\n")
        warnings = [l for l in lines if l.startswith("WARNING:")]
        rest = [l for l in lines if not l.startswith("WARNING:")]
        sys.stderr.write("WARNING: [youtube] Falling back to generic n function search\n")
        for line in warnings:
            sys.stderr.write(line + "\n")
        sys.stderr.write("ERROR: [youtube] %s: %s\n" % (sys.argv[-1].rsplit("=", 1)[-1], rest[0] if rest else ""))
        for line in rest[1:]:
            sys.stderr.write(line + "\n")
        sys.exit(1)
    if shape.startswith("upcoming:"):
        print(json.dumps({"title": title, "live_status": "is_upcoming", "release_timestamp": int(shape[9:])}))
        return
    shape, with_captions, caption_opts = shape.partition("+captions:")
    vid = sys.argv[-1].rsplit("=", 1)[-1]
    token, start, piece = urllib.request.urlopen(origin + "/issue?for=" + urllib.parse.quote(vid, safe=""),
                                                 timeout=10).read().decode().split()
    base = "%s/m/%s/" % (origin, token)
    headers = {"User-Agent": "StandIn/1.0", "Accept": "*/*"}
    terms = {}
    if float(start) > 0:
        terms["available_at"] = reported(float(start))
    if int(piece) > 0:
        terms["downloader_options"] = {"http_chunk_size": int(piece)}
    if shape.startswith("heights:"):
        info = heights_answer(shape, base, headers, terms, title)
    elif shape == "split":
        info = {"title": title, "requested_formats": [
            {"format_id": "136", "url": base + "video.mp4", "vcodec": "avc1.4d401f", "acodec": "none",
             "height": 720, "protocol": "https", "http_headers": headers, **terms},
            {"format_id": "140", "url": base + "audio.m4a", "vcodec": "none", "acodec": "mp4a.40.2",
             "protocol": "https", "http_headers": headers, **terms}]}
    elif shape in ("hls", "live") or shape.endswith(".m3u8"):
        playlist = {"hls": "master.m3u8", "live": "window.m3u8"}.get(shape, shape)
        info = {"title": title, "url": base + playlist, "protocol": "m3u8_native", "vcodec": "avc1",
                "acodec": "mp4a.40.2", "http_headers": headers}
    else:
        info = {"title": title, "url": base + "both.mp4", "vcodec": "avc1", "acodec": "mp4a.40.2",
                "http_headers": headers, **terms}
    if with_captions:
        info.update(captions(origin, base, caption_opts))
    if not info.get("protocol", "").startswith("m3u8"):
        # What a kept video's listing shows: its length and its picture (DIR/kept.jpg).
        info.update({"duration": 12.0, "thumbnail": origin + "/pic/kept.jpg"})
    print(json.dumps(info))


def flat_search(origin, query):
    """yt-dlp's flat-search JSON for "ytsearchN:WORDS", as search_resolve prints it (also the
    bench's stand-in yt_dlp package); None for any other query."""
    m = re.fullmatch(r"ytsearch(\d+):(.*)", query, re.S)
    if not m:
        return None
    count, words = int(m.group(1)), m.group(2)
    odd = {1: "big.jpg", 2: "note.txt"} if words == "odd pictures" else {0: "moved.jpg"} if words == "moved picture" else {}
    entries = []
    for n in range(count):
        pic = origin + "/pic/" + odd.get(n, "found%d.jpg" % n)
        if words == "odd pictures" and n == 3:
            pic = "ftp://127.0.0.1/found3.jpg"
        entries.append({"_type": "url", "ie_key": "Youtube", "id": "Found%06d" % n,
                        "url": "https://www.youtube.com/watch?v=Found%06d" % n, "title": "%s %d" % (words, n),
                        "description": None, "duration": 61.0 * n + 5, "channel_id": "UC%d" % n,
                        "channel": "Channel %d" % n, "channel_url": None, "uploader": "Channel %d" % n,
                        "thumbnails": [{"url": pic, "height": 202, "width": 360},
                                       {"url": pic + "?large", "height": 404, "width": 720}],
                        "view_count": 1000 + n, "live_status": None})
        if n in (1, 3):  # what a list may also hold: a channel, an entry without its ID
            entries.append({"_type": "url", "id": "UCchannel%d" % n, "title": "a channel", "url": origin})
    entries.append({"_type": "url", "title": "no ID", "url": origin})
    return {"_type": "playlist", "id": words, "title": words, "entries": entries,
            "extractor": "youtube:search", "webpage_url": query}


def search_resolve(origin, log, title):
    args = sys.argv[5:]
    if "--version" in args:
        print("2023.01.01")
        return
    with open(log, "a") as f:
        f.write(json.dumps(args) + "\n")
    query = args[args.index("--") + 1] if "--" in args else ""
    words = query.split(":", 1)[-1]
    if query.startswith("ytsearch") and words.startswith("fail "):
        # yt-dlp's lines for a search without a network, at the bot check, and rate-limited.
        if words == "fail offline":
            why = ("Unable to download API page: HTTPSConnection(host='www.youtube.com', port=443): Failed to "
                   "resolve 'www.youtube.com' ([Errno -3] Temporary failure in name resolution)")
            sys.stderr.write("ERROR: query \"%s\" page 1: %s (caused by TransportError(\"%s\"))\n" % (words, why, why))
        elif words == "fail bot":
            sys.stderr.write("ERROR: [youtube:search] Sign in to confirm you\u2019re not a bot. Use "
                             "--cookies-from-browser or --cookies for the authentication.\n")
        else:
            sys.stderr.write("ERROR: [youtube:search] HTTP Error 429: Too Many Requests\n")
        sys.exit(1)
    info = flat_search(origin, query)
    if info is None:
        return resolve(origin, "single", title)
    print(json.dumps(info))


def flat_entry(vid, title, duration, channel):
    return {"_type": "url", "ie_key": "Youtube", "id": vid, "url": "https://www.youtube.com/watch?v=" + vid,
            "title": title, "description": None, "duration": duration, "channel_id": None, "channel": channel,
            "channel_url": None, "uploader": channel, "uploader_id": None, "uploader_url": None,
            "thumbnails": [{"url": "https://i.ytimg.com/vi/%s/hqdefault.jpg" % vid, "height": 94, "width": 168}],
            "timestamp": None, "release_timestamp": None, "availability": None, "view_count": None,
            "live_status": None, "channel_is_verified": None}


def list_entry(n):
    """Entry n (from 1) of the site's long lists, as yt-dlp's flat read lists it: a private video
    at 5 and a deleted one at 6 (the titles the service shows in their place, no length, no
    channel), a members-only one at 150, and at 250 an entry that is no video (a channel)."""
    vid = "Lst%08d" % n
    if n == 5:
        return flat_entry(vid, "[Private video]", None, None)
    if n == 6:
        return flat_entry(vid, "[Deleted video]", None, None)
    if n == 250:
        return {"_type": "url", "ie_key": "YoutubeTab", "id": "UCchannel250", "url": "https://www.youtube.com/channel/UCchannel250",
                "title": "a channel"}
    e = flat_entry(vid, "Entry %d" % n, 60.0 + n, "Channel %d" % (n % 7))
    if n == 150:
        e["availability"] = "subscriber_only"
    return e


def flat_list(url, items, lazy=False):
    """(JSON, error line) of yt-dlp's flat read of url for -I items ("START:END"), its entries
    made one by one as they are taken when lazy (--lazy-playlist). Lists:
    PLthousand, 1,000 entries (list_entry); PLundercount, the same, its count 850 (the
    service's count leaves out the withheld ones); PLlimitN, the same entries, but a read that
    reaches entry N fails as yt-dlp does when rate-limited; PLempty, none; a mix RD<SEED> (no end, no
    count; its first entry the seed, then Mix00000002, ...); any other: the service's "does not
    exist"."""
    query = urllib.parse.parse_qs(urllib.parse.urlparse(url).query)
    list_id = query.get("list", [""])[0]
    m = re.fullmatch(r"(\d+):(\d+)", items or "")
    first, last = (int(m.group(1)), int(m.group(2))) if m else (1, 10 ** 9)
    mix = list_id.startswith("RD")
    limited = re.fullmatch(r"PLlimit(\d+)", list_id)
    held = re.fullmatch(r"PLheld(\d+)", list_id)
    if mix:
        if query.get("v", [""])[0] != list_id[-11:]:
            return None, "ERROR: [youtube:tab] %s: Unable to recognize tab page" % list_id
        count, entry = None, (lambda n: flat_entry(list_id[-11:] if n == 1 else "Mix%08d" % n, "Mix %d" % n, 100.0 + n, "Mixer"))
    elif list_id in ("PLthousand", "PLundercount", "PLempty") or limited or held:
        count, entry = (0 if list_id == "PLempty" else 1000), list_entry
        if limited and last >= int(limited.group(1)) and first <= count:
            return None, ("ERROR: [youtube:tab] %s: Unable to download API page: HTTP Error 429: Too Many Requests "
                          "(caused by <HTTPError 429: Too Many Requests>)" % list_id)
    else:
        return None, "ERROR: [youtube:tab] %s: YouTube said: The playlist does not exist." % list_id
    end = last if count is None else min(last, count)
    picked = list(range(first, end + 1))
    return {"_type": "playlist", "id": list_id, "title": "List " + list_id, "availability": "public",
            "playlist_count": 850 if list_id == "PLundercount" else count,
            "entries": (entry(n) for n in picked) if lazy else [entry(n) for n in picked], "requested_entries": picked,
            "extractor": "youtube:tab", "extractor_key": "YoutubeTab", "webpage_url": url}, None


def list_lines(url, items, log):
    """yt-dlp's --flat-playlist --lazy-playlist -j: each entry a line as the service's pages
    come, with the playlist's fields; a read that reaches PLlimitN's entry N has printed the
    ones before it when it fails."""
    list_id = urllib.parse.parse_qs(urllib.parse.urlparse(url).query).get("list", [""])[0]
    limited = re.fullmatch(r"PLlimit(\d+)", list_id)
    held = re.fullmatch(r"PLheld(\d+)", list_id)
    m = re.fullmatch(r"(\d+):(\d+)", items or "")
    first, last = (int(m.group(1)), int(m.group(2))) if m else (1, 10 ** 9)
    if limited:
        # The whole read is the one that reaches the limit; the lines before it come first.
        whole, _ = flat_list(url.replace(list_id, "PLthousand"), "%d:%d" % (first, min(last, int(limited.group(1)) - 1)),
                             lazy=True)
        info, error = whole, flat_list(url, items)[1]
    else:
        info, error = flat_list(url, items, lazy=True)
    if info is None and not limited:
        sys.stderr.write("[youtube:tab] Extracting URL: %s\n%s\n" % (url, error))
        sys.exit(1)
    common = {"playlist_count": info["playlist_count"], "playlist": info["title"], "playlist_id": list_id,
              "playlist_title": info["title"], "n_entries": None, "extractor": "youtube:tab"}
    release = os.path.join(os.path.dirname(log), "release")
    for n, (index, entry) in enumerate(zip(info["requested_entries"], info["entries"])):
        if held and index == int(held.group(1)) + 1:
            while not os.path.exists(release):
                time.sleep(0.02)
        line = dict(entry, **common, playlist_index=index, playlist_autonumber=n + 1)
        sys.stdout.write(json.dumps(line) + "\n")
        sys.stdout.flush()
        time.sleep(0.002)
    if error:
        sys.stderr.write("[youtube:tab] Extracting URL: %s\n%s\n" % (url, error))
        sys.exit(1)


def list_resolve(origin, log, title):
    args = sys.argv[5:]
    if "--version" in args:
        print("2023.01.01")
        return
    with open(log, "a") as f:
        f.write(json.dumps(args) + "\n")
    url = args[args.index("--") + 1] if "--" in args else ""
    if "list=" not in url:
        return resolve(origin, "single", title)
    items = args[args.index("-I") + 1] if "-I" in args else None
    if "-j" in args:
        return list_lines(url, items, log)
    info, error = flat_list(url, items)
    if error:
        sys.stderr.write("[youtube:tab] Extracting URL: %s\n%s\n" % (url, error))
        sys.exit(1)
    print(json.dumps(info))


class Site:
    """This site run from Python: its port, the lines it prints (media requests, and issues with
    the "issues" habit), and its stand-in resolvers. stderr: where the site's errors go."""

    def __init__(self, folder, life=0, mode="ok", habits="", stderr=None):
        self.proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), folder, str(life), mode, habits],
                                     stdout=subprocess.PIPE, stderr=stderr, stdin=subprocess.DEVNULL, text=True)
        first = self.proc.stdout.readline().strip()
        if not first.isdigit():
            raise RuntimeError("the media site did not start (exit %s)" % self.proc.poll())
        self.port = int(first)
        self.origin = "http://127.0.0.1:%d" % self.port
        self._lines = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self._lock:
                self._lines.append(line.rstrip("\n"))

    def lines(self):
        with self._lock:
            return list(self._lines)

    def count(self, part):
        return sum(part in line for line in self.lines())

    def fresh(self, name):
        """An address of the file name, fresh from the site."""
        token = urllib.request.urlopen(self.origin + "/issue", timeout=10).read().decode().split()[0]
        return "%s/m/%s/%s" % (self.origin, token, name)

    def write_resolver(self, path, shape, title):
        """A stand-in resolver at path: the live service's JSON of shape (see --resolve)."""
        return _script(path, "#!/bin/bash\nexec %s '%s' --resolve '%s' '%s' '%s' \"$@\"\n"
                       % (sys.executable, os.path.abspath(__file__), self.origin, shape, title))

    def write_list_resolver(self, path, log, title):
        """A stand-in resolver at path for lists (see --list-resolve), its runs logged to log."""
        return _script(path, "#!/bin/bash\nexec %s '%s' --list-resolve '%s' '%s' '%s' \"$@\"\n"
                       % (sys.executable, os.path.abspath(__file__), self.origin, log, title))

    def write_warm_search_resolver(self, folder, log=None, title=None):
        """A Python resolver script in folder whose yt_dlp package is warm_standin.py, answering
        a search with this site's flat search (so the bridge keeps it warm as it keeps yt-dlp);
        with log, also a list's read (its runs logged there) and an ID as SHAPE "single" under
        title."""
        package = os.path.join(folder, "yt_dlp")
        os.makedirs(package, exist_ok=True)
        here = os.path.dirname(os.path.abspath(__file__))
        shutil.copyfile(os.path.join(here, "warm_standin.py"), os.path.join(package, "__init__.py"))
        with open(os.path.join(package, "site.json"), "w") as f:
            lists = {"log": log, "shape": "single", "title": title} if log else {}
            json.dump({"dir": here, "origin": self.origin, **lists}, f)
        return _script(os.path.join(folder, "resolver"),
                       "#!%s\nimport sys\nfrom yt_dlp import main\nsys.exit(main())\n" % sys.executable)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


def _script(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)
    return path


if __name__ == "__main__":
    if sys.argv[1] == "--search-resolve":
        search_resolve(sys.argv[2], sys.argv[3], sys.argv[4])
    elif sys.argv[1] == "--list-resolve":
        list_resolve(sys.argv[2], sys.argv[3], sys.argv[4])
    elif sys.argv[1] == "--resolve":
        resolve(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        serve(sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else "")
