#!/usr/bin/python3
"""An FTP server for the upload tests' faults (pyftpdlib): one user, one root, one fault.

fault_ftp_server.py ROOT PORTFILE USER PASSWORD FAULT N [ARG]
  none                 a plain server
  refuse-login         every login refused (530)
  drop N AT            the Nth STOR's connection (control and data) closed at byte AT of the
                       frame ('end': once every byte is in, before the reply)
  drop-always N AT     the same for every STOR from the Nth
  no-room N            552 for every STOR after N stored
  deny N FOLDER        550 for STOR and MKD in FOLDER (a name), N unused
  stall N              after N stored, the next STOR is never answered
The port it listens on (127.0.0.1, chosen by the system) is written to PORTFILE once it listens.
Commands are logged to standard error, a password never (pyftpdlib masks it).
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer, AuthenticationFailed
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

root, port_file, user, password, fault, count = sys.argv[1:7]
count = int(count)
arg = sys.argv[7] if len(sys.argv) > 7 else ""
state = {"stors": 0, "stored": 0}


class Authorizer(DummyAuthorizer):
    def validate_authentication(self, username, pw, handler):
        if fault == "refuse-login":
            raise AuthenticationFailed("Login refused by the test.")
        DummyAuthorizer.validate_authentication(self, username, pw, handler)


def dropping():
    if fault == "drop":
        return state["stors"] == count
    return fault == "drop-always" and state["stors"] >= count


class Data(DTPHandler):
    def handle_read(self):
        if not dropping() or arg == "end":
            return DTPHandler.handle_read(self)
        at = int(arg)
        chunk = self.recv(self.ac_in_buffer_size)
        left = at - self.tot_bytes_received
        self.tot_bytes_received += len(chunk)
        if left > 0:
            self.file_obj.write(chunk[:left])
        if self.tot_bytes_received >= at:
            self.file_obj.flush()
            self.cmd_channel.close()
        elif not chunk:
            self.transfer_finished = True

    handle_read_event = handle_read  # as the base class binds it

    def close(self):
        if dropping() and arg == "end" and self.transfer_finished:
            self._resp = ()
            DTPHandler.close(self)
            self.cmd_channel.close()
            return
        if self.transfer_finished and self.receive:
            state["stored"] += 1
        DTPHandler.close(self)


class Handler(FTPHandler):
    dtp_handler = Data
    auth_failed_timeout = 0

    def in_denied(self, path):
        return fault == "deny" and arg in self.fs.fs2ftp(path).split("/")

    def ftp_STOR(self, file, mode="w"):
        if self.in_denied(file):
            self.respond("550 Permission denied by the test.")
            return
        if fault == "no-room" and state["stored"] >= count:
            self.respond("552 Quota exceeded (the test's).")
            return
        if fault == "stall" and state["stored"] >= count:
            return  # never answered
        state["stors"] += 1
        return FTPHandler.ftp_STOR(self, file, mode)

    def ftp_MKD(self, path):
        if self.in_denied(path):
            self.respond("550 Permission denied by the test.")
            return
        return FTPHandler.ftp_MKD(self, path)


logging.basicConfig(stream=sys.stderr, level=logging.DEBUG)
authorizer = Authorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
Handler.authorizer = authorizer
Handler.passive_ports = None
Handler.masquerade_address = None
server = FTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as out:
    out.write(str(server.address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever(timeout=0.2)
