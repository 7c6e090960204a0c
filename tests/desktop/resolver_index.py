#!/usr/bin/env python3
"""A package index of the resolver test's own, on 127.0.0.1 only.

  resolver_index.py wheels DIR VERSION [--broken-resolver] [--broken-wheel]
      builds stand-in wheels into DIR: yt-dlp VERSION (its command prints VERSION for
      --version and a resolve's JSON otherwise, appending its arguments to
      $ZEMBRIN_TEST_RESOLVER_ARGS) and deno 2.3.0 (the oldest yt-dlp runs).
  resolver_index.py serve DIR PORTFILE [--hold FILE]
      serves DIR as a simple index on a free loopback port (written to PORTFILE); its pages are
      whole, but a yt-dlp wheel is cut off halfway, as an index that vanishes mid-download.
      With --hold, a yt-dlp wheel is served whole instead, once FILE exists (FILE.asked appears
      when the download has begun), so an update can be held in the middle.
"""
import base64, hashlib, http.server, io, os, sys, time, zipfile

RESOLVER = '''import json, os, sys
VERSION = %r
BROKEN = %r
def main():
    args = sys.argv[1:]
    log = os.environ.get("ZEMBRIN_TEST_RESOLVER_ARGS")
    if log:
        with open(log, "a") as f:
            f.write(" ".join(args) + "\\n")
    if BROKEN:
        print("ImportError: this resolver is broken", file=sys.stderr)
        return 3
    if "--version" in args:
        print(VERSION)
        return 0
    vid = args[-1].rsplit("v=", 1)[-1]
    print(json.dumps({"title": "Stand-in " + vid, "url": "http://127.0.0.1:9/v/" + vid}))
    return 0
'''
DENO = '''import sys
def main():
    print("deno 2.3.0 (stable, release, x86_64-unknown-linux-gnu)")
    return 0
'''


def wheel(out, dist, version, module, source, script, extras=()):
    name = "%s-%s-py3-none-any.whl" % (dist.replace("-", "_"), version)
    info = "%s-%s.dist-info" % (dist.replace("-", "_"), version)
    files = {
        module + "/__init__.py": source,
        info + "/METADATA": "Metadata-Version: 2.1\nName: %s\nVersion: %s\n%s" % (
            dist, version, "".join("Provides-Extra: %s\n" % e for e in extras)),
        info + "/WHEEL": "Wheel-Version: 1.0\nGenerator: zembrin-test\nRoot-Is-Purelib: true\nTag: py3-none-any\n",
        info + "/entry_points.txt": "[console_scripts]\n%s = %s:main\n" % (script, module),
    }
    record = []
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for path, text in files.items():
            data = text.encode()
            z.writestr(path, data)
            digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
            record.append("%s,sha256=%s,%d" % (path, digest, len(data)))
        record.append(info + "/RECORD,,")
        z.writestr(info + "/RECORD", "\n".join(record) + "\n")
    with open(os.path.join(out, name), "wb") as f:
        f.write(buf.getvalue())
    return os.path.join(out, name)


def wheels(out, version, flags):
    os.makedirs(out, exist_ok=True)
    path = wheel(out, "yt-dlp", version, "yt_dlp", RESOLVER % (version, "--broken-resolver" in flags), "yt-dlp",
                 extras=("default",))
    if "--broken-wheel" in flags:
        with open(path, "r+b") as f:
            f.truncate(os.path.getsize(path) // 2)
    wheel(out, "deno", "2.3.0", "deno", DENO, "deno")


def serve(root, portfile, hold=None):
    class Index(http.server.BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def do_GET(self):
            parts = [p for p in self.path.split("/") if p]
            if len(parts) == 2 and parts[0] == "simple":
                want = parts[1].replace("_", "-").lower()
                links = "".join('<a href="/files/%s">%s</a>\n' % (n, n) for n in sorted(os.listdir(root))
                                if n.split("-")[0].replace("_", "-").lower() == want)
                body = ("<html><body>\n%s</body></html>\n" % links).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
            path = os.path.join(root, parts[-1]) if len(parts) == 2 and parts[0] == "files" else ""
            if not path or not os.path.isfile(path):
                self.send_error(404)
                return
            with open(path, "rb") as f:
                data = f.read()
            cut = parts[-1].startswith("yt_dlp")
            if cut and hold:
                open(hold + ".asked", "w").close()
                while not os.path.exists(hold):
                    time.sleep(0.1)
                cut = False
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2] if cut else data)
            if cut:
                self.close_connection = True

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Index)
    with open(portfile + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(portfile + ".tmp", portfile)
    server.serve_forever()


if __name__ == "__main__":
    if sys.argv[1] == "wheels":
        wheels(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        serve(sys.argv[2], sys.argv[3], sys.argv[5] if sys.argv[4:5] == ["--hold"] else None)
