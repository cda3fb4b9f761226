#!/usr/bin/python3
"""The window as a screen reader meets it, through AT-SPI.

Usage: atspi_smoke.py VELMORA_DOWNLOADER VELMORA_SITE
Run with a session bus of its own, for example
    dbus-run-session -- /usr/bin/python3 atspi_smoke.py PROGRAM SITE
It starts a virtual screen of its own, on a display nobody else answers on.

Starts the fake site and the window, walks the window's accessible tree (printing the
name and role of every object), checks the names, roles and relations a screen reader
reads, presses 初始化 through the Action interface and sees the site asked for the reader
page and the status notification shown with its new text.
"""
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

TITLE = "Velmora杂志下载器 v 1.0"
READY = "已获取下载参数，可以点击下载"
failures = []
# The per-interface getters are deprecated in favour of calls on the object itself,
# which Debian 12's bindings do not all have yet.
warnings.simplefilter("ignore", DeprecationWarning)


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED:", message)


def wait_for(condition, what, seconds=60):
    """Returns condition()'s first true value; fails when it takes longer than `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    sys.exit("atspi_smoke: %s did not happen within %d s" % (what, seconds))


def start_screen():
    """Starts Xvfb on a free display; returns the process and sets DISPLAY.

    Programs reach a display through its abstract socket first, and that name is shared
    with every process on the machine's network, even with those whose /tmp (and so X's
    lock files) is another: a display counts as free only when nobody answers there.
    """
    for _ in range(20):
        display = str(random.randrange(100, 30000))
        if os.path.exists("/tmp/.X%s-lock" % display) or answers("\0/tmp/.X11-unix/X" + display):
            continue
        read_end, write_end = os.pipe()
        said = tempfile.TemporaryFile(mode="w+")
        screen = subprocess.Popen(["Xvfb", ":" + display, "-displayfd", str(write_end),
                                   "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                  pass_fds=(write_end,), stderr=said)
        os.close(write_end)
        # Xvfb writes the display number once it accepts connections, or ends.
        with os.fdopen(read_end) as ready:
            started = ready.readline().strip() == display
        if started and screen.poll() is None:
            os.environ["DISPLAY"] = ":" + display
            return screen
        screen.kill()
        screen.wait()
        said.seek(0)
        print("atspi_smoke: Xvfb on :%s did not start: %s" % (display, said.read()[-300:]))
    sys.exit("atspi_smoke: Xvfb did not start")


def answers(address):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        try:
            probe.connect(address)
            return True
        except OSError:
            return False


def walk(node, depth=0, out=None):
    out = [] if out is None else out
    out.append((depth, node))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, out)
    return out


def main():
    program, site_program = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="velmora-atspi-")
    site = window = None
    screen = start_screen()
    try:
        # The fake site on a free port, every request logged.
        site = subprocess.Popen([site_program, "--port", "0", "--log"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        port = site.stdout.readline().split()[1]
        requests = []
        threading.Thread(target=lambda: requests.extend(site.stderr), daemon=True).start()

        # The program writes next to itself: a copy in the temporary folder.
        copy = os.path.join(work, "velmora-downloader")
        shutil.copy(program, copy)
        # A locale that names no language: the window speaks Chinese, its accessible
        # names included, whatever the locale of the shell running the tests.
        env = {k: v for k, v in os.environ.items()
               if k not in ("LC_ALL", "LC_MESSAGES", "LANGUAGE")}
        env.update(VELMORA_MAIN_HOST="127.0.0.1:" + port,
                   VELMORA_PICTURE_HOST="127.0.0.1:" + port, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", no_proxy="*", NO_PROXY="*",
                   LANG="C.UTF-8")
        window = subprocess.Popen([copy], env=env, cwd=work)

        desktop = Atspi.get_desktop(0)

        def application():
            if window.poll() is not None:
                sys.exit("atspi_smoke: the program ended (status %s)" % window.returncode)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_process_id() == window.pid \
                        and app.get_child_count() > 0:
                    return app
            return None

        app = wait_for(application, "the window on the accessibility bus")
        objects = walk(app)
        named = {}
        print("AT-SPI tree of the window (role: name):")
        for depth, node in objects:
            role, name = node.get_role_name(), node.get_name()
            print("  " * depth + "%s: %s" % (role, name))
            named.setdefault((role, name), node)

        frames = [n for _, n in objects if n.get_role() == Atspi.Role.FRAME]
        check([f.get_name() for f in frames] == [TITLE],
              "one frame, named by the title: %s" % [f.get_name() for f in frames])
        panels = [n for _, n in objects if n.get_role() == Atspi.Role.PANEL]
        check(len(panels) == 1, "Panel1 is a panel")
        for role, name in [("text", "book阅读地址:"), ("text", "起始页:"), ("text", "总页数:"),
                           ("text", "线程数:"), ("push button", "初始化"),
                           ("push button", "下载"), ("push button", "组图"),
                           ("check box", "使用IE代理"), ("notification", "请获取下载参数"),
                           ("progress bar", "进度"), ("status bar", "状态栏"),
                           ("label", "正在进行"), ("label", "已完成")]:
            check((role, name) in named, "%s named %s" % (role, name))
        for caption in ["book阅读地址:", "起始页:", "总页数:", "线程数:"]:
            box = named.get(("text", caption))
            if box is None:
                continue
            labelled_by = [r.get_target(0).get_name() for r in box.get_relation_set()
                           if r.get_relation_type() == Atspi.RelationType.LABELLED_BY]
            check(labelled_by == [caption], "%s labelled by its caption: %s"
                  % (caption, labelled_by))
        bar = named.get(("progress bar", "进度"))
        if bar is not None:
            value = bar.get_value_iface()
            check(value is not None and value.get_minimum_value() == 0
                  and value.get_maximum_value() >= value.get_current_value() >= 0,
                  "the bar reports value and range")

        # Press 初始化: the status notification shows again (the event screen readers
        # speak) and reads the new text.
        label = named[("notification", "请获取下载参数")]
        shown = []

        def on_showing(event):
            if event.source.get_role() == Atspi.Role.NOTIFICATION and event.detail1:
                shown.append(event.type)

        listener = Atspi.EventListener.new(on_showing)
        listener.register("object:state-changed:showing")
        button = named[("push button", "初始化")]
        action = button.get_action_iface()
        names = [action.get_action_name(i) for i in range(action.get_n_actions())]
        action.do_action(names.index("press") if "press" in names else 0)

        context = GLib.MainContext.default()

        def announced():
            while context.pending():
                context.iteration(False)
            label.clear_cache()
            return shown and label.get_name() == READY

        wait_for(announced, "the notification showing %s" % READY)
        wait_for(lambda: any("/magazine/reader_547882.html" in line for line in requests),
                 "the site's reader-page request")
        print("site requests:", "".join(requests).strip().replace("\n", "; "))

        # Qt 6.4's bridge crashes on Properties.GetAll; the program turns the call away.
        address = subprocess.run(
            ["gdbus", "call", "--session", "-d", "org.a11y.Bus", "-o", "/org/a11y/bus",
             "-m", "org.a11y.Bus.GetAddress"], capture_output=True, text=True,
            check=True).stdout.strip()[2:-3]
        # The registry lists the bus name of every application; ours is the only one.
        children = subprocess.run(
            ["gdbus", "call", "-a", address, "-d", "org.a11y.atspi.Registry", "-o",
             "/org/a11y/atspi/accessible/root", "-m", "org.a11y.atspi.Accessible.GetChildren"],
            capture_output=True, text=True, check=True).stdout
        answers = []
        for name in re.findall(r"':(\d+\.\d+)'", children):
            answers.append(subprocess.run(
                ["gdbus", "call", "--timeout", "30", "-a", address, "-d", ":" + name, "-o",
                 "/org/a11y/atspi/accessible/root", "-m",
                 "org.freedesktop.DBus.Properties.GetAll", "org.a11y.atspi.Accessible"],
                capture_output=True, text=True).stderr)
        check(any("NotSupported" in a for a in answers),
              "GetAll is answered with an error: %s" % answers)
        check(window.poll() is None, "the window is still there after GetAll")
        check(app.get_child_at_index(0).get_name() == TITLE,
              "the tree still reads after GetAll")
    finally:
        for process in (window, site, screen):
            if process is not None:
                process.terminate()
                process.wait()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit("atspi_smoke: %d check(s) failed" % len(failures))
    print("atspi_smoke: all checks passed")


if __name__ == "__main__":
    main()
