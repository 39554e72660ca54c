#!/usr/bin/env python3
"""A loopback web server for the update check tests.

GET /<status>/<name> answers with the HTTP status <status> and the bytes of the file <name> in
FOLDER; GET /slow/<name> waits before it answers. With CERT and KEY it speaks HTTPS.
Usage: feed_server.py FOLDER PORT_FILE [CERT KEY]
"""
import http.server
import os
import ssl
import sys
import time

folder, port_file = sys.argv[1], sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        if len(parts) != 2 or "/" in parts[1] or parts[1] in ("", ".", ".."):
            self.send_error(404)
            return
        first, name = parts
        if first == "slow":
            time.sleep(10)
            status = 200
        else:
            status = int(first)
        with open(os.path.join(folder, name), "rb") as f:
            body = f.read()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
if len(sys.argv) > 4:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
