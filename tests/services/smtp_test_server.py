#!/usr/bin/python3
"""A loopback SMTP server for the e-mail agent's tests.

Each accepted message becomes two files in --out: NNN.eml (the bytes as
received) and NNN.json (envelope, authentication, TLS, decoded headers and
body). AUTH is offered with one fixed user and password; recipients named
with --refuse get 550. With --cert/--key the listening socket speaks
implicit TLS. With --stall the server stops answering at one point of the
exchange: "data" after the message's final dot (the message is kept but
never acknowledged), "quit" at QUIT. The file "ready" appears in --out once
the server listens.
"""
import argparse
import asyncio
import email
import email.policy
import json
import os
import signal
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

USER = "qvuser"
PASSWORD = "qv-secret"


class Handler:
    def __init__(self, out, refused, stall):
        self.out = out
        self.refused = {r.lower() for r in refused}
        self.stall = stall
        self.count = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return "550 5.1.1 Destinataire inconnu"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content
        message = email.message_from_bytes(raw, policy=email.policy.default)
        login = getattr(session, "qv_login", None)
        tls = server.transport.get_extra_info("ssl_object")
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": tls.version() if tls is not None else None,
            "auth_mechanism": login[0] if login else None,
            "auth_login": login[1] if login else None,
            "auth_password": login[2] if login else None,
            "headers": {k: str(v) for k, v in message.items()},
            "subject": str(message["subject"]),
            "body": message.get_content(),
        }
        with self.lock:
            self.count += 1
            name = os.path.join(self.out, "%03d" % self.count)
        with open(name + ".eml", "wb") as f:
            f.write(raw)
        with open(name + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.replace(name + ".tmp", name + ".json")
        if self.stall == "data":
            await asyncio.sleep(3600)
        return "250 Message accepted"

    async def handle_QUIT(self, server, session, envelope):
        if self.stall == "quit":
            await asyncio.sleep(3600)
        return "221 Bye"


def authenticator(server, session, envelope, mechanism, auth_data):
    if not isinstance(auth_data, LoginPassword):
        return AuthResult(success=False, handled=False)
    login = auth_data.login.decode("utf-8", "replace")
    password = auth_data.password.decode("utf-8", "replace")
    session.qv_login = (mechanism, login, password)
    return AuthResult(success=(login == USER and password == PASSWORD), handled=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--stall", choices=["data", "quit"])
    args = parser.parse_args()

    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(args.cert, args.key)

    controller = Controller(
        Handler(args.out, args.refuse, args.stall),
        hostname="127.0.0.1",
        port=args.port,
        ssl_context=context,
        authenticator=authenticator,
        auth_required=False,
        auth_require_tls=False,
        decode_data=False,
    )
    controller.start()
    with open(os.path.join(args.out, "ready"), "w") as f:
        f.write(str(os.getpid()))

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *a: stop.set())
    signal.signal(signal.SIGINT, lambda *a: stop.set())
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    main()
