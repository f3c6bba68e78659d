#!/usr/bin/python3
# Runs in a terminal: reads what the terminal sends, as raw bytes, and
# writes all read so far to the file named by the first argument.
import os
import sys
import termios
import tty

path = sys.argv[1]
tty.setraw(0)
received = b""
while True:
    chunk = os.read(0, 256)
    if not chunk:
        break
    received += chunk
    with open(path + ".new", "wb") as out:
        out.write(received)
    os.replace(path + ".new", path)
