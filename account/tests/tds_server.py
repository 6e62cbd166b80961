#!/usr/bin/python3
"""A stand-in for Microsoft SQL Server on loopback, for the statement time-out test.

It speaks just enough TDS 7.4 for a client to log in (pre-login without encryption, then a login
acknowledgement) and answers every request with an empty "done", except a request that names
KIMLIK_LISANS: that one it never answers, nor the cancel that follows, as a server that stopped
mid-statement. Prints "PORT <n>" once it listens and runs until it is killed.
"""
import socket
import struct
import sys
import threading

PRELOGIN, LOGIN7, SQL_BATCH, RPC, ATTENTION, REPLY = 0x12, 0x10, 0x01, 0x03, 0x06, 0x04


def read_message(conn):
    """One whole TDS message (its packets joined): (type, payload), or None at the end."""
    payload = b""
    kind = None
    while True:
        header = b""
        while len(header) < 8:
            chunk = conn.recv(8 - len(header))
            if not chunk:
                return None
            header += chunk
        kind, status, length = header[0], header[1], struct.unpack(">H", header[2:4])[0]
        body = b""
        while len(body) < length - 8:
            chunk = conn.recv(length - 8 - len(body))
            if not chunk:
                return None
            body += chunk
        payload += body
        if status & 0x01:
            return kind, payload


def send(conn, payload):
    conn.sendall(struct.pack(">BBHHBB", REPLY, 0x01, len(payload) + 8, 0, 1, 0) + payload)


def prelogin_reply():
    version = struct.pack(">IH", 0x0F000000, 0)  # 15.0, subbuild 0
    encryption = bytes([0x02])  # not supported
    options = [(0x00, version), (0x01, encryption)]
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


def serve(conn):
    with conn:
        while True:
            message = read_message(conn)
            if message is None:
                return
            kind, payload = message
            if kind == PRELOGIN:
                send(conn, prelogin_reply())
            elif kind == LOGIN7:
                send(conn, login_reply())
            elif kind in (SQL_BATCH, RPC):
                text = payload.decode("utf-16-le", "ignore") + payload[1:].decode("utf-16-le", "ignore")
                if "KIMLIK_LISANS" in text.upper():
                    # Stopped mid-statement: nothing more is ever read or answered.
                    threading.Event().wait()
                send(conn, done())
            elif kind == ATTENTION:
                send(conn, done(0x0020))


def main():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
