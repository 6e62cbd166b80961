#!/usr/bin/python3
"""A stand-in for Microsoft SQL Server on loopback, for the time-out and encryption tests.

It speaks just enough TDS 7.4 for a client to log in (pre-login, then a login acknowledgement)
and answers every request with an empty "done", except a request that names KIMLIK_LISANS: that
one it never answers, nor the cancel that follows, as a server that stopped mid-statement.

Without arguments it declines encryption in the pre-login. With "--tls CERT KEY" it requires it:
the TLS handshake runs inside pre-login packets, as SQL Server does it, and everything after it
is encrypted. It listens on 127.0.0.1 and, on the same port, 127.0.0.2; prints "PORT <n>" once it
listens, then "LOGIN7" whenever a login (which carries the password) arrives and "CLOSED" when a
connection ends, and runs until it is killed.
"""
import argparse
import socket
import ssl
import struct
import sys
import threading

PRELOGIN, LOGIN7, SQL_BATCH, RPC, ATTENTION, REPLY = 0x12, 0x10, 0x01, 0x03, 0x06, 0x04
ENCRYPT_ON, ENCRYPT_NOT_SUP = 0x01, 0x02


class Plain:
    """The socket as it is."""

    def __init__(self, conn):
        self.conn = conn

    def recv(self, size):
        return self.conn.recv(size)

    def sendall(self, data):
        self.conn.sendall(data)


class Encrypted:
    """The socket after the handshake: TLS records carrying TDS packets."""

    def __init__(self, conn, tls, incoming, outgoing):
        self.conn, self.tls, self.incoming, self.outgoing = conn, tls, incoming, outgoing

    def recv(self, size):
        while True:
            try:
                data = self.tls.read(size)
                if data:
                    return data
            except ssl.SSLWantReadError:
                pass
            except ssl.SSLError:
                return b""
            raw = self.conn.recv(65536)
            if not raw:
                return b""
            self.incoming.write(raw)

    def sendall(self, data):
        self.tls.write(data)
        self.conn.sendall(self.outgoing.read())


def receive(stream, size):
    data = b""
    while len(data) < size:
        chunk = stream.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def read_message(stream):
    """One whole TDS message (its packets joined): (type, payload), or None at the end."""
    payload = b""
    while True:
        header = receive(stream, 8)
        if header is None:
            return None
        kind, status, length = header[0], header[1], struct.unpack(">H", header[2:4])[0]
        body = receive(stream, length - 8) if length > 8 else b""
        if body is None:
            return None
        payload += body
        if status & 0x01:
            return kind, payload


def send(stream, payload, kind=REPLY):
    stream.sendall(struct.pack(">BBHHBB", kind, 0x01, len(payload) + 8, 0, 1, 0) + payload)


def prelogin_reply(encryption):
    version = struct.pack(">IH", 0x0F000000, 0)  # 15.0, subbuild 0
    options = [(0x00, version), (0x01, bytes([encryption]))]
    offset = len(options) * 5 + 1
    head, data = b"", b""
    for token, value in options:
        head += struct.pack(">BHH", token, offset + len(data), len(value))
        data += value
    return head + b"\xff" + data


def done(status=0):
    return struct.pack("<BHHQ", 0xFD, status, 0, 0)


def login_reply():
    name = "SQL Server".encode("utf-16-le")
    body = bytes([1]) + bytes([0x74, 0x00, 0x00, 0x04]) + bytes([len("SQL Server")]) + name + bytes([15, 0, 0, 0])
    ack = bytes([0xAD]) + struct.pack("<H", len(body)) + body
    # The packet size the client asked for, confirmed.
    size_new, size_old = "4096".encode("utf-16-le"), "4096".encode("utf-16-le")
    env = bytes([4, 4]) + size_new + bytes([4]) + size_old
    envchange = bytes([0xE3]) + struct.pack("<H", len(env)) + env
    return ack + envchange + done()


def handshake(conn, context):
    """The TLS handshake inside pre-login packets; the encrypted stream, or None if it failed."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing, server_side=True)
    plain = Plain(conn)
    while True:
        finished = False
        try:
            tls.do_handshake()
            finished = True
        except ssl.SSLWantReadError:
            pass
        except ssl.SSLError:
            return None  # the client refused the certificate
        data = outgoing.read()
        if data:
            send(plain, data, PRELOGIN)
        if finished:
            return Encrypted(conn, tls, incoming, outgoing)
        message = read_message(plain)
        if message is None:
            return None
        incoming.write(message[1])


def serve(conn, context):
    with conn:
        try:
            converse(conn, context)
        finally:
            print("CLOSED", flush=True)


def converse(conn, context):
    stream = Plain(conn)
    while True:
        message = read_message(stream)
        if message is None:
            return
        kind, payload = message
        if kind == PRELOGIN and isinstance(stream, Plain):
            send(stream, prelogin_reply(ENCRYPT_ON if context else ENCRYPT_NOT_SUP))
            if context:
                stream = handshake(conn, context)
                if stream is None:
                    return
        elif kind == LOGIN7:
            print("LOGIN7", flush=True)
            send(stream, login_reply())
        elif kind in (SQL_BATCH, RPC):
            text = payload.decode("utf-16-le", "ignore") + payload[1:].decode("utf-16-le", "ignore")
            if "KIMLIK_LISANS" in text.upper():
                # Stopped mid-statement: nothing more is ever read or answered.
                threading.Event().wait()
            send(stream, done())
        elif kind == ATTENTION:
            send(stream, done(0x0020))


def accept(listener, context):
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, context), daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    arguments = parser.parse_args()
    context = None
    if arguments.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        # SQL Server's TLS inside pre-login is TLS 1.2.
        context.maximum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(*arguments.tls)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    port = listener.getsockname()[1]
    other = socket.socket()
    other.bind(("127.0.0.2", port))
    other.listen(8)
    threading.Thread(target=accept, args=(other, context), daemon=True).start()
    print("PORT %d" % port, flush=True)
    accept(listener, context)


if __name__ == "__main__":
    sys.exit(main())
