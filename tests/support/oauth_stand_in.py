#!/usr/bin/env python3
"""Stand-in for Google's OAuth endpoints on 127.0.0.1, for the Drive sign-in tests.

/auth answers with a redirect back to rclone's redirect_uri carrying a code and the state;
/token records the form it was posted (one line per request) and answers a token.
Usage: oauth_stand_in.py PORT_FILE TOKEN_LOG
"""
import http.server
import json
import sys
import urllib.parse

port_file, token_log = sys.argv[1], sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        if url.path != "/auth":
            self.send_error(404)
            return
        query = urllib.parse.parse_qs(url.query)
        back = query["redirect_uri"][0] + "?" + urllib.parse.urlencode(
            {"state": query.get("state", [""])[0], "code": "stand-in-code"})
        self.send_response(302)
        self.send_header("Location", back)
        self.end_headers()

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode()
        with open(token_log, "a") as f:
            f.write(json.dumps(urllib.parse.parse_qs(body)) + "\n")
        answer = json.dumps({"access_token": "stand-in-access", "token_type": "Bearer",
                             "refresh_token": "stand-in-refresh", "expires_in": 3600}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_port))
import os
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
