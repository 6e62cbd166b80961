#!/usr/bin/python3
"""A stand-in PostgreSQL server on loopback that declines TLS, for the encryption tests.

It answers a client's SSLRequest (and GSSENCRequest) with "N", asks for the password in clear text
when a startup message comes, and never lets anyone in. It prints "PORT <n>" once it listens, then
for each connection "PASSWORD" when a password message ('p') arrived, and "CLOSED" when the client
went away; it runs until it is killed.
"""
import socket
import struct
import sys
import threading

SSL_REQUEST, GSSENC_REQUEST, PROTOCOL_3 = 80877103, 80877104, 196608


def receive(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def say(line):
    print(line, flush=True)


def error_response(message):
    fields = b"SFATAL\0C28P01\0M" + message.encode() + b"\0\0"
    return b"E" + struct.pack(">I", len(fields) + 4) + fields


def serve(conn):
    with conn:
        try:
            while True:
                head = receive(conn, 8)
                if head is None:
                    return
                length, code = struct.unpack(">II", head)
                if length < 8 or length > 10000 or receive(conn, length - 8) is None:
                    return
                if code in (SSL_REQUEST, GSSENC_REQUEST):
                    conn.sendall(b"N")
                    continue
                if code != PROTOCOL_3:
                    return
                # AuthenticationCleartextPassword: what a server in the middle would ask for.
                conn.sendall(b"R" + struct.pack(">II", 8, 3))
                kind = receive(conn, 1)
                size = receive(conn, 4)
                if kind is None or size is None:
                    return
                if kind == b"p":
                    say("PASSWORD")
                conn.sendall(error_response("password authentication failed"))
                return
        finally:
            say("CLOSED")


def main():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    say("PORT %d" % listener.getsockname()[1])
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
