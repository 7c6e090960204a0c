# A stand-in for the yt_dlp package (tests/service/test_warmresolver.cpp): the calls the warm
# resolver makes, misbehaving on request by the ID's first word. The title names the process
# that answered. A search ("ytsearchN:WORDS") is answered with media_site.py's flat search of the
# site that site.json beside this package names (media_site.Site.write_warm_search_resolver).
# A list's address (list=) is read as media_site.py --list-resolve reads it with -j, its runs'
# arguments logged to site.json's "log"; PLcrashN lists PLthousand's entries to N, then dies;
# PLflood prints lines for ever.
# With a "shape" in site.json, an ID is resolved as media_site.py --resolve does ("{pid}" in its
# title: the answering process's).
import json, os, signal, subprocess, sys, time

held = []  # what a Grow resolve leaves resident in the worker

def parse_options(argv):
    return None, None, [a for a in argv if a.startswith(("http", "ytsearch"))], {"argv": argv}

def site():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "site.json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        found = json.load(f)
    if found["dir"] not in sys.path:
        sys.path.insert(0, found["dir"])
    return found

def search(query):
    origin = site()["origin"]
    from media_site import flat_search
    print(json.dumps(flat_search(origin, query)))
    return 0

def list_read(url, argv):
    found = site()
    from media_site import list_lines
    with open(found["log"], "a") as f:
        f.write(json.dumps(argv) + "\n")
    items = argv[argv.index("-I") + 1] if "-I" in argv else "1:1000000000"
    if url.endswith("list=PLflood"):  # lines without end, none of them an entry
        while True:
            sys.stdout.write("flood " * 200 + "\n")
            sys.stdout.flush()
    crash = url.rsplit("list=PLcrash", 1)
    if len(crash) == 2:
        first, last = items.split(":")
        if int(crash[1]) >= int(first):
            list_lines(crash[0] + "list=PLthousand", "%s:%d" % (first, min(int(last), int(crash[1]))), found["log"])
        os.kill(os.getpid(), signal.SIGSEGV)
    list_lines(url, items, found["log"])
    return 0

class YoutubeDL:
    def __init__(self, opts):
        self.opts = opts
    def __enter__(self):
        return self
    def __exit__(self, *args):
        return False
    def download(self, urls):
        if urls[0].startswith("ytsearch"):
            return search(urls[0])
        if "list=" in urls[0]:
            return list_read(urls[0], self.opts["argv"])
        vid = urls[0].rsplit("=", 1)[1]
        if vid.startswith("Hang"):
            child = subprocess.Popen(["sleep", "600"])
            open(os.path.join(os.path.dirname(__file__), "..", "..", "child.pid"), "w").write("%d\n" % child.pid)
            time.sleep(600)
        if vid.startswith("Crash"):
            os.kill(os.getpid(), signal.SIGSEGV)
        if vid.startswith("Quiet"):
            os._exit(0)
        if vid.startswith("Garbage"):
            print("this is not JSON")
            return 0
        if vid.startswith("Grow"):  # Grow<MiB>: the worker keeps that much memory afterwards
            held[:] = [b"x" * (int(vid[4:]) << 20)]
        if vid.startswith("Gone"):
            sys.stderr.write("ERROR: [stand-in] Video unavailable\n")
            return 1
        found = site()
        if found and found.get("shape"):
            from media_site import resolve
            argv, sys.argv[:] = sys.argv[:], [sys.argv[0]] + self.opts["argv"]
            try:
                resolve(found["origin"], found["shape"], (found["title"] or "").replace("{pid}", str(os.getpid())))
            finally:
                sys.argv[:] = argv
            return 0
        print(json.dumps({"title": "pid %d" % os.getpid(), "url": "http://127.0.0.1:9/" + vid}))
        return 0

def main():
    if "--version" in sys.argv:
        print("2023.01.01")
        return 0
    _, _, urls, opts = parse_options(sys.argv[1:])
    with YoutubeDL(opts) as ydl:
        return ydl.download(urls)

# Loaded with the package, as yt-dlp's extractors are: a warm worker's first list read or
# resolve pays no import of its own.
if site():
    import media_site  # noqa: F401
