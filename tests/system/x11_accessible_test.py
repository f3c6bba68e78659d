#!/usr/bin/python3
# What a screen reader gets from the real program through AT-SPI, on a
# virtual X display with a session bus and an accessibility bus of the
# test's own: the lists and the find field by name, each row's face,
# reading and category, and the rows again after another click.
#   x11_accessible_test.py NIKORIBA   (status 77: skipped)
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = sys.argv[1]
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
BUS = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><keep_umask/><listen>unix:path={path}</listen>
<auth>EXTERNAL</auth><servicedir>{services}</servicedir>
<policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
"""
SJIS = "cp932"


def missing():
    for tool in ("Xvfb", "xdotool", "dbus-daemon"):
        if not shutil.which(tool):
            return tool
    if not os.path.exists(LAUNCHER):
        return LAUNCHER
    probe = subprocess.run(["/usr/bin/python3", "-c", "import pyatspi"], capture_output=True)
    return "python3-pyatspi" if probe.returncode else None


def wait_for(check, seconds, step=0.1):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(step)
    return check()


class Session:
    """Xvfb, the buses and the program, in a folder of their own."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="nikoriba-a11y-")
        self.run = os.path.join(self.folder, "run")
        self.home = os.path.join(self.folder, "home")
        services = os.path.join(self.folder, "services")
        for path in (self.run, self.home, services):
            os.mkdir(path, 0o700)
        # Only the accessibility bus is started on demand.
        shutil.copy("/usr/share/dbus-1/services/org.a11y.Bus.service", services)
        with open(os.path.join(self.folder, "session.conf"), "w") as out:
            out.write(BUS.format(path=os.path.join(self.run, "bus"), services=services))
        self.children = []
        self.env = {}

    def spawn(self, args, env=None):
        full = {"PATH": "/usr/bin:/bin"}
        full.update(self.env)
        full.update(env or {})
        child = subprocess.Popen(["env", "-i"] + ["%s=%s" % item for item in full.items()] + list(args),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, start_new_session=True, cwd=self.home)
        self.children.append(child)
        return child

    def start(self):
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"], pass_fds=[write], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        self.children.append(xvfb)
        os.close(write)
        number = os.read(read, 16).decode().strip()
        os.close(read)
        if not number:
            return "Xvfb did not start"
        config = os.path.join(self.home, "config")
        self.env = {
            "HOME": self.home, "XDG_RUNTIME_DIR": self.run, "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": config, "XDG_STATE_HOME": os.path.join(self.home, "state"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.run, "bus"),
            "DISPLAY": ":" + number, "WAYLAND_DISPLAY": "", "QT_QPA_PLATFORM": "xcb",
        }
        self.spawn(["dbus-daemon", "--nofork", "--nopidfile",
                    "--config-file=" + os.path.join(self.folder, "session.conf")])
        if not wait_for(lambda: os.path.exists(os.path.join(self.run, "bus")), 10):
            return "the session bus did not start"
        # Two categories, their readings and faces, in Shift_JIS.
        os.mkdir(config, 0o700)
        bunrui = os.path.join(self.home, "k.bnr")
        kao = os.path.join(self.home, "k.txt")
        with open(bunrui, "wb") as out:
            out.write("[Sections]\r\nねこ科=\r\nその他=\r\n\r\n[ねこ科]\r\nねこ=\r\n\r\n"
                      "[その他]\r\nかお=\r\n".encode(SJIS))
        with open(kao, "wb") as out:
            out.write("ねこ\t(=^・^=)\tn\r\nかお\t(・ω・)\tn\r\nねこ\tﾆｬｰ\tn\r\n".encode(SJIS))
        with open(os.path.join(config, "Kirinoha.conf"), "wb") as out:
            out.write(("[Nikoriba]\r\nBunruiFile=%s\r\nKaoFile=%s\r\nFepKind=IME\r\n"
                       % (bunrui, kao)).encode())
        # The bridge of pyatspi, in this process, finds the buses by these.
        os.environ.update({key: self.env[key] for key in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY")})
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        return None

    def start_program(self):
        self.program = self.spawn([PROGRAM], {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})

    def end_program(self):
        self.children.remove(self.program)
        try:
            os.killpg(self.program.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.program.wait()

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=dict(self.env, PATH="/usr/bin:/bin"),
                              capture_output=True, text=True).stdout

    def stop(self):
        for child in reversed(self.children):
            if child.poll() is None:
                try:
                    os.killpg(child.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                child.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


SESSION = None


def setUpModule():
    global SESSION
    why = missing()
    if why:
        raise unittest.SkipTest("no " + why)
    SESSION = Session()
    why = SESSION.start()
    if why:
        SESSION.stop()
        raise RuntimeError(why)


def tearDownModule():
    if SESSION:
        SESSION.stop()


def nodes(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        yield from nodes(child, depth + 1)


class AccessibleTest(unittest.TestCase):
    def setUp(self):
        SESSION.start_program()
        self.assertTrue(wait_for(self.program, 20, 0.3), "the program is not on the accessibility bus")

    def tearDown(self):
        SESSION.end_program()

    def program(self):
        import pyatspi
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == SESSION.program.pid:
                    return app
            except Exception:
                continue
        return None

    def named(self, name):
        """The widget so named: not a row, nor a column's header of the same name."""
        import pyatspi
        rows = (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM,
                pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_TABLE_COLUMN_HEADER, pyatspi.ROLE_LABEL)
        for node in nodes(self.program()):
            try:
                if node.name == name and node.getRole() not in rows:
                    return node
            except Exception:
                continue
        return None

    def rows(self, name):
        """Each row of the list so named, as "name / description"."""
        import pyatspi
        found = self.named(name)
        if found is None:
            return None
        heard = []
        for node in nodes(found):
            if node.getRole() in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL,
                                  pyatspi.ROLE_TREE_ITEM) and node.name:
                heard.append("%s / %s" % (node.name, node.description))
        return heard

    def heard(self, name, rows, seconds=10):
        """The rows of the list so named, once they are these, or as they are after a while."""
        return wait_for(lambda: self.rows(name) == rows and rows, seconds, 0.2) or self.rows(name)

    def assertHeard(self, name, rows):
        self.assertEqual(self.heard(name, rows), rows)

    def window(self):
        found = SESSION.xdotool("search", "--sync", "--onlyvisible", "--name", "ニコリバ").split()
        geometry = {}
        for line in SESSION.xdotool("getwindowgeometry", "--shell", found[0]).splitlines():
            key, _, value = line.partition("=")
            geometry[key] = int(value) if value.isdigit() else value
        return geometry

    def test_lists_rows_and_field_are_heard_by_name(self):
        self.assertHeard("分類", ["ねこ科 / ", "その他 / "])
        self.assertHeard("読み", ["ねこ / ねこ科"])
        self.assertHeard("顔文字", ["(=^・^=) / ねこ · ねこ科", "ﾆｬｰ / ねこ · ねこ科"])

        # Another category: the rows a screen reader asks for anew say so.
        window = self.window()
        SESSION.xdotool("mousemove", "--sync", str(window["X"] + 30),
                        str(window["Y"] + window["HEIGHT"] - 231 + 12 + 6), "click", "1")
        self.assertHeard("読み", ["かお / その他"])
        self.assertHeard("顔文字", ["(・ω・) / かお · その他"])

        SESSION.xdotool("key", "ctrl+f")
        self.assertTrue(wait_for(lambda: self.named("検索"), 10), "no field named 検索")
        SESSION.xdotool("type", "ねこ")
        # Each result's cells: the face with what is said of it, its
        # reading, its category.
        self.assertHeard("検索結果", ["(=^・^=) / ねこ · ねこ科", "ねこ / ", "ねこ科 / ",
                                     "ﾆｬｰ / ねこ · ねこ科", "ねこ / ", "ねこ科 / "])

    def centre(self, node):
        import pyatspi
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x + box.width // 2, box.y + box.height // 2

    def test_a_face_dropped_on_the_find_field_does_nothing(self):
        import pyatspi
        SESSION.xdotool("key", "ctrl+f")
        field = wait_for(lambda: self.named("検索"), 10)
        self.assertTrue(field, "no field named 検索")
        faces = wait_for(lambda: self.named("顔文字"), 10)
        face = [node for node in nodes(faces) if node.getRole() == pyatspi.ROLE_LIST_ITEM][0]
        self.assertEqual(face.name, "(=^・^=)")
        (x, y), (to_x, to_y) = self.centre(face), self.centre(field)
        SESSION.xdotool("mousemove", "--sync", str(x), str(y), "mousedown", "1")
        for step in range(1, 13):
            SESSION.xdotool("mousemove", "--sync", str(x + (to_x - x) * step // 12),
                            str(y + (to_y - y) * step // 12))
            time.sleep(0.03)
        SESSION.xdotool("mousemove", "--sync", str(to_x + 1), str(to_y))
        time.sleep(0.2)
        SESSION.xdotool("mouseup", "1")
        time.sleep(1)
        self.assertEqual(field.queryText().getText(0, -1), "")


if __name__ == "__main__":
    result = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2).result
    if result.skipped and not result.testsRun - len(result.skipped):
        sys.exit(77)
    sys.exit(0 if result.wasSuccessful() else 1)
