#!/usr/bin/python3
"""A read-only FTP server on loopback for the updater's tests.

Serves ROOT to one user, prints "PORT <n>" once it listens and runs until it is killed.
--drop-after N ends the whole server after N bytes of a download, as a server that dies
mid-transfer would; --rate limits downloads to that many bytes a second; --no-size answers
SIZE with an error; --size-extra N reports N bytes more than the file has; --tls PEM requires
explicit TLS (AUTH TLS, then protected data connections) with the certificate and key in PEM;
--stall-at GREETING|PASS|SIZE stops answering at that point, as a server that hangs would.
--endless sends zero bytes for ever after a file's own, as a broken or hostile server might;
--trickle N sends a file N bytes a second. These and --size-extra leave release statements
("*.release") alone, so that the updater gets as far as the program file. --log FILE appends
the name of every command that arrives, one a line.
"""
import argparse
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--drop-after", type=int, default=-1)
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--no-size", action="store_true")
    parser.add_argument("--size-extra", type=int, default=0)
    parser.add_argument("--tls")
    parser.add_argument("--stall-at", choices=["GREETING", "PASS", "SIZE"])
    parser.add_argument("--endless", action="store_true")
    parser.add_argument("--trickle", type=int, default=0)
    parser.add_argument("--log")
    args = parser.parse_args()
    logging.basicConfig(level=logging.ERROR)

    class DroppingFile:
        def __init__(self, file, limit):
            self._file = file
            self._limit = limit
            self._sent = 0

        def read(self, size=-1):
            if self._sent >= self._limit:
                os._exit(0)
            data = self._file.read(min(size, self._limit - self._sent) if size > 0 else self._limit - self._sent)
            self._sent += len(data)
            return data

        def __getattr__(self, name):
            return getattr(self._file, name)

    class EndlessFile:
        def __init__(self, file):
            self._file = file

        def read(self, size=-1):
            data = self._file.read(size if size > 0 else 65536)
            return data if data else bytes(size if size > 0 else 65536)

        def __getattr__(self, name):
            return getattr(self._file, name)

    class TricklingFile:
        def __init__(self, file, rate):
            self._file = file
            self._rate = rate

        def read(self, size=-1):
            # The whole server waits with it; a test's one client has nothing else to ask.
            time.sleep(1)
            return self._file.read(self._rate)

        def __getattr__(self, name):
            return getattr(self._file, name)

    class FileSystem(AbstractedFS):
        def open(self, filename, mode):
            file = super().open(filename, mode)
            if "r" in mode and not filename.endswith(".release"):
                if args.endless:
                    return EndlessFile(file)
                if args.trickle > 0:
                    return TricklingFile(file, args.trickle)
            if args.drop_after >= 0 and "r" in mode:
                return DroppingFile(file, args.drop_after)
            return file

    base = TLS_FTPHandler if args.tls else FTPHandler

    class Handler(base):
        use_sendfile = False

        def handle(self):
            if args.stall_at == "GREETING":
                return
            super().handle()

        def pre_process_command(self, line, cmd, arg):
            # Which commands arrived, in order, so that a test can tell whether a password did.
            if args.log:
                with open(args.log, "a") as log:
                    log.write(cmd + "\n")
            return super().pre_process_command(line, cmd, arg)

        def ftp_PASS(self, line):
            if args.stall_at == "PASS":
                return
            return super().ftp_PASS(line)

        def ftp_SIZE(self, path):
            if args.stall_at == "SIZE":
                return
            if args.no_size:
                self.respond("502 SIZE not implemented.")
                return
            if args.size_extra and not path.endswith(".release"):
                self.respond("213 %d" % (os.path.getsize(path) + args.size_extra))
                return
            return super().ftp_SIZE(path)

    class TlsDataHandler(TLS_DTPHandler):
        # pyftpdlib takes data arriving on a data connection before its transfer command for a
        # hang-up; a client that begins the TLS handshake at once (curl does) would be cut off.
        def readable(self):
            if self._ssl_accepting:
                return True
            return super().readable()

    if args.tls:
        Handler.dtp_handler = TlsDataHandler
        Handler.certfile = args.tls
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")
    Handler.authorizer = authorizer
    Handler.abstracted_fs = FileSystem
    if args.rate > 0:
        ThrottledDTPHandler.write_limit = args.rate
        Handler.dtp_handler = ThrottledDTPHandler
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
