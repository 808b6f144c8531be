# SPDX-License-Identifier: MIT
"""A minimal X11 session manager (XSMP over ICE, through libSM and libICE) for desktop tests.

Run it as a program inside the test's network namespace. It listens on local ICE sockets only,
prints "SESSION_MANAGER=<ids>" once, registers every client that connects and prints
"registered <id>" for each. A line "die" on standard input sends Die to every registered client,
as a session manager does when the user logs out; it prints "closed <n>" when a client's
connection ends. End of standard input ends the program.
"""
import ctypes
import os
import select
import sys

SM = ctypes.CDLL("libSM.so.6")
ICE = ctypes.CDLL("libICE.so.6")

Status = ctypes.c_int
Bool = ctypes.c_int
c_ptr = ctypes.c_void_p

NewClientProc = ctypes.CFUNCTYPE(Status, c_ptr, c_ptr, ctypes.POINTER(ctypes.c_ulong), c_ptr,
                                 ctypes.POINTER(ctypes.c_char_p))
HostBasedAuthProc = ctypes.CFUNCTYPE(Bool, ctypes.c_char_p)
RegisterClientProc = ctypes.CFUNCTYPE(Status, c_ptr, c_ptr, c_ptr)
InteractRequestProc = ctypes.CFUNCTYPE(None, c_ptr, c_ptr, ctypes.c_int)
InteractDoneProc = ctypes.CFUNCTYPE(None, c_ptr, c_ptr, Bool)
SaveYourselfRequestProc = ctypes.CFUNCTYPE(None, c_ptr, c_ptr, ctypes.c_int, Bool, ctypes.c_int, Bool, Bool)
Phase2RequestProc = ctypes.CFUNCTYPE(None, c_ptr, c_ptr)
SaveYourselfDoneProc = ctypes.CFUNCTYPE(None, c_ptr, c_ptr, Bool)
CloseConnectionProc = ctypes.CFUNCTYPE(None, c_ptr, c_ptr, ctypes.c_int, c_ptr)
SetPropertiesProc = ctypes.CFUNCTYPE(None, c_ptr, c_ptr, ctypes.c_int, c_ptr)
DeletePropertiesProc = ctypes.CFUNCTYPE(None, c_ptr, c_ptr, ctypes.c_int, c_ptr)
GetPropertiesProc = ctypes.CFUNCTYPE(None, c_ptr, c_ptr)
IOErrorHandler = ctypes.CFUNCTYPE(None, c_ptr)


def _slot(proc_type):
    return type("Slot", (ctypes.Structure,), {"_fields_": [("callback", proc_type), ("manager_data", c_ptr)]})


class SmsCallbacks(ctypes.Structure):
    _fields_ = [
        ("register_client", _slot(RegisterClientProc)),
        ("interact_request", _slot(InteractRequestProc)),
        ("interact_done", _slot(InteractDoneProc)),
        ("save_yourself_request", _slot(SaveYourselfRequestProc)),
        ("save_yourself_phase2_request", _slot(Phase2RequestProc)),
        ("save_yourself_done", _slot(SaveYourselfDoneProc)),
        ("close_connection", _slot(CloseConnectionProc)),
        ("set_properties", _slot(SetPropertiesProc)),
        ("delete_properties", _slot(DeletePropertiesProc)),
        ("get_properties", _slot(GetPropertiesProc)),
    ]


SM.SmsInitialize.argtypes = [ctypes.c_char_p, ctypes.c_char_p, NewClientProc, c_ptr, HostBasedAuthProc,
                             ctypes.c_int, ctypes.c_char_p]
SM.SmsGenerateClientID.argtypes = [c_ptr]
SM.SmsGenerateClientID.restype = c_ptr
SM.SmsRegisterClientReply.argtypes = [c_ptr, c_ptr]
SM.SmsDie.argtypes = [c_ptr]
SM.SmsCleanUp.argtypes = [c_ptr]
SM.SmsGetIceConnection.argtypes = [c_ptr]
SM.SmsGetIceConnection.restype = c_ptr
ICE.IceListenForConnections.argtypes = [ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.POINTER(c_ptr)),
                                        ctypes.c_int, ctypes.c_char_p]
ICE.IceGetListenConnectionNumber.argtypes = [c_ptr]
ICE.IceGetListenConnectionString.argtypes = [c_ptr]
ICE.IceGetListenConnectionString.restype = ctypes.c_char_p
ICE.IceSetHostBasedAuthProc.argtypes = [c_ptr, HostBasedAuthProc]
ICE.IceAcceptConnection.argtypes = [c_ptr, ctypes.POINTER(ctypes.c_int)]
ICE.IceAcceptConnection.restype = c_ptr
ICE.IceConnectionNumber.argtypes = [c_ptr]
ICE.IceConnectionStatus.argtypes = [c_ptr]
ICE.IceProcessMessages.argtypes = [c_ptr, c_ptr, c_ptr]
ICE.IceCloseConnection.argtypes = [c_ptr]
ICE.IceFreeListenObjs.argtypes = [ctypes.c_int, ctypes.POINTER(c_ptr)]
ICE.IceSetIOErrorHandler.argtypes = [IOErrorHandler]
ICE.IceSetIOErrorHandler.restype = c_ptr

ICE_CONNECT_ACCEPTED = 1
ICE_PROCESS_MESSAGES_SUCCESS = 0


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


class SessionManager:
    def __init__(self):
        self.clients = []      # registered SmsConn handles
        self.connections = {}  # fd -> IceConn
        self._keep = []        # ctypes callbacks must outlive the library's use of them
        self.allow = self._keep_alive(HostBasedAuthProc(lambda host: 1))
        self.new_client = self._keep_alive(NewClientProc(self._on_new_client))
        # The library's own handler ends the process when a client goes away; this one returns, so
        # IceProcessMessages reports the error and the connection is dropped.
        ICE.IceSetIOErrorHandler(self._keep_alive(IOErrorHandler(lambda conn: None)))
        error = ctypes.create_string_buffer(256)
        if not SM.SmsInitialize(b"quillomar-test", b"1.0", self.new_client, None, self.allow, 256, error):
            raise SystemExit("SmsInitialize failed: " + error.value.decode())
        count = ctypes.c_int()
        objects = ctypes.POINTER(c_ptr)()
        if not ICE.IceListenForConnections(ctypes.byref(count), ctypes.byref(objects), 256, error):
            raise SystemExit("IceListenForConnections failed: " + error.value.decode())
        self.all_listeners = (count.value, objects)
        self.listeners = {}
        ids = []
        for i in range(count.value):
            obj = objects[i]
            name = ICE.IceGetListenConnectionString(obj).decode()
            if not name.startswith(("local/", "unix/")):
                continue  # a TCP address would make clients look up this machine's name
            ICE.IceSetHostBasedAuthProc(obj, self.allow)
            self.listeners[ICE.IceGetListenConnectionNumber(obj)] = obj
            ids.append(name)
        self.ids = ",".join(ids)

    def _keep_alive(self, callback):
        self._keep.append(callback)
        return callback

    def _on_new_client(self, sms_conn, _data, mask, callbacks, _failure):
        table = ctypes.cast(callbacks, ctypes.POINTER(SmsCallbacks)).contents

        def register(conn, _manager_data, _previous_id):
            SM.SmsRegisterClientReply(conn, SM.SmsGenerateClientID(conn))
            self.clients.append(conn)
            say(f"registered {len(self.clients)}")
            return 1

        def close(conn, *_):
            if conn in self.clients:
                self.clients.remove(conn)
            SM.SmsCleanUp(conn)
            say("closed")

        handlers = {
            "register_client": RegisterClientProc(register),
            "interact_request": InteractRequestProc(lambda *a: None),
            "interact_done": InteractDoneProc(lambda *a: None),
            "save_yourself_request": SaveYourselfRequestProc(lambda *a: None),
            "save_yourself_phase2_request": Phase2RequestProc(lambda *a: None),
            "save_yourself_done": SaveYourselfDoneProc(lambda *a: None),
            "close_connection": CloseConnectionProc(close),
            "set_properties": SetPropertiesProc(lambda *a: None),
            "delete_properties": DeletePropertiesProc(lambda *a: None),
            "get_properties": GetPropertiesProc(lambda *a: None),
        }
        for name, callback in handlers.items():
            getattr(table, name).callback = self._keep_alive(callback)
            getattr(table, name).manager_data = None
        mask[0] = (1 << 10) - 1  # every callback above
        return 1

    def _accept(self, listener):
        status = ctypes.c_int()
        conn = ICE.IceAcceptConnection(listener, ctypes.byref(status))
        if conn:
            self.connections[ICE.IceConnectionNumber(conn)] = conn

    def _process(self, fd):
        conn = self.connections[fd]
        if ICE.IceProcessMessages(conn, None, None) != ICE_PROCESS_MESSAGES_SUCCESS:
            del self.connections[fd]
            ICE.IceCloseConnection(conn)

    def serve(self):
        say("SESSION_MANAGER=" + self.ids)
        stdin = sys.stdin.fileno()
        while True:
            readable, _, _ = select.select([stdin, *self.listeners, *self.connections], [], [])
            for fd in readable:
                if fd == stdin:
                    line = os.read(stdin, 4096)
                    if not line:
                        return
                    if b"die" in line:
                        for conn in list(self.clients):
                            SM.SmsDie(conn)
                        say(f"died {len(self.clients)}")
                elif fd in self.listeners:
                    self._accept(self.listeners[fd])
                elif fd in self.connections:
                    self._process(fd)


    def close(self):
        """Closes the listeners, which removes their socket files."""
        ICE.IceFreeListenObjs(*self.all_listeners)


if __name__ == "__main__":
    manager = SessionManager()
    try:
        manager.serve()
    finally:
        manager.close()
