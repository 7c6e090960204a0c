#!/usr/bin/python3
"""Reads the running program through AT-SPI, as a screen reader does, and drives it the same
way (actions and editable text; one right click through the X server, for a menu that only the
mouse opens).

accessibility_test.py ZEMBRIN ZEMBRIN_SERVICE
Run inside a session bus of its own (dbus-run-session); it starts an X display of its own.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "service", "common"))
from handshake import read_port  # noqa: E402

import pyatspi
from gi.repository import GLib

VIDEO_ID = "a11yClip001"
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)
    return ok


def wait_for(predicate, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            value = predicate()
            if value:
                return value
        except Exception:  # the tree changes under us while windows come and go
            pass
        time.sleep(0.2)
    return None


def walk(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, role, name=None):
    for acc in walk(root):
        if acc.getRoleName() == role and (name is None or acc.name == name):
            return acc
    return None


def action(acc, name):
    act = acc.queryAction()
    for i in range(act.nActions):
        if act.getName(i).lower() == name:
            return lambda: act.doAction(i)
    return None


def main(program, service_program):
    work = tempfile.mkdtemp()
    procs = []
    try:
        # Xvfb writes the display number it chose once it accepts clients.
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        procs.append(xvfb)
        display = ":" + xvfb.stdout.readline().strip()
        catalog = os.path.join(work, "catalog")
        os.mkdir(catalog)
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc=size=160x120:rate=15", "-t", "3", "-pix_fmt", "yuv420p",
                        os.path.join(catalog, VIDEO_ID + ".mp4")], check=True)
        with open(os.path.join(catalog, VIDEO_ID + ".title"), "w", encoding="utf-8") as f:
            f.write("読み上げ試験\n")
        # Japanese captions made by people: shown at the first start, and named in the description.
        with open(os.path.join(catalog, VIDEO_ID + ".ja.vtt"), "w", encoding="utf-8") as f:
            f.write("WEBVTT\n\n00:00:00.000 --> 00:01:00.000\n読み上げの字幕\n")
        service = subprocess.Popen([service_program, "--port", "0", "--catalog", catalog],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        procs.append(service)
        port = read_port(service.stdout)
        if not check(port is not None, "the local video service printed its port"):
            return
        origin = f"http://127.0.0.1:{port}"

        shutil.copy(program, os.path.join(work, "zembrin"))
        env = dict(os.environ, DISPLAY=display, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   ZEMBRIN_FEED_ORIGIN=origin, ZEMBRIN_PLAYER_ORIGIN=origin, ZEMBRIN_NO_AUDIO="1")
        app_proc = subprocess.Popen([os.path.join(work, "zembrin")], env=env, cwd=work)
        procs.append(app_proc)

        def the_app():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                if a is not None and a.get_process_id() == app_proc.pid and a.childCount >= 2:
                    return a
            return None

        app = wait_for(the_app)
        if not check(app is not None, "the program is on the accessibility bus with its windows"):
            return
        main_window = find(app, "frame", "Zembrin")
        player = find(app, "frame", "Player")
        check(main_window is not None, "main window: a frame named Zembrin")
        check(player is not None, "Player: a frame named Player")
        if main_window is None or player is None:
            return

        box = find(main_window, "text")
        check(box is not None and box.name == "VideoID", "VideoID box: a text named VideoID")
        label = find(main_window, "label", "VideoID")
        labelled_by = [r.getTarget(0) for r in box.getRelationSet()
                       if r.getRelationType() == pyatspi.RELATION_LABELLED_BY] if box else []
        check(label is not None and label in labelled_by, "the VideoID label labels the box")
        for name in ("Load", "再生履歴"):
            button = find(main_window, "push button", name)
            check(button is not None and action(button, "press") is not None,
                  "button %s: a push button that can be pressed" % name)
        check(find(main_window, "link", "Powered By Kestwick") is not None, "maker's link: a link")

        # The VideoID box's right-click menu is Qt's own, in Qt's Japanese. A popup is no child
        # of the application: a screen reader meets it by the event that it appeared.
        appeared = []
        listener = lambda event: appeared.append(event.source)
        events = ("window:create", "object:state-changed:showing")
        pyatspi.Registry.registerEventListener(listener, *events)
        x, y, width, height = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        on_display = dict(os.environ, DISPLAY=display)
        subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "3"],
                       env=on_display, check=True)

        def popup_menu():
            while GLib.MainContext.default().iteration(False):
                pass
            return next((a for a in appeared if a is not None and a.getRoleName() == "popup menu"), None)

        menu = wait_for(popup_menu, 20)
        pyatspi.Registry.deregisterEventListener(listener, *events)
        items = [c.name for c in walk(menu) if c.getRoleName() == "menu item"] if menu else []
        # Japanese but for the access key in brackets and the key after the tab.
        words = [re.sub(r"\(.\)|\t.*$", "", name) for name in items]
        check(any(w.startswith("コピー") for w in words) and all(w and not re.search("[A-Za-z]", w) for w in words),
              "the VideoID box's menu in Japanese: %s" % items)
        subprocess.run(["xdotool", "key", "Escape"], env=on_display, check=True)
        movie = find(player, "animation", "動画")
        check(movie is not None and movie.description == "動画なし", "the video, before a Load: 動画なし")

        # The history window, opened with its button.
        action(find(main_window, "push button", "再生履歴"), "press")()
        history = wait_for(lambda: find(app, "frame", "再生履歴"))
        check(history is not None, "history window: a frame named 再生履歴")
        # Qt speaks a list view as a tree; its header cells come first among its children and
        # its table interface gives the rows.
        table = find(history, "tree", "再生履歴") if history else None
        if check(table is not None, "history list: named 再生履歴"):
            headers = [c.name for c in walk(table) if c.getRoleName() == "table column header"]
            check(headers == ["VideoID", "Video Title", "保存"], "history list's column headers: %s" % headers)
            check(table.queryTable().nColumns == 3, "history list: three columns")
        for name in ("再生", "削除", "保存"):
            check(history is not None and find(history, "push button", name) is not None,
                  "history button %s: a push button" % name)

        # A Load, typed and pressed the way a screen reader user does it.
        box.queryEditableText().setTextContents(VIDEO_ID)
        action(find(main_window, "push button", "Load"), "press")()
        playing = wait_for(lambda: movie.description == "再生中、字幕: 日本語" and
                           movie.getState().contains(pyatspi.STATE_ANIMATED))
        check(bool(playing), "the video, after the Load: 再生中、字幕: 日本語 (now %r)" % movie.description)
        # The Player's own right-click menu, 画質 among it: named in Japanese; a video of the
        # catalog offers 自動 alone.
        appeared.clear()
        pyatspi.Registry.registerEventListener(listener, *events)
        x, y, width, height = movie.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 3), "click", "3"],
                       env=on_display, check=True)
        menu = wait_for(popup_menu, 20)
        pyatspi.Registry.deregisterEventListener(listener, *events)
        items = [c.name for c in walk(menu) if c.getRoleName() in ("menu item", "menu")] if menu else []
        check("画質" in items and items[items.index("画質"):] == ["画質", "自動"] and "再生速度" in items and
              all(n and not re.search("[A-Za-z]", n) for n in items),
              "the Player's menu in Japanese, 画質 in it: %s" % items)
        subprocess.run(["xdotool", "key", "Escape"], env=on_display, check=True)
        if table is not None:
            rows = wait_for(lambda: table.queryTable().nRows == 1)
            cell = table.queryTable().getAccessibleAt(0, 0) if rows else None
            check(cell is not None and cell.name == VIDEO_ID, "the history list's first row names the video")
        # Words in the box: Load opens the search window, every control and row named.
        box.queryEditableText().setTextContents("読み上げ")
        action(find(main_window, "push button", "Load"), "press")()
        search = wait_for(lambda: find(app, "dialog", "検索"))
        if check(search is not None, "search window: a dialog named 検索"):
            words = find(search, "text")
            check(words is not None and words.name == "キーワード", "search words: a text named キーワード")
            for name in ("検索", "再生", "閉じる"):
                check(find(search, "push button", name) is not None, "search button %s: a push button" % name)
            found = find(search, "tree", "検索結果")
            if check(found is not None, "search results: a list named 検索結果"):
                headers = [c.name for c in walk(found) if c.getRoleName() == "table column header"]
                check(headers == ["タイトル", "チャンネル", "長さ"], "search results' column headers: %s" % headers)
                rows = wait_for(lambda: found.queryTable().nRows == 1)
                cell = found.queryTable().getAccessibleAt(0, 0) if rows else None
                check(cell is not None and cell.name == "読み上げ試験", "the result's row names the title")
            check(wait_for(lambda: find(search, "label", "1件見つかりました。")) is not None,
                  "the search's outcome: a label that says it")
        # SIGTERM closes the program the normal way; it ends cleanly.
        app_proc.send_signal(signal.SIGTERM)
        try:
            code = app_proc.wait(30)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "the program ends cleanly on SIGTERM (exit status %s)" % code)
    finally:
        for p in reversed(procs):
            if p.poll() is not None:
                continue
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(15)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
    print("%d failed" % len(failures))
    sys.exit(1 if failures else 0)
