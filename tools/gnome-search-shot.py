#!/usr/bin/python3
# The picture in docs/gnome-search.png: GNOME Shell 43 nested in Xvfb (as the
# GNOME paste test runs it), the search provider installed in a data folder of
# its own, the overview opened with Super and ねこ typed.
#   tools/gnome-search-shot.py build/app/nikoriba . OUT.png
# ROUNDS=2 types it twice (the second with the program running); the keys'
# times are printed; the bus's (dbus-monitor --profile) go to OUT.bus.log.
import os, pwd, shutil, subprocess, sys, time
PROGRAM, SOURCE, OUT = sys.argv[1:4]
sys.path.insert(0, os.path.join(SOURCE, "tests/system"))
sys.argv = [sys.argv[0], PROGRAM, PROGRAM]
import gnome_paste_test as g

KEYS = r'''
import sys, time
from gi.repository import Gio, GLib
MUTTER = "org.gnome.Mutter.RemoteDesktop"
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
def call(path, interface, method, args=None, reply=None):
    return bus.call_sync(MUTTER, path, interface, method, args,
                         GLib.VariantType(reply) if reply else None, 0, 5000, None)
session = call("/org/gnome/Mutter/RemoteDesktop", MUTTER, "CreateSession", None, "(o)").unpack()[0]
call(session, MUTTER + ".Session", "Start")
def key(sym):
    call(session, MUTTER + ".Session", "NotifyKeyboardKeysym", GLib.Variant("(ub)", (sym, True)))
    call(session, MUTTER + ".Session", "NotifyKeyboardKeysym", GLib.Variant("(ub)", (sym, False)))
for arg in sys.argv[1:]:
    if arg.startswith("sleep"):
        time.sleep(float(arg[5:]))
        continue
    key(int(arg, 16))
    print("key %s %.6f" % (arg, time.time()), flush=True)
time.sleep(0.2)
call(session, MUTTER + ".Session", "Stop")
'''

s = g.Session()
share = os.path.join(s.folder, "share")
for sub in ("gnome-shell/search-providers", "applications", "icons/hicolor/scalable/apps"):
    os.makedirs(os.path.join(share, sub), 0o755)
shutil.copy(os.path.join(SOURCE, "packaging/jp.kirinoha.nikoriba.search-provider.ini"),
            os.path.join(share, "gnome-shell/search-providers"))
shutil.copy(os.path.join(SOURCE, "packaging/nikoriba.svg"), os.path.join(share, "icons/hicolor/scalable/apps"))
with open(os.path.join(SOURCE, "packaging/nikoriba.desktop")) as f:
    desktop = f.read().replace("Exec=nikoriba", "Exec=" + s.program)
with open(os.path.join(share, "applications/nikoriba.desktop"), "w") as f:
    f.write(desktop)
with open(os.path.join(s.folder, "services/jp.kirinoha.nikoriba.service"), "w") as f:
    f.write("[D-BUS Service]\nName=jp.kirinoha.nikoriba\nExec=%s --search-provider\n" % s.program)
keys = os.path.join(s.folder, "bin/keys.py")
with open(keys, "w") as f:
    f.write(KEYS)
config = os.path.join(s.home, "config")
os.makedirs(config, 0o700, exist_ok=True)
for name in ("Kao.txt", "Kao.bnr"):
    shutil.copy(os.path.join(SOURCE, "data", name), s.home)
with open(os.path.join(config, "Kirinoha.conf"), "wb") as out:
    out.write(("[Nikoriba]\r\nBunruiFile=%s/Kao.bnr\r\nKaoFile=%s/Kao.txt\r\nFepKind=IME\r\n"
               % (s.home, s.home)).encode())
if s.root:
    uid = pwd.getpwnam(g.USER).pw_uid
    for base, dirs, files in os.walk(s.folder):
        for name in [base] + [os.path.join(base, x) for x in dirs + files]:
            os.chown(name, uid, -1)
_spawn = s.spawn
def spawn(args, env=None, log=None):
    # The shell reads the provider from XDG_DATA_DIRS.
    s.env["XDG_DATA_DIRS"] = share + ":/usr/local/share:/usr/share"
    s.env["QT_LOGGING_RULES"] = "nikoriba.search.debug=true"
    return _spawn(args, env, log)
s.spawn = spawn
try:
    why = s.start()
    if why:
        print(why)
        print(open(os.path.join(s.folder, "shell.log"), errors="replace").read()[-3000:])
        sys.exit(1)
    display = s.env["DISPLAY"]
    monitor = s.spawn(["dbus-monitor", "--session", "--profile"], log=os.path.join(s.folder, "monitor.log"))
    time.sleep(1)
    logk = os.path.join(s.folder, "keys.log")
    rounds = int(os.environ.get("ROUNDS", "1"))
    for r in range(rounds):
        # Super opens the overview; ね こ go into its search.
        k = s.spawn(["/usr/bin/python3", keys, "ffeb", "sleep1.0", "100306d", "sleep0.3", "1003053"], log=logk)
        k.wait(30)
        time.sleep(2.5)
        if r == rounds - 1:
            subprocess.run(["import", "-display", display, "-window", "root", OUT], check=True)
        # Escape twice: out of the search and the overview.
        k = s.spawn(["/usr/bin/python3", keys, "ff1b", "sleep0.3", "ff1b", "sleep0.5"], log=logk)
        k.wait(30)
        if r < rounds - 1 and os.environ.get("IDLE"):
            time.sleep(float(os.environ["IDLE"]))
    time.sleep(0.5)
    print(open(logk).read())
    mon = open(os.path.join(s.folder, "monitor.log"), errors="replace").read()
    with open(OUT + ".bus.log", "w") as f:
        f.write(mon)
    shutil.copy(os.path.join(s.folder, "shell.log"), OUT + ".shell.log")
finally:
    s.stop()
