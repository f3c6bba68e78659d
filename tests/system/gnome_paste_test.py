#!/usr/bin/python3
# Paste after copy and summons on a real GNOME: gnome-shell nested in Xvfb
# (a headless shell gives clients no keyboard), the real xdg-desktop-portal
# and its GNOME backend on private buses, as a user of the test's own when
# run as root. The test types through mutter's own remote desktop interface
# and answers the portal's dialog through AT-SPI.
#   gnome_paste_test.py NIKORIBA QT_FIELD   (status 77: skipped)
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM, QT_FIELD = sys.argv[1], sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))
USER = "nikoriba-gnome-test"
FACE = "(・ソ・)"
CANCELLED = "貼り付けを取り消しました。顔文字はクリップボードにあります。"
TOOLS = ["Xvfb", "gnome-shell", "dbus-daemon", "foot"]
LIBEXEC = ["/usr/libexec/xdg-desktop-portal", "/usr/libexec/xdg-desktop-portal-gnome",
           "/usr/libexec/at-spi-bus-launcher"]
SERVICES = ["org.freedesktop.portal.Desktop", "org.freedesktop.impl.portal.desktop.gnome",
            "org.freedesktop.impl.portal.PermissionStore", "ca.desrt.dconf", "org.a11y.Bus"]
BUS = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>{kind}</type><keep_umask/><listen>unix:path={path}</listen>
<auth>EXTERNAL</auth>{services}<policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
"""

# Run as the session's user: the steps that talk to the shell.
HELPER = os.path.join(HERE, "gnome_session_helper.py")


def missing():
    for tool in TOOLS:
        if not shutil.which(tool):
            return tool
    for path in LIBEXEC + [HELPER]:
        if not os.path.exists(path):
            return path
    probe = subprocess.run(["/usr/bin/python3", "-c", "import pyatspi, gi"], capture_output=True)
    return "python3-pyatspi" if probe.returncode else None


def wait_for(check, seconds, step=0.05):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(step)
    return check()


class Session:
    """The shell, its buses and Xvfb, in a folder of their own."""

    def __init__(self):
        self.root = os.geteuid() == 0
        if self.root:
            try:
                pwd.getpwnam(USER)
            except KeyError:
                subprocess.run(["useradd", "-M", "-d", "/nonexistent", "-s", "/usr/sbin/nologin", USER],
                               check=True)
        self.folder = tempfile.mkdtemp(prefix="nikoriba-gnome-")
        os.chmod(self.folder, 0o755)
        self.run = os.path.join(self.folder, "run")
        self.home = os.path.join(self.folder, "home")
        services = os.path.join(self.folder, "services")
        for path in (self.run, self.home, services):
            os.mkdir(path, 0o700)
        os.chmod(services, 0o755)
        for name in SERVICES:
            shutil.copy("/usr/share/dbus-1/services/%s.service" % name, services)
        # The session's user may not reach the build tree (a checkout in a
        # private home): what it runs is copied where it can, and so is the
        # sanitizers' list of suppressions.
        bin_folder = os.path.join(self.folder, "bin")
        os.mkdir(bin_folder, 0o755)

        def runnable(path):
            copy = os.path.join(bin_folder, os.path.basename(path))
            shutil.copy(path, copy)
            os.chmod(copy, 0o755)
            return copy

        self.program = runnable(PROGRAM)
        self.field = runnable(QT_FIELD)
        self.helper_script = runnable(HELPER)
        self.gtk_field = runnable(os.path.join(HERE, "gtk_paste_field.py"))
        self.sanitizers = {}
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if name not in os.environ:
                continue
            options = []
            for option in os.environ[name].split(":"):
                key, _, value = option.partition("=")
                if key == "suppressions" and os.path.exists(value):
                    value = runnable(value)
                options.append(key + "=" + value if _ else key)
            self.sanitizers[name] = ":".join(options)
        for kind, services_line in (("session", "<servicedir>%s</servicedir>" % services), ("system", "")):
            with open(os.path.join(self.folder, kind + ".conf"), "w") as out:
                out.write(BUS.format(kind=kind, path=os.path.join(self.run, kind + "-bus"),
                                     services=services_line))
        if self.root:
            uid = pwd.getpwnam(USER).pw_uid
            for base, dirs, files in os.walk(self.folder):
                for name in [base] + [os.path.join(base, f) for f in dirs + files]:
                    os.chown(name, uid, -1)
        self.children = []
        self.env = {}

    def spawn(self, args, env=None, log=None):
        # The sanitizers' settings reach the program as the suite gives them.
        full = dict(self.sanitizers)
        full.update(self.env)
        full.update(env or {})
        command = ["env", "-i"] + ["%s=%s" % item for item in full.items()] + list(args)
        if self.root:
            command = ["setpriv", "--reuid=" + USER, "--regid=" + USER, "--clear-groups",
                       "--reset-env"] + command
        out = open(log, "ab") if log else subprocess.DEVNULL
        # In the session's home: the user may not enter the build tree, and
        # foot will not start in a folder it cannot enter.
        child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                 start_new_session=True, cwd=self.home)
        if log:
            out.close()
        self.children.append(child)
        return child

    def helper(self, *args, seconds=30):
        child = self.spawn(["/usr/bin/python3", self.helper_script] + list(args),
                           log=os.path.join(self.folder, "helper.log"))
        try:
            return child.wait(seconds)
        except subprocess.TimeoutExpired:
            self.end(child)
            return None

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
        # The X display of Xvfb must let the session's user in.
        subprocess.run(["env", "DISPLAY=:" + number, "xhost", "+si:localuser:" + USER],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env = {
            "HOME": self.home, "XDG_RUNTIME_DIR": self.run, "PATH": "/usr/bin:/bin",
            "LANG": "C.UTF-8", "XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland",
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.run, "session-bus"),
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + os.path.join(self.run, "system-bus"),
            "WAYLAND_DISPLAY": "wayland-test", "DISPLAY": ":" + number,
            "GSETTINGS_BACKEND": "memory", "NO_AT_BRIDGE": "0",
        }
        log = os.path.join(self.folder, "shell.log")
        for kind in ("system", "session"):
            self.spawn(["dbus-daemon", "--nofork", "--nopidfile",
                        "--config-file=" + os.path.join(self.folder, kind + ".conf")], log=log)
        if not wait_for(lambda: os.path.exists(os.path.join(self.run, "session-bus"))
                        and os.path.exists(os.path.join(self.run, "system-bus")), 10):
            return "the buses did not start"
        self.spawn(["gnome-shell", "--wayland", "--nested", "--no-x11", "--wayland-display=wayland-test"],
                   log=log)
        if not wait_for(lambda: os.path.exists(os.path.join(self.run, "wayland-test")), 30):
            return "gnome-shell did not start"
        def started():
            with open(log, errors="replace") as file:
                return "GNOME Shell started" in file.read()
        if not wait_for(started, 60, 0.2):
            return "gnome-shell did not finish starting"
        # The shell starts in its overview: Escape leaves it.
        if not wait_for(lambda: self.helper("ready") == 0, 30, 0.5):
            return "gnome-shell did not take keys"
        return None

    def end(self, child):
        if child.poll() is None:
            try:
                os.killpg(child.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            child.wait()

    def stop(self):
        for child in reversed(self.children):
            self.end(child)
        if not os.environ.get("KEEP"):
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
        log = os.path.join(SESSION.folder, "shell.log")
        tail = ""
        if os.path.exists(log):
            with open(log, errors="replace") as file:
                tail = file.read()[-3000:]
        SESSION.stop()
        raise RuntimeError(why + "\n" + tail)


def tearDownModule():
    if SESSION:
        SESSION.stop()


class GnomePasteTest(unittest.TestCase):
    def setUp(self):
        self.case = tempfile.mkdtemp(dir=SESSION.home)
        os.chmod(self.case, 0o755)
        config = os.path.join(SESSION.home, "config")
        shutil.rmtree(config, ignore_errors=True)
        os.mkdir(config, 0o700)
        with open(os.path.join(SESSION.home, "k.bnr"), "wb") as out:
            out.write(b"[Sections]\r\nA=\r\n\r\n[A]\r\nkao=\r\n")
        with open(os.path.join(SESSION.home, "k.txt"), "wb") as out:
            out.write(b"kao\t(\x81\x45\x83\x5c\x81\x45)\tn\r\n")
        with open(os.path.join(config, "Kirinoha.conf"), "wb") as out:
            out.write(("[Nikoriba]\r\nBunruiFile=%s/k.bnr\r\nKaoFile=%s/k.txt\r\nPasteAfterCopy=1\r\n"
                       % (SESSION.home, SESSION.home)).encode())
        if SESSION.root:
            uid = pwd.getpwnam(USER).pw_uid
            for path in (self.case, config, os.path.join(config, "Kirinoha.conf"),
                         os.path.join(SESSION.home, "k.bnr"), os.path.join(SESSION.home, "k.txt")):
                os.chown(path, uid, -1)
        self.received = os.path.join(self.case, "received")
        self.mine = []
        self.log = os.path.join(SESSION.folder, "program.log")

    def tearDown(self):
        for child in self.mine:
            SESSION.end(child)

    def program(self, wait=True):
        env = {"QT_QPA_PLATFORM": "wayland", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
               "QT_LOGGING_RULES": "nikoriba.paste.debug=true"}
        child = SESSION.spawn([SESSION.program], env, log=self.log)
        if wait:
            self.mine.append(child)
            self.assertEqual(SESSION.helper("wait-window", "nikoriba", "frame", "ニコリバ"), 0,
                             "the program's window did not come up")
        return child

    def target(self, args, name):
        self.mine.append(SESSION.spawn(args, {"QT_QPA_PLATFORM": "wayland"}, log=self.log))
        time.sleep(0.5)

    def text(self):
        try:
            with open(self.received, "rb") as file:
                return file.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def copy_and_paste(self, answer=None):
        """Ctrl+F, the reading, Enter: the find bar copies its face. The
        milliseconds from the Enter to the face in the target."""
        before = self.text()
        started = time.monotonic()
        self.assertEqual(SESSION.helper("copy"), 0, "the keys were not typed")
        if answer:
            self.assertEqual(SESSION.helper("answer", answer), 0, "no dialog to answer")
        got = wait_for(lambda: self.text() != before and self.text(), 5)
        return got, int((time.monotonic() - started) * 1000)

    def second_start(self):
        second = self.program(wait=False)
        self.assertEqual(second.wait(15), 0)
        self.assertEqual(SESSION.helper("wait-window", "nikoriba", "frame", "ニコリバ"), 0,
                         "the summons did not give the window the focus")

    def test_qt_field_then_summon_then_again(self):
        self.target([SESSION.field, "field", self.received], "field")
        self.program()
        got, ms = self.copy_and_paste("share")
        self.assertEqual(got, FACE)
        print("qt field, first paste (with the dialog): %d ms" % ms, file=sys.stderr)
        # The target has the focus now; a start without a token brings the
        # window back, and the keys go to it, not to the field.
        self.second_start()
        got, ms = self.copy_and_paste()
        self.assertEqual(got, FACE + FACE)
        print("qt field, after a summons: %d ms" % ms, file=sys.stderr)

    def test_gtk3_field(self):
        self.target(["/usr/bin/python3", SESSION.gtk_field, self.received],
                    "gtk-field")
        self.program()
        got, ms = self.copy_and_paste("share")
        self.assertEqual(got, FACE)
        print("gtk 3 field: %d ms" % ms, file=sys.stderr)

    def test_terminal(self):
        # foot in raw mode hands the pasted bytes on as they come: the face's
        # own bytes are the whole of what it reads.
        script = "stty raw -echo; head -c %d > %s" % (len(FACE.encode()), self.received)
        self.target(["foot", "--app-id=foot-target", "sh", "-c", script], "foot")
        self.program()
        got, ms = self.copy_and_paste("share")
        self.assertEqual(got, FACE)
        print("foot: %d ms" % ms, file=sys.stderr)

    def test_first_paste_after_the_dialog_ten_times(self):
        self.target([SESSION.field, "field", self.received], "field")
        times = []
        for run in range(10):
            program = self.program()
            got, ms = self.copy_and_paste("share")
            self.assertEqual(got, FACE * (run + 1), "run %d lost its paste" % run)
            times.append(ms)
            SESSION.end(program)
        print("first pastes after the dialog: %s ms" % times, file=sys.stderr)

    def test_cancel_brings_the_window_back_with_the_message(self):
        self.target([SESSION.field, "field", self.received], "field")
        self.program()
        self.assertEqual(SESSION.helper("copy"), 0)
        self.assertEqual(SESSION.helper("answer", "cancel"), 0)
        self.assertEqual(SESSION.helper("wait-text", "nikoriba", CANCELLED), 0,
                         "no message in sight")
        self.assertEqual(self.text(), "")


if __name__ == "__main__":
    result = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2).result
    if result.skipped and not result.testsRun - len(result.skipped):
        sys.exit(77)
    sys.exit(0 if result.wasSuccessful() else 1)
