# A small FTP server that misbehaves on purpose, one scenario per run, for the FTP
# component's tests. It serves the files of a folder (names are bytes, sent back as listed)
# and writes every command it receives to a log, one repr() per line.
#
# usage: hostile_ftp_server.py LISTEN_FD ROOT LOG SCENARIO
import os
import signal
import socket
import struct
import sys
import threading
import time

fd, root, log_path, scenario = int(sys.argv[1]), os.fsencode(sys.argv[2]), sys.argv[3], sys.argv[4]
signal.alarm(60)  # every scenario ends on its own, whatever the client does
listener = socket.socket(fileno=fd)
host = listener.getsockname()[0]
log_lock = threading.Lock()
# A server that answers "421" does so once; the client's next session finds it working.
said_421 = threading.Event()
# The "stor-*" scenarios fail the first upload only, so that a second one can succeed.
failed_store = threading.Event()


def note(text):
    with log_lock, open(log_path, "a") as f:
        f.write(text + "\n")


class Gone(Exception):
    pass


class Session:
    def __init__(self, conn):
        self.conn = conn
        self.rfile = conn.makefile("rb")
        self.cwd = b""
        self.passive = None
        self.rename_from = None
        self.logged_in = False

    def send(self, line):
        self.conn.sendall(line + b"\r\n")

    def path(self, name):
        if name.startswith(b"/"):
            return os.path.join(root, name.lstrip(b"/"))
        return os.path.join(root, self.cwd, name)

    # --- passive data connections -------------------------------------------------------
    def open_passive(self):
        if self.passive:
            self.passive.close()
        self.passive = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.passive.bind((host, 0))
        self.passive.listen(1)
        self.passive.settimeout(10)
        return self.passive.getsockname()[1]

    def accept_data(self):
        if not self.passive:
            self.send(b"425 Use PASV or EPSV first.")
            return None
        try:
            data, peer = self.passive.accept()
        except OSError:
            self.send(b"425 No data connection.")
            return None
        finally:
            self.passive.close()
            self.passive = None
        note("data from %s" % peer[0])
        return data

    # --- the greeting -------------------------------------------------------------------
    def greet(self):
        if scenario == "drip-greeting":
            for byte in b"220 This greeting arrives one byte at a time and never ends" * 100:
                self.conn.sendall(bytes([byte]))
                time.sleep(0.3)
        elif scenario == "endless-greeting":
            self.conn.sendall(b"220-Welcome\r\n")
            while True:
                self.conn.sendall(b"220-and more welcome " + b"." * 200 + b"\r\n")
        elif scenario == "endless-greeting-line":
            self.conn.sendall(b"220 ")
            block = b"x" * 65536
            while True:
                self.conn.sendall(block)
        elif scenario == "drip-reply":
            self.conn.sendall(b"220-Welcome\r\n")
            while True:
                self.conn.sendall(b"220-still welcoming\r\n")
                time.sleep(0.2)
        else:
            self.send(b"220 Hostile test server ready.")

    # --- transfers ----------------------------------------------------------------------
    def retr(self, name):
        path = self.path(name)
        if not os.path.isfile(path):
            self.send(b"550 No such file.")
            return
        with open(path, "rb") as f:
            content = f.read()
        announced = len(content)
        if scenario == "long":
            announced = len(content) // 2
        self.send(b"150 Opening BINARY mode data connection for %s (%d bytes)." % (name, announced))
        data = self.accept_data()
        if not data:
            return
        if scenario in ("retr-426", "retr-451"):
            # Half the file, a clean end of the data connection, then the server's verdict.
            data.sendall(content[: len(content) // 2])
            data.close()
            if scenario == "retr-426":
                self.send(b"426 Connection closed; transfer aborted.")
            else:
                self.send(b"451 Local error in processing")
            return
        if scenario in ("short", "reset", "close-control"):
            data.sendall(content[: len(content) // 2])
            if scenario == "reset":
                data.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                data.close()
                self.send(b"426 Connection reset.")
                return
            if scenario == "close-control":
                data.close()
                self.conn.shutdown(socket.SHUT_RDWR)
                raise Gone()
            data.close()
            self.send(b"226 Transfer complete.")
            return
        if scenario == "dies":
            # The server is killed half way: every connection it held goes at once.
            data.sendall(content[: len(content) // 2])
            time.sleep(0.2)
            os._exit(0)
        if scenario == "trickle":
            for byte in content:
                data.sendall(bytes([byte]))
                time.sleep(0.5)
        elif scenario in ("slow", "slow-held"):
            for start in range(0, len(content), 16384):
                data.sendall(content[start : start + 16384])
                time.sleep(0.02)
        else:
            data.sendall(content)
        data.close()
        if scenario == "late-226":
            time.sleep(30)  # the whole file went, its confirmation does not come
        if not self.held_until_released():
            return
        self.send(b"226 Transfer complete.")

    def held_until_released(self):
        """held-226: a transfer's last reply waits until the test releases it (a file named
        "release" beside the served folder, taken away again), for 20 seconds at most."""
        if scenario not in ("held-226", "slow-held"):
            return True
        release = os.path.join(os.path.dirname(root), b"release")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if os.path.exists(release):
                os.remove(release)
                return True
            time.sleep(0.005)
        note("release never came")
        self.send(b"451 The release never came.")
        return False

    def listing(self):
        special = os.path.join(os.path.dirname(root), b"listing")
        if os.path.exists(special):
            with open(special, "rb") as f:
                return f.read()
        lines = []
        folder = os.path.join(root, self.cwd)
        for name in sorted(os.listdir(folder)):
            if name.endswith(b".receiving"):
                continue  # an upload still arriving is not yet a file of the folder
            full = os.path.join(folder, name)
            kind = b"d" if os.path.isdir(full) else b"-"
            size = os.path.getsize(full)
            lines.append(b"%srw-r--r--   1 owner    group    %8d Jan 01 00:00 %s" % (kind, size, name))
        return b"".join(line + b"\r\n" for line in lines)

    def list(self):
        self.send(b"150 Here comes the listing.")
        data = self.accept_data()
        if not data:
            return
        try:
            if scenario == "endless-listing-line":
                block = b"-rw-r--r-- 1 owner group 1 Jan 01 00:00 " + b"y" * 65536
                while True:
                    data.sendall(block)
            data.sendall(self.listing())
        except OSError:
            return
        finally:
            data.close()
        self.send(b"226 Listing sent.")

    def stor(self, name):
        failing = scenario.startswith("stor-") and not failed_store.is_set()
        if failing:
            failed_store.set()
            if scenario == "stor-550":
                self.send(b"550 Permission denied.")
                return
            if scenario == "stor-421":
                self.send(b"421 Service not available, closing control connection.")
                raise Gone()
            if scenario == "stor-drop":
                self.conn.shutdown(socket.SHUT_RDWR)
                raise Gone()
        self.send(b"150 Ok to send data.")
        data = self.accept_data()
        if not data:
            return
        if failing and scenario in ("stor-cut-426", "stor-cut-close"):
            # Part of the file arrives, then the cut.
            with open(self.path(name), "wb") as f:
                f.write(data.recv(1024))
            data.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            data.close()
            if scenario == "stor-cut-426":
                self.send(b"426 Connection closed; transfer aborted.")
                return
            self.conn.shutdown(socket.SHUT_RDWR)
            raise Gone()
        if failing and scenario == "stor-stall":
            time.sleep(30)  # takes the data connection and reads nothing
            return
        # Like a careful server, the file replaces the served one only once its data
        # connection has ended well; a reset one leaves the served file as it was. The log
        # says how each data connection ended.
        part = self.path(name) + b".receiving"
        received = 0
        try:
            with open(part, "wb") as f:
                while True:
                    chunk = data.recv(65536)
                    if not chunk:
                        break
                    f.write(chunk)
                    received += len(chunk)
                    if scenario in ("slow", "slow-held"):
                        time.sleep(0.02)  # a slow line: the client's sending is held back
                    if scenario == "dies" and f.tell() >= 256 * 1024:
                        f.flush()
                        os._exit(0)  # killed half way through the upload
        except ConnectionResetError:
            os.remove(part)
            data.close()
            note("data reset after %d bytes" % received)
            self.send(b"426 Connection reset; transfer aborted.")
            return
        data.close()
        note("data ended after %d bytes" % received)
        if failing and scenario == "stor-451":
            os.remove(part)
            self.send(b"451 Requested action aborted: local error in processing.")
            return
        os.replace(part, self.path(name))
        if not self.held_until_released():
            return
        self.send(b"226 Transfer complete.")

    # --- commands -----------------------------------------------------------------------
    def command(self, verb, arg):
        if self.logged_in and scenario == "421" and verb not in (b"PWD",) and not said_421.is_set():
            said_421.set()
            self.send(b"421 Service not available, closing control connection.")
            raise Gone()
        if verb == b"USER":
            self.send(b"331 Password required.")
        elif verb == b"PASS":
            self.logged_in = True
            self.send(b"230 Logged in.")
        elif verb == b"PWD":
            self.send(b'257 "/%s" is the current directory.' % self.cwd)
        elif verb == b"CWD":
            target = os.path.normpath(os.path.join(b"/", self.cwd, arg)).lstrip(b"/")
            if os.path.isdir(os.path.join(root, target)):
                self.cwd = target
                self.send(b"250 Directory changed.")
            else:
                self.send(b"550 No such directory.")
        elif verb == b"CDUP":
            self.cwd = os.path.dirname(self.cwd)
            self.send(b"250 Directory changed.")
        elif verb == b"TYPE":
            self.send(b"200 Type set.")
        elif verb == b"EPSV":
            if scenario in ("no-epsv", "pasv-elsewhere"):
                self.send(b"500 EPSV not understood.")
            elif scenario == "epsv-negative":
                self.send(b"229 Entering Extended Passive Mode (|||-1|)")
            elif scenario == "epsv-trailing":
                port = self.open_passive()
                self.send(b"229 Entering Extended Passive Mode (|||%d|) 2 ways" % port)
            else:
                port = self.open_passive()
                self.send(b"229 Entering Extended Passive Mode (|||%d|)" % port)
        elif verb == b"PASV":
            port = self.open_passive()
            shown = b"10,255,255,1" if scenario == "pasv-elsewhere" else host.encode().replace(b".", b",")
            self.send(b"227 Entering Passive Mode (%s,%d,%d)." % (shown, port >> 8, port & 255))
        elif verb == b"SIZE":
            path = self.path(arg)
            if scenario == "size-negative":
                self.send(b"213 -5")
            elif os.path.isfile(path):
                size = os.path.getsize(path)
                self.send(b"213 %d" % (size // 2 if scenario == "long" else size))
            else:
                self.send(b"550 No such file.")
        elif verb == b"RETR":
            self.retr(arg)
        elif verb == b"STOR":
            self.stor(arg)
        elif verb in (b"LIST", b"NLST"):
            self.list()
        elif verb == b"DELE":
            try:
                os.remove(self.path(arg))
                self.send(b"250 Deleted.")
            except OSError:
                self.send(b"550 Cannot delete.")
        elif verb == b"MKD":
            try:
                os.mkdir(self.path(arg))
                self.send(b'257 "%s" created.' % arg)
            except OSError:
                self.send(b"550 Cannot create.")
        elif verb == b"RMD":
            try:
                os.rmdir(self.path(arg))
                self.send(b"250 Removed.")
            except OSError:
                self.send(b"550 Cannot remove.")
        elif verb == b"RNFR":
            self.rename_from = arg
            self.send(b"350 Ready for RNTO.")
        elif verb == b"RNTO":
            try:
                os.rename(self.path(self.rename_from), self.path(arg))
                self.send(b"250 Renamed.")
            except (OSError, TypeError):
                self.send(b"550 Cannot rename.")
        elif verb == b"QUIT":
            if scenario == "silent-quit":
                time.sleep(30)  # neither answers nor closes, for longer than a client waits
                note("QUIT answered")
            self.send(b"221 Goodbye.")
            raise Gone()
        elif verb == b"NOOP":
            self.send(b"200 Ok.")
        else:
            self.send(b"502 Not implemented.")

    def run(self):
        try:
            self.greet()
            while True:
                line = self.rfile.readline(100000)
                if not line:
                    return
                line = line.rstrip(b"\r\n")
                note(repr(line))
                verb, _, arg = line.partition(b" ")
                self.command(verb.upper(), arg)
        except (Gone, OSError):
            pass
        finally:
            try:
                self.conn.close()
            except OSError:
                pass


while True:
    conn, _ = listener.accept()
    threading.Thread(target=Session(conn).run, daemon=True).start()
