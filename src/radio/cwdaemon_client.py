#!/usr/bin/env python3
"""A logger's side of cwdaemon's protocol, for the end-to-end tests.

  cwdaemon_client.py PORT PACKET...

Sends each PACKET as one datagram to 127.0.0.1:PORT ("\\e" stands for ESC),
then, if one of them asked for a reply (ESC h), waits up to 60 s for it and
prints it. Exit status 1 when the reply does not come.
"""
import socket
import sys


def main():
    port = int(sys.argv[1])
    packets = [p.replace("\\e", "\x1b").encode() for p in sys.argv[2:]]
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(60)
    for p in packets:
        s.sendto(p, ("127.0.0.1", port))
    if any(p.startswith(b"\x1bh") for p in packets):
        try:
            reply, _ = s.recvfrom(512)
        except socket.timeout:
            print("no reply", file=sys.stderr)
            return 1
        print(repr(reply.decode(errors="replace")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
