# The warm resolver: yt-dlp loaded once, answering resolves over a pipe, one JSON line each way.
# Run by the resolver's own interpreter as `python -c SOURCE RESOLVER`, so it imports the yt_dlp
# that the resolver script itself would import.
#   first line out:  {"ready": true} or {"ready": false, "error": "..."}
#   each line in:    {"argv": [the resolver's arguments, its path left out]}
#   each line out:   {"code": exit code, "out": standard output, "err": standard error}
#   with "stream": true in the request, each whole line yt-dlp writes to its standard output
#   comes on its own as it is written, {"line": "..."}, before the answer, whose "out" holds
#   only what followed the last newline.
import io
import json
import os
import sys
import traceback


def reply(channel, answer):
    channel.write(json.dumps(answer, ensure_ascii=True) + "\n")
    channel.flush()


def clean(text):
    # Lone surrogates cannot travel as JSON.
    return text.encode("utf-8", "replace").decode("utf-8")


class Lines(io.TextIOBase):
    """Standard output handed on a line at a time as written: yt-dlp writes each -j line
    through write_string (one write, then a flush), to the stdout it took when YoutubeDL
    was made."""

    def __init__(self, channel):
        super().__init__()
        self.channel, self.pending = channel, ""

    def writable(self):
        return True

    def write(self, text):
        self.pending += text
        *whole, self.pending = self.pending.split("\n")
        for line in whole:
            reply(self.channel, {"line": clean(line)})
        return len(text)

    def getvalue(self):
        return self.pending


def resolve(yt_dlp, argv):
    # What the command line does with these arguments: the same option parser, the same YoutubeDL.
    _parser, _opts, urls, ydl_opts = yt_dlp.parse_options(argv)
    with yt_dlp.YoutubeDL(ydl_opts) as ydl:
        return ydl.download(urls)


def prepare():
    # The first resolve would otherwise compile every extractor's URL pattern (about 0.4 s).
    try:
        from yt_dlp.extractor import gen_extractor_classes
        for extractor in gen_extractor_classes():
            extractor.suitable("https://127.0.0.1/watch?v=x")
    except Exception:  # an older or smaller yt_dlp: the first resolve pays it instead
        pass


def main():
    answers = os.fdopen(os.dup(1), "w", encoding="ascii")
    os.dup2(2, 1)  # a stray print must not land among the answers
    resolver = os.path.realpath(sys.argv[1])
    sys.path[0:1] = [os.path.dirname(resolver)]  # the script's own folder first, as when it runs
    try:
        import yt_dlp
        if not hasattr(yt_dlp, "parse_options") or not hasattr(yt_dlp, "YoutubeDL"):
            raise ImportError("yt_dlp has no parse_options or YoutubeDL")
    except BaseException as e:  # noqa: B036 - anything here means: run it once per resolve
        reply(answers, {"ready": False, "error": clean("%s: %s" % (type(e).__name__, e))})
        return 1
    prepare()
    reply(answers, {"ready": True})
    for line in sys.stdin:
        request = json.loads(line)
        argv = request["argv"]
        out, err = Lines(answers) if request.get("stream") else io.StringIO(), io.StringIO()
        sys.stdout, sys.stderr = out, err
        try:
            code = resolve(yt_dlp, argv)
        except SystemExit as e:
            code = e.code if isinstance(e.code, int) else 0 if e.code is None else 1
            if not isinstance(e.code, (int, type(None))):
                err.write("%s\n" % e.code)
        except Exception as e:
            if type(e).__name__ != "DownloadError":  # yt-dlp has printed its ERROR line already
                traceback.print_exc(file=err)
            code = 1
        finally:
            sys.stdout, sys.stderr = sys.__stdout__, sys.__stderr__
        reply(answers, {"code": int(code or 0), "out": clean(out.getvalue()), "err": clean(err.getvalue())})
    return 0


sys.exit(main())
